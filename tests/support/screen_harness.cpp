#include "screen_harness.h"
#include "item_reach.h"

#include <optional>

#include "support/clock.h"

#include <QPointer>

#include "../app/core/backend/task_wait.h"

#include "config/kestrin_config.h"
#include "core/backend/backend_client_provider.h"
#include "core/backend/read_patience.h"
#include "core/backend/secret_store.h"
#include "core/backend/supabase_client.h"
#include "core/db/app_database.h"
#include "core/desktop/app_startup.h"
#include "core/router/router.h"
#include "core/sync/reachability.h"
#include "features/auth/auth_providers.h"
#include "features/shell/kestrin_staff_app.h"
#include "providers/shared_preferences.h"
#include "providers/theme_mode_provider.h"
#include "test_waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>

namespace kestrin::test {

namespace {

// Warnings a test may meet that are no fault of the screen it opens. Each
// entry names why it is here; keep the list short and take an entry off as
// soon as its cause is mended.
struct AllowedWarning {
    QRegularExpression pattern;
    const char *reason;
};

const QList<AllowedWarning> &allowList() {
    static const QList<AllowedWarning> list{
        // The toolkit's own animation timer, written when a theme animation
        // ends while the offscreen platform's driver is idle: timing of the
        // toolkit, not of the app.
        {QRegularExpression(QStringLiteral("^QUnifiedTimer::stopAnimationDriver")), "toolkit timing"},
    };
    return list;
}

bool allowed(const QString &message) {
    for (const AllowedWarning &a : allowList())
        if (a.pattern.match(message).hasMatch())
            return true;
    return false;
}

// Every warning of the process, in order; each harness reads from its mark.
QMutex s_mutex;
QStringList s_warnings;
// The app's last lines of every kind, for a failure to say what went before.
QStringList s_recent;
constexpr qsizetype kRecentLines = 60;
QtMessageHandler s_previous = nullptr;
// Whether the app's debug lines were switched on only to be kept (not printed).
std::atomic<bool> s_appDebugKeptOnly{false};

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    const bool appDebug = s_appDebugKeptOnly.load() && type == QtDebugMsg && context.category &&
                          QByteArray(context.category).startsWith("kestrin.");
    {
        QMutexLocker lock(&s_mutex);
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            s_warnings << message;
        s_recent << QString::fromLatin1(context.category ? context.category : "default") + QStringLiteral(": ") + message;
        if (s_recent.size() > kRecentLines)
            s_recent.removeFirst();
    }
    // The app's debug lines switched on for a failure's report are not printed.
    if (s_previous && !appDebug)
        s_previous(type, context, message);
}

void installHandler() {
    static const bool installed = [] {
        s_previous = qInstallMessageHandler(recordMessage);
        return true;
    }();
    Q_UNUSED(installed);
}

int warningCount() {
    QMutexLocker lock(&s_mutex);
    return int(s_warnings.size());
}

standin::StandinServer *&serverSlot() {
    static standin::StandinServer *server = nullptr;
    return server;
}

int &liveHarnesses() {
    static int count = 0;
    return count;
}

void deleteServer() {
    delete serverSlot();
    serverSlot() = nullptr;
}

template<class Pred>
bool waitUntil(Pred pred, int timeoutMs) {
    return QTest::qWaitFor(pred, timeoutMs);
}

bool isTextInput(const QQuickItem *item) {
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

QList<QQuickItem *> itemsUnder(QQuickItem *root) {
    QList<QQuickItem *> out;
    if (!root)
        return out;
    QList<QQuickItem *> todo{root};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeFirst();
        out << item;
        todo << item->childItems();
    }
    return out;
}

// No page is sliding in or out (a stack view takes no input while it
// moves), no popup is opening or closing (a closing dialog's cover takes the
// click meant for the page under it), and no list is still making the rows
// it shows.
bool stacksStill(QQuickItem *root) {
    for (QQuickItem *item : itemsUnder(root)) {
        for (const QObject *child : item->children())
            if (child->inherits("QQuickPopup") && child->property("visible").toBool() &&
                !child->property("opened").toBool())
                return false;
        if (!item->isVisible())
            continue;
        if (item->inherits("QQuickStackView") &&
            (item->property("busy").toBool() || item->property("building").toBool()))
            return false;
        if (item->inherits("QQuickItemView") && item->property("filling").toBool())
            return false;
    }
    return true;
}

// Scrolls every flickable around the item so that the item's middle shows.
void bringIntoView(QQuickItem *item) {
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto *content = p->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        const QRectF inView = item->mapRectToItem(p, QRectF(0, 0, item->width(), item->height()));
        const qreal height = p->height();
        if (inView.top() >= 0 && inView.bottom() <= height)
            continue;
        const QRectF inContent = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const qreal originY = p->property("originY").toReal();
        const qreal contentHeight = p->property("contentHeight").toReal();
        qreal y = inContent.center().y() - height / 2 + originY;
        y = std::clamp(y, originY, std::max(originY, originY + contentHeight - height));
        p->setProperty("contentY", y);
    }
}

} // namespace

