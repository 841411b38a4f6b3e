// Runs before every test's main: a private, writable runtime and data folder
// for the process, so tests never touch the developer's own files.
#include <QCoreApplication>
#include <QDir>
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
}
struct Init {
    Init() { prepareTestEnvironment(); }
} init;
} // namespace
