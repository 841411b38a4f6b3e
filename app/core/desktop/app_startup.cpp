#include "app_startup.h"

#include "asset_images.h"
#include "core/desktop/frame_incubation.h"
#include "core/router/screen_components.h"
#include "desktop_bootstrap.h"
#include "platform/platform_registry.h"
#include "platform/platform_services.h"
#include "state/async.h"
#include "support/emoji_font.h"
#include "support/ui_network_guard.h"
#include "theme/kestrin_theme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QQuickStyle>

#include <optional>
#include <stdexcept>

namespace kestrin {

void prepareToolkit(QQmlEngine *engine) {
    // The style is fixed once per process, before the first control loads.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(styled);
    QFont font(QStringLiteral("Quicksand"));
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    QGuiApplication::setFont(withFallbackFonts(font));
    if (engine) {
        engine->addImportPath(QStringLiteral("qrc:/"));
        // Views load nothing from the network: pictures come through the
        // image loader, and no text or source can make the engine connect.
        installUiNetworkGuard(engine);
        installAssetImages(engine);
    }
}

QUrl rootViewUrl() { return QUrl(QStringLiteral("qrc:/Kestrin/App/Main.qml")); }

namespace {
const char kFirstFrameHolder[] = "kestrinFirstFrameDocuments";
}

void prepareFirstFrame(QQmlEngine *engine, const QList<ScreenName> &screens) {
    prepareToolkit(engine);
    // Font files opened and fallbacks looked up for the type scale, which the
    // first frame's texts would otherwise do as they are laid out.
    const QFont appFont = QGuiApplication::font();
    QFontMetricsF(appFont).height();
    for (const TextStyle &style : KestrinTheme::light().text) {
        // As a text of the style sets it, and as a control with the app's
        // font at the style's size and weight.
        const QFont font = style.font();
        QFontMetricsF(font).height();
        QFont inApp = appFont;
        inApp.setPixelSize(qRound(style.size));
        inApp.setWeight(font.weight());
        QFontMetricsF(inApp).height();
    }
    if (!engine)
        return;
    releaseFirstFrame(engine);
    // The components keep their compiled documents (and the types those use)
    // in the engine's cache until the views are made from them.
    auto *holder = new QObject(engine);
    holder->setObjectName(QLatin1String(kFirstFrameHolder));
    new QQmlComponent(engine, rootViewUrl(), holder);
    for (const ScreenName &screen : screens)
        makeScreenComponent(*engine, screen.module, screen.type, holder);
}

void releaseFirstFrame(QQmlEngine *engine) {
    if (!engine)
        return;
    delete engine->findChild<QObject *>(QLatin1String(kFirstFrameHolder), Qt::FindDirectChildrenOnly);
}

void incubateBetweenFrames(QQmlEngine *engine, QQuickWindow *window) {
    // The controller goes with the window (and leaves the engine as it goes).
    if (engine && window && !engine->incubationController())
        engine->setIncubationController(new FrameIncubationController(window));
}

static BackendInitializer &processBackendInitializer() {
    static BackendInitializer initializer;
    return initializer;
}

void setBackendInitializer(BackendInitializer initializer) { processBackendInitializer() = std::move(initializer); }

static RootStateFactory &processRootStateFactory() {
    static RootStateFactory factory;
    return factory;
}

void setRootStateFactory(RootStateFactory factory) { processRootStateFactory() = std::move(factory); }

AppStartup::AppStartup(const KestrinHostContext &host, AppSettings settings, QObject *parent)
    : QObject(parent), m_host(host), m_settings(std::move(settings)), m_chrome(std::make_shared<SystemChrome>()),
      m_backend(processBackendInitializer()), m_rootState(processRootStateFactory()),
      m_rootUrl(rootViewUrl()) {
    // The app goes with the view that shows it. The host deletes its view
    // before its engine; whatever owns this object, the app's items (and the
    // popups among them, which still write to their overlay and run their
    // bindings as they go) must be gone while the engine and the window live.
    if (m_host.view)
        connect(m_host.view, &QObject::destroyed, this, &AppStartup::tearDown);
}

AppStartup::~AppStartup() { tearDown(); }

void AppStartup::tearDown() {
    // The root view goes before the state it shows, and that before the providers.
    delete m_root.data();
    m_state.reset();
    m_container.reset();
}

QCoro::Task<void> AppStartup::run() {
    // 1. The toolkit, and the platform layers the host registered.
    prepareToolkit(m_host.engine);
    PlatformRegistry::setCurrent(m_host.platform);
    DesktopBootstrap::setUpdateServer(m_settings.updateServer);

    // 2. The desktop window and the updater.
    co_await DesktopBootstrap::initialize();

    // 3. and 4. Orientation and system UI (the latter not awaited).
    QList<DeviceOrientation> portrait;
    portrait << DeviceOrientation::PortraitUp << DeviceOrientation::PortraitDown;
    co_await m_chrome->setPreferredOrientations(std::move(portrait));
    fireAndForget(m_chrome->setEnabledSystemUiMode(SystemUiMode::EdgeToEdge));

    // 5. The backend client. It exists once its initializer has begun; the
    // stored session is read meanwhile, and the root view (on its splash)
    // does not wait for it: the auth state routes the view when it arrives.
    std::optional<QCoro::Task<void>> backend;
    if (m_backend) {
        KestrinConfig config = m_settings.config;
        backend.emplace(m_backend(std::move(config), m_host.platform));
    }

    // 6. The preferences store.
    auto preferencesPlatform = m_host.platform ? m_host.platform->get<PreferencesPlatform>() : nullptr;
    if (!preferencesPlatform)
        throw std::runtime_error("no preferences store on this platform");
    std::shared_ptr<SharedPreferences> preferences = co_await preferencesPlatform->open();

    // 7. The root of the provider graph and the root view.
    mountRoot(std::move(preferences));

    // Start-up ends when the backend client is ready too (a failure there
    // still fails start-up).
    if (backend)
        co_await std::move(*backend);
}

void AppStartup::mountRoot(std::shared_ptr<SharedPreferences> preferences) {
    m_container = std::make_unique<ProviderContainer>(std::vector<Override>{
        sharedPreferencesProvider.overrideWithValue(std::move(preferences)),
        kestrinConfigProvider.overrideWithValue(m_settings.config),
    });
    if (!m_rootState)
        throw std::runtime_error("the app registered no root view state");
    m_state = m_rootState(*m_container, m_host.engine);

    if (!m_host.engine || !m_host.view)
        throw std::runtime_error("the host gave no engine or view");
    QQmlComponent component(m_host.engine, m_rootUrl);
    QObject *object = component.isReady() ? component.beginCreate(m_host.engine->rootContext()) : nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        delete object;
        throw std::runtime_error("the root view did not load: " + component.errorString().toStdString());
    }
    item->setParentItem(m_host.view);
    incubateBetweenFrames(m_host.engine, m_host.view->window());
    component.completeCreate();
    m_root = item;
    releaseFirstFrame(m_host.engine);
}

} // namespace kestrin

#include "moc_app_startup.cpp"