QString demoEmail(DemoUser user) {
    switch (user) {
    case DemoUser::Owner:
        return QStringLiteral("owner@demo.kestrin.test");
    case DemoUser::Headmaster:
        return QStringLiteral("headmaster@demo.kestrin.test");
    case DemoUser::Teacher:
        return QStringLiteral("teacher@demo.kestrin.test");
    case DemoUser::Waiting:
        return QStringLiteral("waiting@demo.kestrin.test");
    }
    return {};
}

QString demoUserId(DemoUser user) {
    switch (user) {
    case DemoUser::Owner:
        return QString::fromLatin1(standin::StandinServer::kDemoOwnerId);
    case DemoUser::Headmaster:
        return QString::fromLatin1(standin::StandinServer::kDemoHeadmasterId);
    case DemoUser::Teacher:
        return QString::fromLatin1(standin::StandinServer::kDemoTeacherId);
    case DemoUser::Waiting:
        return QString::fromLatin1(standin::StandinServer::kDemoWaitingUserId);
    }
    return {};
}

standin::StandinServer &ScreenHarness::server() {
    standin::StandinServer *&server = serverSlot();
    if (!server) {
        server = new standin::StandinServer;
        server->seedDemo();
        if (!server->start())
            qFatal("the stand-in did not start");
        static const bool cleanUp = (qAddPostRoutine(&deleteServer), true);
        Q_UNUSED(cleanUp);
    }
    return *server;
}

void ScreenHarness::resetServer() {
    if (liveHarnesses() != 0) {
        qWarning("the stand-in cannot be replaced while a harness uses it");
        return;
    }
    deleteServer();
    server();
}

