// What the route walk (layout_walk.h) does not open by itself, in the app's
// smallest window and a wide one, light and dark, English and Afrikaans:
// an incident's detail sheet, a notice's detail sheet with a row of photos,
// the form of a new notice with photos picked, and Home with a large count
// of overdue accounts; and a list's refresh indicator on its way. Nothing is
// drawn over anything else and nothing reaches out of its card.
#include "layout_walk.h"

#include "file_dialog_choice.h"
#include "item_reach.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace layout_walk;
using kestrin::test::findItem;
using kestrin::test::kPatienceMs;
using kestrin::test::viewModelOf;

namespace {

const QString kSports = QStringLiteral("5c4f2a10-0000-4000-8000-000000003002"); // school-wide

// The first visible item whose name starts with `prefix`, scrolled into view.
QQuickItem *firstNamed(ScreenHarness &h, const QString &prefix) {
    QQuickItem *found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (QQuickItem *item : kestrin::test::itemTree(h.window()->contentItem()))
                if (item->isVisible() && item->objectName().startsWith(prefix)) {
                    found = item;
                    return true;
                }
            return false;
        },
        kPatienceMs);
    return shown ? found : nullptr;
}

// Every photo of the row has come (none still loading).
QString photosShown(QQuickItem *row, int count) {
    for (int i = 0; i < count; ++i) {
        QQuickItem *photo = findItem(row, QStringLiteral("stripPhoto%1").arg(i));
        if (photo && photo->isVisible() && !photo->property("ready").toBool() && !photo->property("broken").toBool())
            return QStringLiteral("photo %1 is still loading").arg(i);
    }
    return {};
}

} // namespace

