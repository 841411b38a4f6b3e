#pragma once

// The app as a user meets it, in a window of a test: the real root view
// (Main.qml) with the real router and shell over a client of the program's
// one stand-in (the demo school), a private preferences store and local
// database, in a chosen language, look, size and reachability. A test signs
// in as a demo user by typing into the login screen, opens locations through
// the router, finds items by object name (popups and delegates included) and
// clicks and types with mouse and key events on the window. Every warning Qt
// or QML writes is caught; one that is not on the short allow-list
// (screen_harness.cpp) fails the test. Every wait of the harness (for an
// item, a location, a click to land, a page to stop sliding) waits up to
// kPatienceMs (test_waits.h) for what it needs.
//
//   ScreenHarness h({.language = "af"});
//   QVERIFY(h.signIn(DemoUser::Teacher));
//   QVERIFY(h.push("/weekly-content/" + classId));
//   QVERIFY(h.waitFor("themeField"));
//   QVERIFY(h.typeInto("themeField", "Farm animals"));
//   QVERIFY(h.click("saveWeek"));
//   KESTRIN_TRY_VERIFY(!h.requestsTo("weekly_content").isEmpty());
//   QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));

#include "standin_server.h"
#include "state/provider.h"
#include "test_waits.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class QQmlEngine;

namespace kestrin {
class AppDatabase;
class Clock;
class FakeReachabilityMonitor;
class FilePreferencesStore;
class KestrinStaffApp;
class Router;
class SecretStore;
class SupabaseClient;
} // namespace kestrin

namespace kestrin::test {

// The demo school's accounts: its owner (super_admin), the headmaster, the
// Butterflies' teacher, and a user without a school role.
enum class DemoUser { Owner, Headmaster, Teacher, Waiting };
QString demoEmail(DemoUser user);
QString demoUserId(DemoUser user);

struct ScreenOptions {
    QString language = QStringLiteral("en"); // "en" or "af"
    bool dark = false;
    QSize size{1280, 860};
    bool online = true; // what the reachability monitor reports
    // A warning off the allow-list left uncleared when the harness goes fails the test.
    bool failOnWarningsAtEnd = true;
    // The machine: where preferences and the local store live (empty: a
    // folder of the harness's own) and the secret store (none: a fresh one).
    // Two harnesses given the same are the app started twice on one machine.
    QString machineDir;
    std::shared_ptr<SecretStore> secrets;
    // How long the client waits for an answer (a test of a silent backend sets its own).
    int requestTimeoutMs = kPatienceMs;
    // Whether the harness waits for the login screen before it is handed out.
    bool waitForLogin = true;
    // The app's clock (none: the system's).
    std::shared_ptr<Clock> clock;
};

class ScreenHarness {
public:
    explicit ScreenHarness(ScreenOptions options = {});
    ~ScreenHarness();
    ScreenHarness(const ScreenHarness &) = delete;
    ScreenHarness &operator=(const ScreenHarness &) = delete;

    // The program's one stand-in with the demo school (started on first use).
    static standin::StandinServer &server();
    // A fresh demo school for the tests that follow (no harness may be alive:
    // references to the previous server are gone).
    static void resetServer();

    // Signs in through the login screen: the email and password typed, "Sign
    // In" clicked. Ends in the shell at /home (the waiting screen for the
    // user without a school role).
    bool signIn(DemoUser user);
    // The same through the auth notifier (no typing), for tests whose subject
    // is not the sign-in.
    bool signInQuickly(DemoUser user);
    // Signs out through the auth notifier; ends on the login screen.
    bool signOut();

    // Navigation through the real router; true when the location shown is
    // the one asked for (after the sign-in redirect) and no error page.
    bool go(const QString &location);
    bool push(const QString &location);
    // With the extra object a screen passes along (a record, a map of choices).
    bool go(const QString &location, const QVariant &extra);
    bool push(const QString &location, const QVariant &extra);
    QString location() const;
    Router *router() const;

