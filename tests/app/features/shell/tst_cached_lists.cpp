// Every list the app can answer from the copy kept on this machine says so:
// on a machine that has shown the list before, with the backend slower than
// a read's patience, the list shows its kept rows with "Showing cached
// content" (in the user's language) at once, over nothing else the screen
// draws, and the notice goes when the backend's rows arrive and the list is
// read again.

#include "core/backend/read_patience.h"
#include "core/backend/secret_store.h"
#include "screen_harness.h"
#include "test_slices.h"
#include "test_waits.h"

#include <QDate>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

#include <functional>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QString kButterflies = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000c1");
const QString kLiam = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2"); // bumped his head today
const QString kNapThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");
const QString kKhumaloDlamini = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f1");

// The visible items (popups included) whose object name starts with `prefix`.
int visibleNamed(ScreenHarness &h, const QString &prefix) {
    int n = 0;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        if (item->objectName().startsWith(prefix))
            ++n;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(h.window()->contentItem());
    return n;
}

bool noticeShown(ScreenHarness &h) { return visibleNamed(h, QStringLiteral("cachedNotice")) > 0; }

// The window-space rectangles of the visible items (popups included) whose
// object name starts with `prefix`, clipped to the window.
QList<QRectF> visibleRects(ScreenHarness &h, const QString &prefix) {
    QList<QRectF> out;
    const QRectF window(QPointF(0, 0), QSizeF(h.window()->size()));
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        if (item->objectName().startsWith(prefix)) {
            const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) & window;
            if (!r.isEmpty())
                out << r;
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(h.window()->contentItem());
    return out;
}

// A row that the notice lies over (none: an empty text).
QString coveredRow(ScreenHarness &h, const QString &rows) {
    for (const QRectF &notice : visibleRects(h, QStringLiteral("cachedNotice")))
        for (const QRectF &row : visibleRects(h, rows))
            if (notice.intersects(row))
                return QStringLiteral("notice at (%1, %2, %3×%4) over a row at (%5, %6, %7×%8)")
                    .arg(notice.x()).arg(notice.y()).arg(notice.width()).arg(notice.height())
                    .arg(row.x()).arg(row.y()).arg(row.width()).arg(row.height());
    return {};
}

// A list screen: who opens it, where, the backend path its rows come from,
// and the object names of what shows its rows.
struct ListCase {
    DemoUser user = DemoUser::Headmaster;
    QString location;
    QString path;
    QString rows;
    // After the location opened (a tab to choose).
    std::function<bool(ScreenHarness &)> open = {};
    // The look and size of the window.
    bool dark = false;
    QSize size{1280, 860};
    // Whether the rows shown are checked to lie clear of the notice.
    bool checkUncovered = false;
};

bool openList(ScreenHarness &h, const ListCase &c) {
    if (!h.push(c.location))
        return false;
    if (c.open && !c.open(h))
        return false;
    return QTest::qWaitFor([&] { return visibleNamed(h, c.rows) > 0; }, kPatienceMs);
}

} // namespace

Q_DECLARE_METATYPE(ListCase)