ScreenHarness::ScreenHarness(ScreenOptions options) : m_options(std::move(options)) {
    installHandler();
    ++liveHarnesses();
    m_warningMark = warningCount();
    // A new start of the app: the backend has not been waited for yet.
    ReadPatience::instance().reset();
    standin::StandinServer &standin = server();

    // A machine of its own: preferences, local store, secrets, reachability.
    const QDir machine(m_options.machineDir.isEmpty() ? m_dir.path() : m_options.machineDir);
    m_preferences = FilePreferencesStore::open(machine.filePath(QStringLiteral("preferences.json")));
    testing::await(m_preferences->setString(kThemeModeKey, m_options.dark ? QStringLiteral("dark") : QStringLiteral("light")));
    testing::await(m_preferences->setString(kLocaleKey, m_options.language));
    AppDatabase::Options db;
    db.filePath = machine.filePath(QStringLiteral("local.sqlite"));
    m_database = std::make_shared<AppDatabase>(db);
    m_reachability = std::make_shared<FakeReachabilityMonitor>(m_options.online ? NetworkKinds{NetworkKind::wifi}
                                                                                : NetworkKinds{});

    SupabaseClientOptions client;
    client.url = standin.baseUrl().toString();
    client.publishableKey = standin.publishableKey();
    client.secretStore = m_options.secrets ? m_options.secrets : std::make_shared<MemorySecretStore>();
    client.clientInfo = "kestrin-staff/test; platform=linux; runtime=cpp";
    client.auth.autoRefreshToken = false;
    client.requestTimeoutMs = m_options.requestTimeoutMs;
    m_client = std::make_unique<SupabaseClient>(std::move(client));
    testing::await(m_client->start());

    std::shared_ptr<ReachabilityMonitor> monitor = m_reachability;
    std::vector<Override> overrides{
        sharedPreferencesProvider.overrideWithValue(std::shared_ptr<SharedPreferences>(m_preferences)),
        kestrinConfigProvider.overrideWithValue(KestrinConfig{standin.baseUrl().toString(), standin.publishableKey()}),
        supabaseClientProvider.overrideWithValue(m_client.get()),
        appDatabaseProvider.overrideWithValue(m_database),
        reachabilityMonitorProvider.overrideWithValue(monitor),
    };
    if (m_options.clock)
        overrides.push_back(clockProvider.overrideWithValue(m_options.clock));
    m_container = std::make_unique<ProviderContainer>(std::move(overrides));

    // The root view as start-up mounts it: the root state, then Main.qml.
    m_engine = std::make_unique<QQmlEngine>();
    prepareToolkit(m_engine.get());
    m_app = std::make_unique<KestrinStaffApp>(*m_container, m_engine.get());
    m_app->setSystemLanguages({QStringLiteral("en")});
    KestrinStaffApp::setInstance(m_app.get());
    // Texts are asserted as a user of the language reads them: the app must
    // run in the language asked for, with the catalogue the build compiled
    // (an empty or missing one would show the English source texts).
    const QTranslator *catalogue = m_app->localizations().translator();
    if (m_app->localeName() != m_options.language || !catalogue || catalogue->isEmpty() ||
        catalogue->filePath() != QStringLiteral(":/i18n/kestrin_%1.qm").arg(m_options.language))
        qWarning().noquote() << "the harness does not run with the shipped" << m_options.language << "catalogue";

    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(m_options.size);
    m_window->show();
    incubateBetweenFrames(m_engine.get(), m_window.get());
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/Kestrin/App/Main.qml")));
    QObject *object = component.isReady() ? component.beginCreate(m_engine->rootContext()) : nullptr;
    m_root = qobject_cast<QQuickItem *>(object);
    if (!m_root) {
        delete object;
        qWarning().noquote() << "the root view did not load:" << component.errorString();
        return;
    }
    m_root->setParentItem(m_window->contentItem());
    component.completeCreate();
    if (!QTest::qWaitForWindowExposed(m_window.get(), kPatienceMs))
        qWarning("the harness window was not exposed");
    // Keys go to the focused item of the active window.
    m_window->requestActivate();
    if (!QTest::qWaitForWindowActive(m_window.get(), kPatienceMs))
        qWarning("the harness window did not become active");
    // Signed out, the first location gives way to the login screen, made
    // once its document has compiled.
    if (m_options.waitForLogin) {
        waitForLocation(QStringLiteral("/login"), kPatienceMs);
        waitUntil([this] { return stacksStill(m_window->contentItem()); }, kPatienceMs);
    }
}

