// Runs before every test's main: a private, writable runtime and data folder
// for the process, so tests never touch the developer's own files, and the
// tests' own font configuration, so texts are laid out with the fonts the
// setup installs whatever else the machine has.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
void prepareTestEnvironment() {
    static QTemporaryDir runtime;
    if (runtime.isValid()) {
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (runtime.path() + "/data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (runtime.path() + "/config").toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (runtime.path() + "/cache").toLocal8Bit());
    }
    const QString fonts = QStringLiteral(KESTRIN_BINARY_DIR "/test-fonts/fonts.conf");
    if (QFileInfo::exists(fonts))
        qputenv("FONTCONFIG_FILE", QFile::encodeName(fonts));
}
struct Init {
    Init() { prepareTestEnvironment(); }
} init;
} // namespace