    // The first item of that name in the window (popups and the overlay
    // included), a visible one before a hidden one; null when none.
    QQuickItem *find(const QString &objectName) const;
    // Every item of that name, visible or not.
    QList<QQuickItem *> findAll(const QString &objectName) const;
    // Waits until a visible item of that name is there; null on time-out.
    QQuickItem *waitFor(const QString &objectName, int timeoutMs = kPatienceMs);
    // Turns the mouse wheel over the page on top (down, a notch at a time)
    // until a visible item of that name shows in the window; null when none
    // came within `timeoutMs` (a page still loading takes its time).
    QQuickItem *scrollTo(const QString &objectName, int timeoutMs = kPatienceMs);
    // The topmost page shown (of the root stack, or of the shown shell branch).
    QQuickItem *currentPage() const;

    // A left click in the middle of the item (scrolled into view first when it
    // lies in a flickable); false when there is no visible, enabled item. By
    // name, it waits for a visible item of that name first; so does typeInto.
    bool click(const QString &objectName);
    bool click(QQuickItem *item);
    // Clicks into the field (the text input inside a field component),
    // selects what it holds and types `text` over it, key by key.
    bool typeInto(const QString &objectName, const QString &text);
    bool typeInto(QQuickItem *item, const QString &text);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    // The app bar's back button of the page on top when it shows one, else Esc;
    // true when the location or the pages shown changed.
    bool back();

    // Some visible item shows exactly this text.
    bool showsText(const QString &text) const;
    bool showsText(QQuickItem *under, const QString &text) const;

    // The layout as a user sees it (see item_reach.h for what counts as
    // drawn): every pair of texts, icons, pictures and input fields of the
    // window whose shown parts overlap, and every one of them that reaches
    // out of the shared card it sits in; each described for a reader of a
    // failure, empty when the layout is clean. The pairs drawn over each
    // other on purpose are named in screen_harness.cpp.
    QStringList overlaps() const { return overlaps(Floating::Checked); }
    // Rows on their way past a floating action button (a list scrolled part
    // of the way) pass under it as designed: `Floating::PassesOver` leaves
    // those out. Where a list rests at its end, nothing may stay under it.
    enum class Floating { Checked, PassesOver };
    QStringList overlaps(Floating floating) const;
    QStringList outsideCards() const;
    // Waits until nothing drawn moves or changes its text any more (the
    // layout after a resize, a language or look changed has been redone).
    bool waitForStillLayout(int timeoutMs = kPatienceMs);

    // Every warning written since the harness started (or the last clear)
    // that is not on the allow-list.
    QStringList unexpectedWarnings() const;
    // Every warning written since the harness started (or the last clear).
    QStringList warnings() const;
    void clearWarnings();
    // The process's last lines written (the app's debug lines too, when
    // their category is on), oldest first: what a failure report shows.
    static QStringList recentLog();
    // Switches the app's debug lines on for recentLog() alone: kept, not
    // printed (the walks over every screen report them when one fails).
    static void keepAppDebugLines();

    ProviderContainer &container();
    QQuickWindow *window();
    SupabaseClient &client();
    KestrinStaffApp &app();
    FakeReachabilityMonitor &reachability();
    // Reachability as the monitor reports it (the stand-in stays reachable).
    void setOnline(bool online);

    // The requests to a table (/rest/v1/<table>) since the last clearRequests.
    QList<standin::RecordedRequest> requestsTo(const QString &table) const;
    // The requests whose path starts with `prefix`.
    QList<standin::RecordedRequest> requestsUnder(const QString &prefix) const;
    void clearRequests();

    // Runs the event loop for `ms`, then until no page is sliding in or out.
    void settle(int ms = 50);
    // With KESTRIN_SCREENSHOT_DIR set, a picture of the window as <name>.png there.
    void saveScreenshot(const QString &name);

private:
    bool waitForLocation(const QString &location, int timeoutMs = kPatienceMs);
    bool signedInShown(DemoUser user);

    ScreenOptions m_options;
    QTemporaryDir m_dir;
    std::shared_ptr<FilePreferencesStore> m_preferences;
    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<FakeReachabilityMonitor> m_reachability;
    std::unique_ptr<SupabaseClient> m_client;
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<KestrinStaffApp> m_app;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_root;
    int m_warningMark = 0;
};

} // namespace kestrin::test