ScreenHarness::~ScreenHarness() {
    // What the screens were still making in the background (a page left
    // right after it was opened) is made first: an engine destroyed while
    // it makes something says so.
    if (m_engine)
        if (QQmlIncubationController *making = m_engine->incubationController())
            if (!QTest::qWaitFor([making] { return making->incubatingObjectCount() == 0; }, kPatienceMs))
                qWarning("the screens were still making something when the harness ended");
    // The root view goes before the state it shows, and that before the providers.
    delete m_root.data();
    // A view torn down may start making something as it goes (a loader
    // whose condition turned true on the way): that is made now, before
    // the window that would have made it between its frames is gone.
    if (m_engine)
        if (QQmlIncubationController *making = m_engine->incubationController()) {
            QElapsedTimer clock;
            clock.start();
            while (making->incubatingObjectCount() > 0 && clock.elapsed() < kPatienceMs)
                making->incubateFor(50);
        }
    m_window.reset();
    m_engine.reset();
    if (KestrinStaffApp::instance() == m_app.get())
        KestrinStaffApp::setInstance(nullptr);
    m_app.reset();
    m_container.reset();
    m_client.reset();
    m_database.reset();
    --liveHarnesses();
    // Read after the teardown: views write as they go (a list cancelling a
    // delegate it was still making, a binding on a destroyed object).
    const QStringList unexpected = unexpectedWarnings();
    if (m_options.failOnWarningsAtEnd && !unexpected.isEmpty() && QTest::currentTestFunction() &&
        !QTest::currentTestFailed()) {
        const QByteArray message = "warnings off the allow-list:\n" + unexpected.join(u'\n').toUtf8();
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    }
}

// --- Sign-in -------------------------------------------------------------

bool ScreenHarness::signedInShown(DemoUser user) {
    const QString target = user == DemoUser::Waiting ? QStringLiteral("/waiting") : QStringLiteral("/home");
    const QString screen = user == DemoUser::Waiting ? QStringLiteral("waitingScreen") : QStringLiteral("mainShell");
    return waitForLocation(target) && waitFor(screen);
}

bool ScreenHarness::signIn(DemoUser user) {
    if (!waitFor(QStringLiteral("loginScreen")))
        return false;
    settle(100);
    if (!typeInto(QStringLiteral("emailField"), demoEmail(user)) ||
        !typeInto(QStringLiteral("passwordField"), server().demoPassword()))
        return false;
    if (!click(QStringLiteral("signInButton")))
        return false;
    return signedInShown(user);
}

bool ScreenHarness::signInQuickly(DemoUser user) {
    try {
        testing::await(m_container->notifier(authNotifierProvider).signInWithEmail(demoEmail(user), server().demoPassword()));
    } catch (const std::exception &e) {
        qWarning().noquote() << "sign-in failed:" << e.what();
        return false;
    }
    return signedInShown(user);
}

bool ScreenHarness::signOut() {
    try {
        testing::await(m_container->notifier(authNotifierProvider).signOut());
    } catch (const std::exception &e) {
        qWarning().noquote() << "sign-out failed:" << e.what();
        return false;
    }
    return waitForLocation(QStringLiteral("/login")) && waitFor(QStringLiteral("loginScreen"));
}

// --- Navigation ----------------------------------------------------------

Router *ScreenHarness::router() const { return m_app ? m_app->router() : nullptr; }

QString ScreenHarness::location() const {
    Router *r = router();
    return r ? r->location() : QString();
}

bool ScreenHarness::waitForLocation(const QString &location, int timeoutMs) {
    return waitUntil([&] { return this->location() == location; }, timeoutMs);
}

bool ScreenHarness::go(const QString &location) { return go(location, QVariant()); }

bool ScreenHarness::push(const QString &location) { return push(location, QVariant()); }

bool ScreenHarness::go(const QString &location, const QVariant &extra) {
    Router *r = router();
    if (!r)
        return false;
    r->go(location, extra);
    const bool there = waitForLocation(location);
    settle();
    return there && !r->state().hasError();
}

bool ScreenHarness::push(const QString &location, const QVariant &extra) {
    Router *r = router();
    if (!r)
        return false;
    r->push(location, extra);
    const bool there = waitForLocation(location);
    settle();
    return there && !r->state().hasError();
}

// --- Items ---------------------------------------------------------------

QList<QQuickItem *> ScreenHarness::findAll(const QString &objectName) const {
    QList<QQuickItem *> out;
    if (!m_window)
        return out;
    for (QQuickItem *item : itemsUnder(m_window->contentItem()))
        if (item->objectName() == objectName)
            out << item;
    return out;
}