class TestLayoutSheets : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QFETCH(QSize, size);
        m_size = size;
    }
    void cleanupTestCase() { ScreenHarness::resetServer(); }

    void incidentDetail_data() { sizes(); }
    void incidentDetail() {
        ScreenHarness h({.size = m_size});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.go(QStringLiteral("/admin/incidents")));
        QQuickItem *tile = firstNamed(h, QStringLiteral("incidentTile_"));
        QVERIFY(tile);
        QVERIFY(h.click(tile));
        QVERIFY(h.waitFor(QStringLiteral("detailDescription")));
        expectClean(h, [&] {
            QQuickItem *text = h.find(QStringLiteral("detailDescription"));
            return text && text->isVisible() && !text->property("text").toString().isEmpty()
                       ? QString()
                       : QStringLiteral("no description");
        });
    }

    void noticeWithPhotos_data() { sizes(); }
    void noticeWithPhotos() {
        // Every demo photo on one notice: a row wider than the sheet.
        ScreenHarness::server().store().exec(
            "UPDATE announcements SET photo_keys = (SELECT json_group_array(id) FROM (SELECT id FROM photos ORDER BY id)) "
            "WHERE id = ?",
            {kSports});
        ScreenHarness h({.size = m_size});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.go(QStringLiteral("/announcements")));
        QVERIFY(h.scrollTo("active_" + kSports));
        QVERIFY(h.click("active_" + kSports));
        QQuickItem *strip = h.waitFor(QStringLiteral("detailPhotoStrip"));
        QVERIFY(strip);
        QQuickItem *row = nullptr;
        KESTRIN_TRY_VERIFY((row = findItem(strip, QStringLiteral("photoStripList"))) && row->isVisible());
        expectClean(h, [&] { return photosShown(row, 3); });
    }

    void newNoticeWithPhotos_data() { sizes(); }
    void newNoticeWithPhotos() {
        QTemporaryDir dir;
        const QList<QUrl> files = kestrin::test::writePictures(dir.path(), 8);
        QCOMPARE(files.size(), 8);
        ScreenHarness h({.size = m_size});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.go(QStringLiteral("/announcements")));
        QVERIFY(h.click(h.waitFor(QStringLiteral("newAnnouncement"))));
        QQuickItem *screen = h.waitFor(QStringLiteral("createAnnouncementScreen"));
        QVERIFY(screen);
        QObject *vm = viewModelOf(screen, "CreateAnnouncementViewModel");
        QVERIFY(vm);
        QVERIFY(QMetaObject::invokeMethod(vm, "addPhotos", Q_ARG(QList<QUrl>, files)));
        QVERIFY(h.scrollTo(QStringLiteral("photoThumbs")));
        QQuickItem *row = h.find(QStringLiteral("photoThumbs"));
        KESTRIN_TRY_COMPARE(row->property("count").toInt(), 8);
        expectClean(h, [] { return QString(); });
    }

    // Home of a school with thousands of overdue accounts: the count on the
    // overdue card stays on the card.
    void homeWithManyOverdue_data() { sizes(); }
    void homeWithManyOverdue() {
        auto &store = ScreenHarness::server().store();
        const auto removeLines = [&store] {
            store.exec("DELETE FROM fee_assignments WHERE fee_id IN "
                       "(SELECT id FROM fees WHERE name LIKE 'Layout check fee %')");
            store.exec("DELETE FROM fees WHERE name LIKE 'Layout check fee %'");
        };
        removeLines();
        // 2946 lines past their due date, each of a fee of its own for one child.
        const QString lines = QStringLiteral("WITH RECURSIVE many(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM many "
                                             "WHERE n < 2946) ");
        store.exec(lines + "INSERT INTO fees (school_id, name, due_date) "
                           "SELECT ?, 'Layout check fee ' || n, date('now', '-20 days') FROM many",
                   {QString::fromLatin1(kestrin::standin::StandinServer::kDemoSchoolId)});
        store.exec("INSERT INTO fee_assignments (fee_id, child_id, base_amount, final_amount, status) "
                   "SELECT id, ?, 100, 100, 'overdue' FROM fees WHERE name LIKE 'Layout check fee %'",
                   {kAmahle});
        ScreenHarness h({.size = m_size});
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.go(QStringLiteral("/home")));
        // The overdue card's badge (the incidents card may show one too):
        // the demo's own overdue lines and these, thousands ("2957 accts").
        const auto overdueBadge = [&h]() -> QQuickItem * {
            static const QRegularExpression thousands(QStringLiteral("^\\d{4} \\S"));
            for (QQuickItem *item : h.findAll(QStringLiteral("statBadge")))
                if (item->isVisible() && thousands.match(item->property("text").toString()).hasMatch())
                    return item;
            return nullptr;
        };
        KESTRIN_TRY_VERIFY2(overdueBadge(), qPrintable([&h] {
                                QStringList shown;
                                for (QQuickItem *item : h.findAll(QStringLiteral("statBadge")))
                                    shown << item->property("text").toString();
                                return "badges: " + shown.join(u", ");
                            }()));
        expectClean(h, [&] { return overdueBadge() ? QString() : QStringLiteral("no badge of thousands of accounts"); });
        removeLines();
    }

    // A list read again: the refresh indicator comes down into the list and
    // goes back up out of it, drawn over nothing above the list (the search
    // field over the invoices) on its way, frame after frame.
    void refreshIndicatorStaysInItsList_data() { sizes(); }
    void refreshIndicatorStaysInItsList() {
        ScreenHarness h({.size = m_size});
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.go(QStringLiteral("/billing/invoices")));
        QQuickItem *screen = h.waitFor(QStringLiteral("invoicesScreen"));
        QVERIFY(screen);
        QVERIFY(firstNamed(h, QStringLiteral("invoice_")));
        QVERIFY(h.waitForStillLayout());
        QObject *vm = viewModelOf(screen, "InvoicesViewModel");
        QVERIFY(vm);
        QStringList found;
        for (int round = 0; round < 3 && found.isEmpty(); ++round) {
            QVERIFY(QMetaObject::invokeMethod(vm, "refresh"));
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 1200 && found.isEmpty()) {
                found = h.overlaps();
                QTest::qWait(5);
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // The month's days share its width: seven columns of equal cells across
    // the grid, the month made in the background as the screen opens or not.
    void calendarDaysShareTheMonthsWidth_data() { sizes(); }
    void calendarDaysShareTheMonthsWidth() {
        ScreenHarness h({.size = m_size});
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.go(QStringLiteral("/calendar")));
        QQuickItem *grid = h.waitFor(QStringLiteral("calendarGrid"));
        QVERIFY(grid);
        QVERIFY(h.waitForStillLayout());
        const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        QQuickItem *day = h.waitFor(QStringLiteral("calendarDay-") + first.toString(QStringLiteral("yyyy-MM-dd")));
        QVERIFY(day);
        const qreal column = grid->property("availableWidth").toReal() / 7;
        QVERIFY(column > 40);
        QVERIFY2(qAbs(day->width() - column) < 1,
                 qPrintable(QStringLiteral("a day %1 wide in a column of %2").arg(day->width()).arg(column)));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

private:
    static void sizes() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("720×560") << kNarrow;
        QTest::newRow("1400×950") << kWide;
    }

    void expectClean(ScreenHarness &h, const std::function<QString()> &ready) {
        Looks looks;
        const QStringList found = looks.walk(h, ready);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    QSize m_size;
};

QTEST_MAIN(TestLayoutSheets)
#include "tst_layout_sheets.moc"
