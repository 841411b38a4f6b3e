// Every signed-in screen shows the changes waiting to reach the backend:
// offline, a log saved on a class's daily log shows the pending count there
// at once (not only after going back), and the screens pushed over the shell
// show it like the shell's branches do.
#include "screen_harness.h"
#include "school_days.h"

#include "core/sync/outbox_service.h"
#include "features/daily_log/child_log_editor_view_model.h"
#include "support/clock.h"
#include "test_waits.h"

#include <QFloat16>
#include <QQuickItem>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");

QQuickItem *visibleNamed(ScreenHarness &h, const QString &name) {
    for (QQuickItem *item : h.findAll(name))
        if (item->isVisible())
            return item;
    return nullptr;
}

// The message of the banner shown now ("" when none is shown).
QString bannerShown(ScreenHarness &h) {
    for (const QString &name : {QStringLiteral("rootSyncBanner"), QStringLiteral("syncPendingBanner")}) {
        QQuickItem *banner = visibleNamed(h, name);
        if (!banner || banner->height() <= 0)
            continue;
        for (QQuickItem *item : banner->findChildren<QQuickItem *>())
            if (item->objectName() == QLatin1String("syncBannerMessage"))
                return item->property("text").toString();
    }
    return {};
}

} // namespace

class TestBannerEverywhere : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        ScreenHarness::server().setUnreachable(false);
        ScreenHarness::resetServer();
    }

    void offlineSaveOnTheDailyLog() {
        const QDate day = schoolDayAtOrBefore(QDate::currentDate());
        ScreenHarness h({.size = QSize(1100, 900),
                         .clock = std::make_shared<FixedClock>(QDateTime(day, QTime(10, 0)))});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/daily-log/") + kButterflies));
        QVERIFY(h.waitFor(QStringLiteral("tile_") + kAmahle));
        QCOMPARE(bannerShown(h), QString());

        ScreenHarness::server().setUnreachable(true);
        h.setOnline(false);
        KESTRIN_TRY_COMPARE(bannerShown(h), QStringLiteral("You're offline — showing cached content"));
        QVERIFY(h.click(h.waitFor(QStringLiteral("tile_") + kAmahle)));
        const auto editor = [&h]() -> ChildLogEditorViewModel * {
            QQuickItem *e = visibleNamed(h, QStringLiteral("childLogEditor"));
            return e ? e->property("viewModel").value<ChildLogEditorViewModel *>() : nullptr;
        };
        KESTRIN_TRY_VERIFY(editor() && editor()->childId() == kAmahle);
        h.settle(300);
        QVERIFY(h.click(QStringLiteral("saveAndClose")));
        KESTRIN_TRY_VERIFY(!editor());
        // Still on the daily log, which tells of the queued changes.
        QCOMPARE(h.location(), QStringLiteral("/daily-log/") + kButterflies);
        KESTRIN_TRY_VERIFY(bannerShown(h).startsWith(QStringLiteral("You're offline — ")));
        QVERIFY(bannerShown(h).endsWith(QStringLiteral(" queued")));
        const int queued = h.container().read(outboxPendingCountProvider).valueOr(0);
        QVERIFY(queued > 0);
        QVERIFY(bannerShown(h).contains(QString::number(queued)));

        // Back online, the banner goes once the changes are sent.
        ScreenHarness::server().setUnreachable(false);
        h.setOnline(true);
        KESTRIN_TRY_COMPARE(bannerShown(h), QString());
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }

    // Offline with nothing queued, every screen pushed over the shell says so.
    void pushedScreens_data() {
        QTest::addColumn<QString>("location");
        // The way back of a screen whose back button comes with its content
        // (empty: its app bar's, there from the start).
        QTest::addColumn<QString>("backButton");
        QTest::newRow("daily log") << "/daily-log/" + kButterflies << "";
        // The child's profile shows only a spinner until the child is read:
        // its back button is in the profile's header.
        QTest::newRow("child profile") << "/child/" + kAmahle << "childBack";
        QTest::newRow("incidents register") << "/admin/incidents" << "";
        QTest::newRow("incident report") << "/incident/new" << "";
        QTest::newRow("weekly plan") << "/weekly-content/" + kButterflies << "";
        QTest::newRow("billing") << "/billing" << "";
        QTest::newRow("add child") << "/add-child" << "";
    }
    void pushedScreens() {
        QFETCH(QString, location);
        QFETCH(QString, backButton);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(location));
        QCOMPARE(bannerShown(h), QString());
        h.setOnline(false);
        KESTRIN_TRY_COMPARE(bannerShown(h), QStringLiteral("You're offline — showing cached content"));
        // One banner at a time.
        QVERIFY(!(visibleNamed(h, QStringLiteral("rootSyncBanner")) &&
                  visibleNamed(h, QStringLiteral("syncPendingBanner")) &&
                  visibleNamed(h, QStringLiteral("syncPendingBanner"))->height() > 0));
        h.setOnline(true);
        KESTRIN_TRY_COMPARE(bannerShown(h), QString());
        // On a busy machine the screen may still be reading what it shows
        // (its first read, or the one the return online started): the way
        // back is taken once it is there.
        if (!backButton.isEmpty())
            QVERIFY(h.waitFor(backButton));
        QVERIFY(h.back());
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }
};

QTEST_MAIN(TestBannerEverywhere)
#include "tst_banner_everywhere.moc"
