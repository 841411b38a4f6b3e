// The app started again on a machine that has been used, against a backend
// that takes every connection and then says nothing (or answers slowly):
// the cached screens show at the reads' deadlines (a few seconds, set in the
// product), long before any request gives up, nothing is shown as empty or
// as 0, and a slow backend's late answers reach the screens without a tap.
// How long a loaded machine takes to draw them is not measured here: the
// requests are made to wait far longer than any wait of the test, so a
// screen that shows in time can only have been answered by the cache.

#include "core/backend/read_patience.h"
#include "core/backend/secret_store.h"
#include "features/dashboard/dashboard_providers.h"
#include "screen_harness.h"
#include "test_waits.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

const QString kSchool = QStringLiteral("5c4f2a10-0000-4000-8000-000000000001");

bool shown(ScreenHarness &h, const QString &name) {
    QQuickItem *item = h.find(name);
    return item && item->isVisible();
}

// What a user sees in a visible item named `name` (its text).
QString textOf(ScreenHarness &h, const QString &name) {
    QQuickItem *item = h.find(name);
    return item && item->isVisible() ? item->property("text").toString() : QString();
}

// The value of the dashboard's stat card showing `label`.
QString cardValue(ScreenHarness &h, const QString &label) {
    for (const QString &id : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
        QQuickItem *card = h.find(QStringLiteral("statCard_") + id);
        if (card && card->property("label").toString() == label)
            return card->property("value").toString();
    }
    return QStringLiteral("<no card>");
}

int activeChildren() {
    return ScreenHarness::server()
        .store()
        .query("SELECT id FROM children WHERE school_id = ? AND is_active = 1", {kSchool})
        .size();
}

QString someChild() {
    const auto rows = ScreenHarness::server().store().query(
        "SELECT id FROM children WHERE school_id = ? AND is_active = 1 ORDER BY first_name LIMIT 1", {kSchool});
    return rows.isEmpty() ? QString() : QString::fromStdString(rows.front()["id"].get<std::string>());
}

QString childName(const QString &id) {
    const auto rows = ScreenHarness::server().store().query(
        "SELECT first_name || ' ' || last_name AS name FROM children WHERE id = ?", {id});
    return rows.isEmpty() ? QString() : QString::fromStdString(rows.front()["name"].get<std::string>());
}

// A machine the headmaster has used: signed in, the dashboard and the
// children's list read once (and kept).
struct UsedMachine {
    QTemporaryDir dir;
    std::shared_ptr<SecretStore> secrets = std::make_shared<MemorySecretStore>();

    ScreenOptions options() const {
        ScreenOptions o;
        o.machineDir = dir.path();
        o.secrets = secrets;
        o.requestTimeoutMs = 4 * kPatienceMs; // never reached by a wait of the test
        o.waitForLogin = false;
        return o;
    }

    bool prepare() {
        ScreenOptions first;
        first.machineDir = dir.path();
        first.secrets = secrets;
        ScreenHarness h(first);
        if (!h.signIn(DemoUser::Headmaster) || !h.waitFor(QStringLiteral("attendanceContent")))
            return false;
        const QString pill = QStringLiteral("%1 children").arg(activeChildren());
        if (!QTest::qWaitFor([&] { return textOf(h, QStringLiteral("childrenPill")) == pill; }, kPatienceMs))
            return false;
        if (!h.push(QStringLiteral("/admin/children")) || !h.waitFor(QStringLiteral("childAdminTile")))
            return false;
        h.settle(300);
        return true;
    }
};

} // namespace

class TestSilentBackend : public QObject {
    Q_OBJECT

private slots:
    void init() { ReadPatience::instance().reset(); }
    void cleanup() { ScreenHarness::server().clearFaults(); }
    void cleanupTestCase() { ScreenHarness::resetServer(); }