class TestCachedLists : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        ScreenHarness::server().clearFaults();
        ReadPatience::instance().reset();
    }

    void cachedListSaysSo_data() {
        QTest::addColumn<ListCase>("c");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("notice");
        const QString en = QStringLiteral("Showing cached content");
        const QString af = QStringLiteral("Wys gekaste inhoud");
        const auto staffTab = [](ScreenHarness &h) { return h.click(h.waitFor(QStringLiteral("currentStaffTab"))); };
        QTest::newRow("daily log") << ListCase{DemoUser::Teacher, QStringLiteral("/daily-log/") + kButterflies,
                                               QStringLiteral("/rest/v1/daily_logs"), QStringLiteral("tile_")}
                                   << QStringLiteral("en") << en;
        QTest::newRow("classes") << ListCase{DemoUser::Headmaster, QStringLiteral("/classes"),
                                             QStringLiteral("/rest/v1/classes"), QStringLiteral("logToday")}
                                 << QStringLiteral("af") << af;
        QTest::newRow("manage classes") << ListCase{DemoUser::Headmaster, QStringLiteral("/admin/classes"),
                                                    QStringLiteral("/rest/v1/classes"), QStringLiteral("classTile")}
                                        << QStringLiteral("en") << en;
        QTest::newRow("class detail") << ListCase{DemoUser::Headmaster, QStringLiteral("/classes/") + kButterflies,
                                                  QStringLiteral("/rest/v1/children"), QStringLiteral("childTile-")}
                                      << QStringLiteral("en") << en;
        QTest::newRow("manage children") << ListCase{DemoUser::Headmaster, QStringLiteral("/admin/children"),
                                                     QStringLiteral("/rest/v1/children"),
                                                     QStringLiteral("childAdminTile")}
                                         << QStringLiteral("af") << af;
        QTest::newRow("announcements") << ListCase{DemoUser::Headmaster, QStringLiteral("/announcements"),
                                                   QStringLiteral("/rest/v1/announcements"),
                                                   QStringLiteral("announcementAge")}
                                       << QStringLiteral("en") << en;
        QTest::newRow("messages") << ListCase{DemoUser::Teacher, QStringLiteral("/messages"),
                                              QStringLiteral("/rest/v1/message_threads"), QStringLiteral("thread_")}
                                  << QStringLiteral("en") << en;
        QTest::newRow("thread") << ListCase{DemoUser::Teacher, QStringLiteral("/messages/thread/") + kNapThread,
                                            QStringLiteral("/rest/v1/messages"), QStringLiteral("bubbleText")}
                                << QStringLiteral("af") << af;
        QTest::newRow("families") << ListCase{DemoUser::Owner, QStringLiteral("/families"),
                                              QStringLiteral("/rest/v1/families"), QStringLiteral("familyCard-")}
                                  << QStringLiteral("en") << en;
        QTest::newRow("child's incidents") << ListCase{DemoUser::Headmaster,
                                                       QStringLiteral("/child/") + kLiam + QStringLiteral("/incidents"),
                                                       QStringLiteral("/rest/v1/incidents"),
                                                       QStringLiteral("incidentList")}
                                           << QStringLiteral("en") << en;
        QTest::newRow("incidents register") << ListCase{DemoUser::Headmaster, QStringLiteral("/admin/incidents"),
                                                        QStringLiteral("/rest/v1/incidents"),
                                                        QStringLiteral("incidentTile_")}
                                            << QStringLiteral("en") << en;
        QTest::newRow("current staff") << ListCase{DemoUser::Headmaster, QStringLiteral("/admin/staff"),
                                                   QStringLiteral("/rest/v1/user_roles"), QStringLiteral("staffTile"),
                                                   staffTab}
                                       << QStringLiteral("en") << en;
        QTest::newRow("parents' invite codes") << ListCase{DemoUser::Headmaster, QStringLiteral("/admin/invite-codes"),
                                                           QStringLiteral("/rest/v1/child_invite_codes"),
                                                           QStringLiteral("inviteCodeTile")}
                                               << QStringLiteral("en") << en;
        // Each in English and Afrikaans, light and dark, wide and narrow; the
        // notice lies clear of the rows.
        struct Look {
            QString language;
            bool dark;
            QSize size;
        };
        const QList<Look> looks{{QStringLiteral("en"), false, {1280, 860}}, {QStringLiteral("af"), true, {420, 860}}};
        for (const Look &look : looks) {
            const QString said = look.language == QLatin1String("en") ? en : af;
            const QByteArray in = " (" + look.language.toLatin1() + (look.dark ? ", dark, narrow)" : ")");
            const auto row = [&](const char *name, DemoUser user, const QString &location, const QString &path,
                                 const QString &rows, std::function<bool(ScreenHarness &)> open = {}) {
                QTest::newRow(name + in) << ListCase{user, location, path, rows, open, look.dark, look.size, true}
                                         << look.language << said;
            };
            // Its first page is the copy kept (later pages come only from the backend).
            row("invoices", DemoUser::Owner, QStringLiteral("/billing/invoices"),
                QStringLiteral("/rest/v1/fee_assignments"), QStringLiteral("invoice_"));
            row("audit log", DemoUser::Headmaster, QStringLiteral("/admin/audit"), QStringLiteral("/rest/v1/audit_log"),
                QStringLiteral("auditTile_"));
            // The month's events; the day of the class's market day is chosen
            // so that its event shows in the day's panel.
            const auto marketDay = [](ScreenHarness &h) {
                const QDate today = QDate::currentDate();
                const QDate day(today.year(), today.month(), 6);
                return h.click(h.waitFor(QStringLiteral("calendarDay-") + day.toString(QStringLiteral("yyyy-MM-dd"))));
            };
            row("calendar", DemoUser::Headmaster, QStringLiteral("/calendar"),
                QStringLiteral("/rest/v1/calendar_events"), QStringLiteral("panelRow_event:"), marketDay);
            // A family's page: one notice for the page, whichever of its
            // sections the copy kept answered (the children feed the header's
            // counts, the children section and the invoices; the parents the
            // counts and the parents section).
            row("family page, children", DemoUser::Owner, QStringLiteral("/families/") + kKhumaloDlamini,
                QStringLiteral("/rest/v1/children"), QStringLiteral("familyChild-"));
            row("family page, parents", DemoUser::Owner, QStringLiteral("/families/") + kKhumaloDlamini,
                QStringLiteral("/rest/v1/parent_records"), QStringLiteral("editParent-"));
        }
    }
    void cachedListSaysSo() {
        KESTRIN_TEST_IN_SLICES();
        QFETCH(ListCase, c);
        QFETCH(QString, language);
        QFETCH(QString, notice);
        QTemporaryDir machine;
        const auto secrets = std::make_shared<MemorySecretStore>();
        ScreenOptions options;
        options.language = language;
        options.dark = c.dark;
        options.size = c.size;
        options.machineDir = machine.path();
        options.secrets = secrets;

        // Shown once: read from the backend (no notice) and kept.
        {
            ScreenHarness h(options);
            QVERIFY(h.signInQuickly(c.user));
            QVERIFY(openList(h, c));
            h.settle(500);
            QVERIFY(!noticeShown(h));
            QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
        }

        // Started again on the same machine; the backend is slow to give the
        // list (Home may read it too).
        ReadPatience::instance().reset(std::chrono::milliseconds(300), 200);
        standin::Fault slow;
        slow.delayMs = 2500;
        ScreenHarness::server().injectFault("GET", c.path, slow);
        options.waitForLogin = false;
        ScreenHarness h(options);
        QVERIFY(h.waitFor(QStringLiteral("dashboardScreen")));
        QVERIFY(h.push(c.location));
        if (c.open)
            QVERIFY(c.open(h));
        KESTRIN_TRY_VERIFY(noticeShown(h) && visibleNamed(h, c.rows) > 0);
        QQuickItem *text = nullptr;
        for (QQuickItem *item : h.findAll(QStringLiteral("cachedNoticeText")))
            if (item->isVisible())
                text = item;
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), notice);
        // The notice lies over nothing else the screen draws (its search
        // field, the texts of its rows).
        QVERIFY(h.waitForStillLayout());
        QVERIFY(noticeShown(h));
        const QStringList overlaps = h.overlaps();
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(u'\n')));
        if (c.checkUncovered) {
            h.settle(300);
            const QString covered = coveredRow(h, c.rows);
            QVERIFY2(covered.isEmpty(), qPrintable(covered));
        }
        h.saveScreenshot(QStringLiteral("cached_") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));

        // The backend answers; the list is read again and the notice goes.
        ScreenHarness::server().clearFaults();
        KESTRIN_TRY_VERIFY(!noticeShown(h) && visibleNamed(h, c.rows) > 0);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // A search typed over invoices the cache answered narrows the same kept
    // lines: the notice stays while the search is asked of the backend and
    // after the cache answers it too.
    void aSearchOverCachedInvoicesStaysCached() {
        KESTRIN_TEST_IN_SLICES();
        QTemporaryDir machine;
        ScreenOptions options;
        options.machineDir = machine.path();
        options.secrets = std::make_shared<MemorySecretStore>();
        const ListCase invoices{DemoUser::Owner, QStringLiteral("/billing/invoices"),
                                QStringLiteral("/rest/v1/fee_assignments"), QStringLiteral("invoice_")};
        {
            ScreenHarness h(options);
            QVERIFY(h.signInQuickly(invoices.user));
            QVERIFY(openList(h, invoices));
        }
        ReadPatience::instance().reset(std::chrono::milliseconds(300), 200);
        standin::Fault slow;
        slow.delayMs = 2500;
        ScreenHarness::server().injectFault("GET", invoices.path, slow);
        options.waitForLogin = false;
        ScreenHarness h(options);
        QVERIFY(h.waitFor(QStringLiteral("dashboardScreen")));
        QVERIFY(h.push(invoices.location));
        KESTRIN_TRY_VERIFY(noticeShown(h) && visibleNamed(h, invoices.rows) > 0);

        QVERIFY(h.typeInto(QStringLiteral("invoiceSearch"), QStringLiteral("zara")));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) {
            QVERIFY2(noticeShown(h), qPrintable(QStringLiteral("gone after %1 ms").arg(clock.elapsed())));
            QTest::qWait(10);
        }
        QVERIFY(visibleNamed(h, invoices.rows) > 0);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestCachedLists)
#include "tst_cached_lists.moc"