QQuickItem *ScreenHarness::find(const QString &objectName) const {
    const QList<QQuickItem *> all = findAll(objectName);
    for (QQuickItem *item : all)
        if (item->isVisible())
            return item;
    return all.isEmpty() ? nullptr : all.first();
}

QQuickItem *ScreenHarness::waitFor(const QString &objectName, int timeoutMs) {
    QQuickItem *found = nullptr;
    waitUntil(
        [&] {
            found = find(objectName);
            return found && found->isVisible();
        },
        timeoutMs);
    return found && found->isVisible() ? found : nullptr;
}

QQuickItem *ScreenHarness::scrollTo(const QString &objectName, int timeoutMs) {
    const auto shown = [&]() -> QQuickItem * {
        for (QQuickItem *item : findAll(objectName)) {
            if (!item->isVisible())
                continue;
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            if (QRectF(QPointF(0, 0), m_window->size()).contains(centre))
                return item;
        }
        return nullptr;
    };
    // The page may still be loading what it shows: turns made meanwhile move
    // nothing, so it is turned until the item shows or the patience is over.
    // Whether a view around the item is still flicking: a press then stops
    // the view instead of reaching the item.
    const auto moving = [](QQuickItem *item) {
        for (QQuickItem *up = item; up; up = up->parentItem())
            if (up->inherits("QQuickFlickable") && up->property("moving").toBool())
                return true;
        return false;
    };
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (QQuickItem *item = shown()) {
            QPointer<QQuickItem> found(item);
            waitUntil([&] { return !found || !moving(found); }, int(std::max<qint64>(deadline.remainingTime(), 0)));
            if (found && shown() == found.data())
                return found;
            continue;
        }
        QQuickItem *page = currentPage();
        if (!page) {
            settle(40);
            continue;
        }
        // A page that flicked on past the item (the turns came faster than a
        // busy machine drew them) is turned back up.
        bool above = false;
        for (QQuickItem *item : findAll(objectName))
            above = above || (item->isVisible() && item->mapToScene(QPointF(0, item->height() / 2)).y() < 0);
        const QPointF at = page->mapToScene(QPointF(page->width() / 2, page->height() / 2));
        QWheelEvent event(at, m_window->mapToGlobal(at), QPoint(), QPoint(0, above ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // A flickable reads the pace of the turns from the events' times.
        static quint64 clock = 1000;
        clock += 40;
        event.setTimestamp(clock);
        QCoreApplication::sendEvent(m_window.get(), &event);
        settle(40);
    }
    return shown();
}

QQuickItem *ScreenHarness::currentPage() const {
    QQuickItem *view = nullptr;
    for (QQuickItem *item : findAll(QStringLiteral("rootRouterView")))
        view = item;
    QQuickItem *top = view ? view->property("currentItem").value<QQuickItem *>() : nullptr;
    if (top && top->objectName() == QLatin1String("mainShell")) {
        for (QQuickItem *item : itemsUnder(top))
            if (item != top && item->inherits("QQuickStackView") && item->isVisible())
                return item->property("currentItem").value<QQuickItem *>();
    }
    return top;
}

// --- Mouse and keys ------------------------------------------------------

bool ScreenHarness::click(const QString &objectName) {
    QQuickItem *item = waitFor(objectName);
    if (!item)
        qWarning().noquote() << "no visible item named" << objectName;
    return click(item);
}

bool ScreenHarness::click(QQuickItem *item) {
    // An item that was just made may still be sliding in or laid out: it gets
    // a moment to become clickable and to come into the window.
    QPointer<QQuickItem> target(item);
    const auto clickable = [&target] {
        return target && target->isVisible() && target->isEnabled() && target->width() > 0 && target->height() > 0;
    };
    if (!waitUntil(clickable, kPatienceMs))
        return false;
    // The click lands where the item is once it has come to rest: a sheet
    // still sliding up would take it at a place it is about to leave (or,
    // at the window's bottom edge, outside the window).
    QPointF centre;
    std::optional<QPointF> before;
    const auto inWindow = [&] {
        if (!clickable())
            return false;
        bringIntoView(target);
        settle(30);
        if (!target)
            return false;
        centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        const bool atRest = before && *before == centre;
        before = centre;
        return atRest && centre.x() >= 0 && centre.y() >= 0 && centre.x() < m_window->width()
               && centre.y() < m_window->height();
    };
    if (!waitUntil(inWindow, kPatienceMs))
        return false;
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    settle(30);
    return true;
}

bool ScreenHarness::typeInto(const QString &objectName, const QString &text) {
    QQuickItem *item = waitFor(objectName);
    if (!item)
        qWarning().noquote() << "no visible item named" << objectName;
    return typeInto(item, text);
}

bool ScreenHarness::typeInto(QQuickItem *item, const QString &text) {
    if (!item)
        return false;
    QQuickItem *input = nullptr;
    for (QQuickItem *i : itemsUnder(item))
        if (isTextInput(i) && i->isVisible() && i->isEnabled()) {
            input = i;
            break;
        }
    if (!input || !click(input))
        return false;
    if (!waitUntil([input] { return input->hasActiveFocus(); }, kPatienceMs))
        return false;
    QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        QTest::keyClick(m_window.get(), Qt::Key_Delete);
    } else {
        for (const QChar c : text) {
            if (c.unicode() < 128 && c.isPrint())
                QTest::keyClick(m_window.get(), char(c.unicode()));
            else if (c == u'\n')
                QTest::keyClick(m_window.get(), Qt::Key_Return);
            else
                QTest::sendKeyEvent(QTest::Click, m_window.get(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    settle(30);
    return input->property("text").toString() == text || input->inherits("QQuickTextEdit");
}

void ScreenHarness::key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(m_window.get(), key, modifiers);
    settle(30);
}

bool ScreenHarness::back() {
    QQuickItem *page = currentPage();
    const QString before = location();
    const auto moved = [&] { return location() != before || currentPage() != page; };
    // The app bars' back buttons: the shared scaffold's, and the screens that
    // draw a header of their own.
    static const QStringList backButtons{QStringLiteral("scaffoldBack"), QStringLiteral("classBack"),
                                         QStringLiteral("childBack"), QStringLiteral("comingSoonBack")};
    for (QQuickItem *item : itemsUnder(page)) {
        if (backButtons.contains(item->objectName()) && item->isVisible() && click(item))
            return waitUntil(moved, kPatienceMs);
    }
    key(Qt::Key_Escape);
    return waitUntil(moved, kPatienceMs);
}

// --- What shows ----------------------------------------------------------

bool ScreenHarness::showsText(const QString &text) const {
    return showsText(m_window ? m_window->contentItem() : nullptr, text);
}

bool ScreenHarness::showsText(QQuickItem *under, const QString &text) const {
    for (QQuickItem *item : itemsUnder(under)) {
        if (!item->isVisible())
            continue;
        const QVariant shown = item->property("text");
        if (shown.isValid() && shown.toString() == text)
            return true;
    }
    return false;
}

// --- Layout --------------------------------------------------------------

namespace {

// Drawn over each other on purpose: each rule names a design that stacks one
// drawn thing over another. Keep the list short and specific.
struct StackedOnPurpose {
    const char *name;
    bool (*applies)(const DrawnItem &a, const DrawnItem &b);
};

bool isInside(const QQuickItem *item, const QQuickItem *around) {
    for (const QQuickItem *up = item; up; up = up->parentItem())
        if (up == around)
            return true;
    return false;
}

// The layer an item is drawn in: the popup (sheet, dialog, menu, tool tip)
// it belongs to, or the window's root view.
const QQuickItem *layerOf(const QQuickItem *item) {
    for (const QQuickItem *up = item; up; up = up->parentItem()) {
        const QQuickItem *parent = up->parentItem();
        if (parent && parent->inherits("QQuickOverlay"))
            return up;
        if (!parent)
            return up;
    }
    return nullptr;
}

// A small button laid on a picture it acts on (the remove button in the
// corner of a picked photo): the button's icon is drawn over the picture.
bool buttonOnPicture(const DrawnItem &a, const DrawnItem &b) {
    const auto laidOn = [](const DrawnItem &icon, const DrawnItem &picture) {
        if (icon.kind != DrawnItem::Icon || picture.kind != DrawnItem::Picture)
            return false;
        for (const QQuickItem *up = icon.item->parentItem(); up; up = up->parentItem())
            if (up->inherits("QQuickAbstractButton"))
                return up->parentItem() && up->parentItem() == picture.item->parentItem();
        return false;
    };
    return laidOn(a, b) || laidOn(b, a);
}

// A badge laid on a picture: the count of children tagged on a photo's
// tile, the camera on an avatar that takes a new photo. The badge is an
// item named "…Badge" of the component (within three levels up) that also
// holds the picture.
bool badgeOnPicture(const DrawnItem &a, const DrawnItem &b) {
    const auto laidOn = [](const DrawnItem &mark, const DrawnItem &picture) {
        if (picture.kind != DrawnItem::Picture || (mark.kind != DrawnItem::Icon && mark.kind != DrawnItem::Text))
            return false;
        for (const QQuickItem *up = mark.item; up; up = up->parentItem()) {
            if (!up->objectName().endsWith(QLatin1String("Badge")))
                continue;
            // The component the badge belongs to (its loader's, its tile's) holds the picture.
            const QQuickItem *holder = up->parentItem();
            for (int level = 0; holder && level < 3; ++level, holder = holder->parentItem())
                if (isInside(picture.item, holder))
                    return true;
            return false;
        }
        return false;
    };
    return laidOn(a, b) || laidOn(b, a);
}

const QList<StackedOnPurpose> &stackedOnPurpose() {
    static const QList<StackedOnPurpose> rules{
        // A field's own hint, icons, typed text and floating label are drawn
        // on its frame; an icon drawn from a file is the picture inside it.
        {"a part of the item it is drawn in",
         [](const DrawnItem &a, const DrawnItem &b) { return isInside(a.item, b.item) || isInside(b.item, a.item); }},
        // A popup (a sheet, dialog, menu or tool tip) covers the page under
        // it, and one popup another opened over it.
        {"in different layers",
         [](const DrawnItem &a, const DrawnItem &b) { return layerOf(a.item) != layerOf(b.item); }},
        {"a button laid on the picture it acts on", &buttonOnPicture},
        {"a badge laid on a picture", &badgeOnPicture},
    };
    return rules;
}

} // namespace

namespace {

// A floating action button of a scaffold, over what scrolls beneath it.
bool floatingOverScrolled(const DrawnItem &a, const DrawnItem &b) {
    const auto floating = [](const QQuickItem *item) {
        for (const QQuickItem *up = item; up; up = up->parentItem())
            if (up->objectName() == QLatin1String("scaffoldFab"))
                return up;
        return static_cast<const QQuickItem *>(nullptr);
    };
    const auto scrolled = [](const QQuickItem *item, const QQuickItem *fab) {
        for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem())
            if (up->inherits("QQuickFlickable"))
                return !isInside(fab, up);
        return false;
    };
    const QQuickItem *fa = floating(a.item);
    const QQuickItem *fb = floating(b.item);
    return (fa && !fb && scrolled(b.item, fa)) || (fb && !fa && scrolled(a.item, fb));
}

} // namespace

QStringList ScreenHarness::overlaps(Floating floating) const {
    QStringList out;
    if (!m_window)
        return out;
    const QList<DrawnItem> drawn = drawnItems(m_window->contentItem(), m_window.get());
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        for (qsizetype j = i + 1; j < drawn.size(); ++j) {
            const DrawnItem &a = drawn.at(i);
            const DrawnItem &b = drawn.at(j);
            const QRectF common = a.shown.intersected(b.shown);
            if (common.width() <= kLayoutTolerance || common.height() <= kLayoutTolerance)
                continue;
            // Frames and bars may touch each other; what is drawn on them must not.
            const auto box = [](const DrawnItem &d) {
                return d.kind == DrawnItem::Field || d.kind == DrawnItem::ScrollBar;
            };
            if (box(a) && box(b))
                continue;
            const bool exempt = std::any_of(stackedOnPurpose().begin(), stackedOnPurpose().end(),
                                            [&](const StackedOnPurpose &rule) { return rule.applies(a, b); }) ||
                                (floating == Floating::PassesOver && floatingOverScrolled(a, b));
            if (!exempt)
                out << QStringLiteral("%1\n    overlaps %2 (by %3)")
                           .arg(describeDrawn(a), describeDrawn(b), rectText(common));
        }
    }
    return out;
}

QStringList ScreenHarness::outsideCards() const {
    QStringList out;
    if (!m_window)
        return out;
    for (QQuickItem *card : itemTree(m_window->contentItem()))
        if (isCard(card))
            out << outsideCard(card, m_window.get());
    return out;
}

bool ScreenHarness::waitForStillLayout(int timeoutMs) {
    if (!m_window)
        return false;
    const auto snapshot = [this] {
        QStringList parts;
        for (const DrawnItem &d : drawnItems(m_window->contentItem(), m_window.get()))
            parts << describeDrawn(d);
        return parts;
    };
    QStringList last = snapshot();
    int still = 0;
    return waitUntil(
        [&] {
            settle(60);
            const QStringList now = snapshot();
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 2;
        },
        timeoutMs);
}

// --- Warnings ------------------------------------------------------------

QStringList ScreenHarness::warnings() const {
    QMutexLocker lock(&s_mutex);
    return s_warnings.mid(m_warningMark);
}

QStringList ScreenHarness::unexpectedWarnings() const {
    QStringList out;
    for (const QString &w : warnings())
        if (!allowed(w))
            out << w;
    return out;
}

void ScreenHarness::clearWarnings() { m_warningMark = warningCount(); }

void ScreenHarness::keepAppDebugLines() {
    installHandler();
    s_appDebugKeptOnly = true;
    QLoggingCategory::setFilterRules(QStringLiteral("kestrin.*.debug=true"));
}

QStringList ScreenHarness::recentLog() {
    QMutexLocker lock(&s_mutex);
    return s_recent;
}

// --- The rest ------------------------------------------------------------

ProviderContainer &ScreenHarness::container() { return *m_container; }
QQuickWindow *ScreenHarness::window() { return m_window.get(); }
SupabaseClient &ScreenHarness::client() { return *m_client; }
KestrinStaffApp &ScreenHarness::app() { return *m_app; }
FakeReachabilityMonitor &ScreenHarness::reachability() { return *m_reachability; }

void ScreenHarness::setOnline(bool online) {
    m_reachability->push(online ? NetworkKinds{NetworkKind::wifi} : NetworkKinds{});
    settle();
}

QList<standin::RecordedRequest> ScreenHarness::requestsTo(const QString &table) const {
    const QString path = QStringLiteral("/rest/v1/") + table;
    QList<standin::RecordedRequest> out;
    for (const auto &r : server().requests())
        if (r.path == path)
            out << r;
    return out;
}

QList<standin::RecordedRequest> ScreenHarness::requestsUnder(const QString &prefix) const {
    QList<standin::RecordedRequest> out;
    for (const auto &r : server().requests())
        if (r.path.startsWith(prefix))
            out << r;
    return out;
}

void ScreenHarness::clearRequests() { server().clearRequests(); }

void ScreenHarness::settle(int ms) {
    QTest::qWait(ms);
    if (m_window)
        waitUntil([this] { return stacksStill(m_window->contentItem()); }, kPatienceMs);
}

void ScreenHarness::saveScreenshot(const QString &name) {
    const QByteArray dir = qgetenv("KESTRIN_SCREENSHOT_DIR");
    if (dir.isEmpty() || !m_window)
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    m_window->grabWindow().save(QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(dir), name));
}

} // namespace kestrin::test