    // Every request is taken and never answered: the signed-in user, the
    // dashboard's kept figures and the cached children's list come from the
    // cache without a request ending; no empty state and no 0 on the way.
    void silentBackendShowsTheCacheAtOnce() {
        UsedMachine machine;
        QVERIFY(machine.prepare());
        const int total = activeChildren();
        QVERIFY(total > 0);
        const QString child = childName(someChild());

        standin::Fault silent;
        silent.noAnswer = true;
        ScreenHarness::server().injectFault("", "/", silent);

        QElapsedTimer started;
        started.start();
        ScreenHarness h(machine.options());
        auto dashboardShown = [&] {
            return shown(h, QStringLiteral("attendanceContent")) &&
                   cardValue(h, QStringLiteral("Children")) == QString::number(total);
        };
        while (!dashboardShown() && started.elapsed() < kPatienceMs) {
            // Never an empty dashboard while it waits.
            QVERIFY(!shown(h, QStringLiteral("noChildren")));
            QVERIFY(cardValue(h, QStringLiteral("Children")) != QLatin1String("0"));
            QTest::qWait(20);
        }
        QVERIFY2(dashboardShown(), qPrintable(QStringLiteral("dashboard after %1 ms").arg(started.elapsed())));
        QCOMPARE(textOf(h, QStringLiteral("childrenPill")), QStringLiteral("%1 children").arg(total));

        // The children's list answers from the cache at once: the backend is known to be silent.
        QElapsedTimer opened;
        opened.start();
        QVERIFY(h.push(QStringLiteral("/admin/children")));
        while (!h.showsText(child) && opened.elapsed() < kPatienceMs) {
            QVERIFY(!h.showsText(QStringLiteral("No children enrolled")));
            QTest::qWait(20);
        }
        QVERIFY2(h.showsText(child), qPrintable(QStringLiteral("list after %1 ms").arg(opened.elapsed())));
        QCOMPARE(h.findAll(QStringLiteral("childAdminTile")).isEmpty(), false);
        NO_WARNINGS(h);
    }

    // A figure that cannot be read with nothing kept is not known: a dash
    // and the attendance's error, never 0 or "No children enrolled yet".
    // (The teacher's third card is always the children's.)
    void figureNotReadIsNoZero() {
        standin::Fault down;
        down.status = 503;
        down.body = R"({"message":"unavailable"})";
        ScreenHarness::server().injectFault("GET", "/rest/v1/children", down);
        ScreenHarness h;
        QVERIFY(h.signIn(DemoUser::Teacher));
        QVERIFY(h.waitFor(QStringLiteral("attendanceError")));
        QCOMPARE(textOf(h, QStringLiteral("attendanceError")), QStringLiteral("Could not load attendance"));
        KESTRIN_TRY_COMPARE(cardValue(h, QStringLiteral("Children")), QStringLiteral("\u2014"));
        QVERIFY(!shown(h, QStringLiteral("noChildren")));

        // Readable again: the figures come.
        ScreenHarness::server().clearFaults();
        h.container().invalidate(dashboardChildrenCountProvider);
        h.container().invalidate(dashboardAttendanceProvider);
        KESTRIN_TRY_VERIFY(cardValue(h, QStringLiteral("Children")).toInt() > 0);
        QVERIFY(h.waitFor(QStringLiteral("attendanceContent")));
        NO_WARNINGS(h);
    }

    // A backend slower than the read's patience: the cached name first, then
    // the backend's own without a tap.
    void slowBackendsAnswersReachTheScreen() {
        UsedMachine machine;
        QVERIFY(machine.prepare());
        const QString id = someChild();
        const QString before = childName(id);
        ScreenHarness::server().store().exec("UPDATE children SET first_name = 'Renamed' WHERE id = ?", {id});
        const QString after = childName(id);

        // The backend answers the children's reads long after the read's
        // patience (2.5 s), however slowly this machine draws. (Only those:
        // with every read that slow, the list's read could wait behind the
        // dashboard's for a connection of its own, past the test's patience.)
        standin::Fault slow;
        slow.delayMs = kPatienceMs / 2;
        ScreenHarness::server().injectFault("GET", "/rest/v1/children", slow);

        ScreenHarness h(machine.options());
        QVERIFY(h.waitFor(QStringLiteral("dashboardScreen")));
        QVERIFY(h.push(QStringLiteral("/admin/children")));
        KESTRIN_TRY_VERIFY(h.showsText(before) || h.showsText(after));
        QVERIFY2(h.showsText(before), "the cached name shows while the backend is slow");
        KESTRIN_TRY_VERIFY(h.showsText(after));
        QVERIFY(!h.showsText(before));
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestSilentBackend)
#include "tst_silent_backend.moc"
