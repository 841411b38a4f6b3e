/*
 * Builds the app's root state around a QML engine and an unshown window, then instantiates single
 * QML files inside it. Warnings reach one process-wide list by three routes: Qt's message handler,
 * the engine's warnings signal, and the component errors that create() adds itself. That list is
 * shared by every environment alive and outlives each of them, so a test that wants only its own
 * warnings calls clearWarnings() before the load it checks. The two static listing functions need
 * no environment.
 */
#include "qml_test_environment.h"

#include "config/kestrin_config.h"
#include "core/desktop/app_startup.h"
#include "providers/theme_mode_provider.h"
#include "state/async.h"
#include "theme/kestrin_theme.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QTest>

namespace kestrin::test {

namespace {
QMutex s_mutex;
QStringList s_warnings;
QtMessageHandler s_previous = nullptr;
int s_installs = 0;

// A toolkit message about its own animation timer, printed when a theme
// animation ends while the offscreen platform's driver is idle: timing of the
// toolkit, not a fault of the file loaded.
bool isToolkitTimingNoise(const QString &message) {
    return message.startsWith(QLatin1String("QUnifiedTimer::stopAnimationDriver"));
}

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // Filtering affects only the record: debug, info and timer messages still go on to the
    // previous handler below, after the lock is released.
    if (type != QtDebugMsg && type != QtInfoMsg && !isToolkitTimingNoise(message)) {
        QMutexLocker lock(&s_mutex);
        s_warnings << message;
    }
    if (s_previous)
        s_previous(type, context, message);
}
} // namespace

QmlTestEnvironment::QmlTestEnvironment() {
    // Only the first living environment installs the handler. Installing it again for a second one
    // would store recordMessage as its own predecessor, and forwarding would then call itself.
    if (s_installs++ == 0)
        s_previous = qInstallMessageHandler(recordMessage);
    m_engine = std::make_unique<QQmlEngine>();
    prepareToolkit(m_engine.get());
    // Printed warnings would pass through recordMessage as well, so each would be listed twice
    // alongside the signal connected below.
    m_engine->setOutputWarningsToStandardError(false);
    QObject::connect(m_engine.get(), &QQmlEngine::warnings, [](const QList<QQmlError> &errors) {
        QMutexLocker lock(&s_mutex);
        for (const QQmlError &e : errors)
            s_warnings << e.toString();
    });
    auto preferences = FilePreferencesStore::open(m_dir.filePath(QStringLiteral("preferences.json")));
    m_container = std::make_unique<ProviderContainer>(std::vector<Override>{
        sharedPreferencesProvider.overrideWithValue(std::shared_ptr<SharedPreferences>(preferences)),
        kestrinConfigProvider.overrideWithValue(KestrinConfig{QStringLiteral("http://127.0.0.1:9"),
                                                              QStringLiteral("sb_publishable_test")}),
    });
    m_app = std::make_unique<KestrinStaffApp>(*m_container, m_engine.get());
    m_app->setSystemLanguages({QStringLiteral("en")});
    KestrinStaffApp::setInstance(m_app.get());
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(1280, 820);
    setDark(false);
    setLanguage(QStringLiteral("en"));
}

QmlTestEnvironment::~QmlTestEnvironment() {
    // Created objects go while their engine and window still exist; the app state follows the
    // engine, and the container it was built on goes last.
    qDeleteAll(m_created);
    m_created.clear();
    m_window.reset();
    m_engine.reset();
    // Another environment may have registered its own app since, and that registration must stay.
    if (KestrinStaffApp::instance() == m_app.get())
        KestrinStaffApp::setInstance(nullptr);
    m_app.reset();
    m_container.reset();
    if (--s_installs == 0)
        qInstallMessageHandler(s_previous);
}

void QmlTestEnvironment::setDark(bool dark) {
    // The stored mode is not waited for, so the theme is also told directly.
    fireAndForget(m_container->notifier(themeModeProvider).setMode(dark ? ThemeMode::Dark : ThemeMode::Light));
    KestrinTheme::instance()->setDark(dark, false);
}

void QmlTestEnvironment::setLanguage(const QString &language) {
    fireAndForget(m_container->notifier(localeProvider).setLocale(LocaleChoice(language)));
}

QObject *QmlTestEnvironment::create(const QUrl &url, const QVariantMap &initialProperties) {
    QQmlComponent component(m_engine.get(), url);
    if (!component.isReady()) {
        QMutexLocker lock(&s_mutex);
        s_warnings << component.errorString();
        return nullptr;
    }
    // Creation is split so that initial properties and the visual parent are in place before
    // completeCreate() finishes the bindings and runs Component.onCompleted.
    QObject *object = component.beginCreate(m_engine->rootContext());
    if (!object) {
        QMutexLocker lock(&s_mutex);
        s_warnings << component.errorString();
        return nullptr;
    }
    if (!initialProperties.isEmpty())
        component.setInitialProperties(object, initialProperties);
    if (auto *item = qobject_cast<QQuickItem *>(object))
        item->setParentItem(m_window->contentItem());
    component.completeCreate();
    // Errors at this stage are recorded but the object is still returned, so a non-null result
    // alone does not prove a clean load.
    if (component.isError()) {
        QMutexLocker lock(&s_mutex);
        s_warnings << component.errorString();
    }
    // The environment deletes this object in its destructor, so callers must not delete it
    // themselves.
    m_created << object;
    return object;
}

void QmlTestEnvironment::settle(int ms) {
    QTest::qWait(ms);
}

QStringList QmlTestEnvironment::warnings() const {
    QMutexLocker lock(&s_mutex);
    return s_warnings;
}

void QmlTestEnvironment::clearWarnings() {
    QMutexLocker lock(&s_mutex);
    s_warnings.clear();
}

QList<QUrl> QmlTestEnvironment::projectQmlFiles() {
    QList<QUrl> urls;
    QDirIterator it(QStringLiteral(":/Kestrin"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The iterator yields ":/Kestrin/App/Main.qml", which becomes "qrc:/Kestrin/App/Main.qml",
        // the URL form the engine loads.
        urls << QUrl(QStringLiteral("qrc") + path);
    }
    std::sort(urls.begin(), urls.end(), [](const QUrl &a, const QUrl &b) { return a.toString() < b.toString(); });
    return urls;
}

QStringList QmlTestEnvironment::projectQmlSources() {
    QStringList files;
    for (const QString &root : {QStringLiteral("/app"), QStringLiteral("/kestrin_shared/src")}) {
        // The root is fixed at compile time, so the source tree must still be there when the test
        // runs.
        QDirIterator it(QStringLiteral(KESTRIN_SOURCE_DIR) + root, {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    files.sort();
    return files;
}

} // namespace kestrin::test
