// The announcements screen: its decisions as tables (active and past, the
// past count, who may delete and write to the whole school, the age of a
// notice, the "+N" of the photos, the audience and status texts) and its
// view model over the stand-in: the demo notices, clearing and moving back
// on this device, deleting by the administrators only, and the photo URLs
// of a notice with a key that fails.
#include "../../core/sync/sync_fixture.h"

#include "config/kestrin_config.h"
#include "core/backend/backend_client_provider.h"
#include "features/announcements/announcement_providers.h"
#include "features/announcements/announcement_rules.h"
#include "features/announcements/announcements_view_model.h"
#include "providers/shared_preferences.h"
#include "test_waits.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

// The ids of the three demo notices, declared in the order in which the active list is expected to
// show them.
const QString kWater = QStringLiteral("5c4f2a10-0000-4000-8000-000000003001");  // urgent, school-wide
const QString kSports = QStringLiteral("5c4f2a10-0000-4000-8000-000000003002"); // school-wide
const QString kArt = QStringLiteral("5c4f2a10-0000-4000-8000-000000003003");    // Butterflies, one photo

using MaybeRole = std::optional<KestrinRole>;

// Has neither a class nor a sent time, so by itself it counts as school-wide and scheduled;
// tileTexts starts from that and then fills in both. The title equals the id.
Announcement announcement(const QString &id) {
    Announcement a;
    a.id = id;
    a.title = id;
    a.createdAt = QDateTime(QDate(2026, 3, 1), QTime(8, 0));
    return a;
}

QStringList idsOf(const QList<Announcement> &list) {
    QStringList ids;
    for (const Announcement &a : list)
        ids << a.id;
    return ids;
}

// Finds the role by its name, so the tests do not depend on the number the model gives it. A model
// without that name would yield role 0, the display role, and the ids would not match.
QStringList rowIds(const QAbstractItemModel *m) {
    QStringList ids;
    const int role = m->roleNames().key("announcementId");
    for (int r = 0; r < m->rowCount(); ++r)
        ids << m->index(r, 0).data(role).toString();
    return ids;
}

// Signs in before the container is built, so a view model made from it finds the user already
// there. The configuration points at the fixture's own server.
struct ScreenFixture : SyncFixture {
    explicit ScreenFixture(const QString &email) {
        signInAs(email);
        // A real preferences file in the fixture's directory, not a store in memory: clearing a
        // notice in these tests goes through the same kind of store as in the app.
        std::shared_ptr<SharedPreferences> prefs = FilePreferencesStore::open(dir.filePath("preferences.json"));
        // Converted to the base type first, since the override takes a pointer to
        // ReachabilityMonitor and not to the fixture's own monitor class.
        std::shared_ptr<ReachabilityMonitor> reach = monitor;
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            appDatabaseProvider.overrideWithValue(db),
            supabaseClientProvider.overrideWithValue(client.get()),
            reachabilityMonitorProvider.overrideWithValue(reach),
            sharedPreferencesProvider.overrideWithValue(prefs),
            kestrinConfigProvider.overrideWithValue(KestrinConfig{server.baseUrl().toString(), server.publishableKey()}),
        });
    }
    // Counts exact matches of method and path, so a path given only in part counts nothing.
    int requests(const QByteArray &method, const QString &path) const {
        int n = 0;
        for (const auto &r : server.requests())
            if (r.method == method && r.path == path)
                ++n;
        return n;
    }
};

} // namespace

// Makes the optional role known to Qt's meta types for the column in rights_data. The macro
// specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(MaybeRole)

class TestAnnouncementsScreen : public QObject {
    Q_OBJECT

private slots:
    void split_data() {
        QTest::addColumn<QStringList>("cleared");
        QTest::addColumn<QStringList>("active");
        QTest::addColumn<QStringList>("past");
        QTest::newRow("nothing cleared") << QStringList{} << QStringList{"a", "b", "c"} << QStringList{};
        QTest::newRow("one cleared") << QStringList{"b"} << QStringList{"a", "c"} << QStringList{"b"};
        // The ids were cleared in the order c, a, b, yet "Past" shows a, b, c: the order comes
        // from the list of notices and not from the cleared set.
        QTest::newRow("all cleared, list order kept") << QStringList{"c", "a", "b"} << QStringList{}
                                                      << QStringList{"a", "b", "c"};
        // Three ids are cleared but only "a" is still listed, so the header must say "Past (1)"
        // and not "Past (3)".
        QTest::newRow("ids no longer listed do not count") << QStringList{"gone", "a", "old"} << QStringList{"b", "c"}
                                                           << QStringList{"a"};
    }
    void split() {
        QFETCH(QStringList, cleared);
        QFETCH(QStringList, active);
        QFETCH(QStringList, past);
        const QList<Announcement> list{announcement("a"), announcement("b"), announcement("c")};
        const AnnouncementSplit s = splitAnnouncements(list, cleared);
        QCOMPARE(idsOf(s.active), active);
        QCOMPARE(idsOf(s.past), past);
        QCOMPARE(pastHeaderText(int(s.past.size())), QStringLiteral("Past (%1)").arg(past.size()));
    }

    // One column serves both rights, because deleting and writing to the whole school are allowed
    // to the same roles. Should they ever part, the table needs a second column.
    void rights_data() {
        QTest::addColumn<MaybeRole>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("super_admin") << MaybeRole(KestrinRole::SuperAdmin) << true;
        QTest::newRow("admin") << MaybeRole(KestrinRole::Admin) << true;
        QTest::newRow("headmaster") << MaybeRole(KestrinRole::Headmaster) << false;
        QTest::newRow("teacher") << MaybeRole(KestrinRole::Teacher) << false;
        QTest::newRow("temp_teacher") << MaybeRole(KestrinRole::TempTeacher) << false;
        QTest::newRow("parent") << MaybeRole(KestrinRole::Parent) << false;
        // Someone without a role is refused, the same as a role without the right.
        QTest::newRow("no role") << MaybeRole() << false;
    }
    void rights() {
        QFETCH(MaybeRole, role);
        QFETCH(bool, allowed);
        QCOMPARE(mayDeleteAnnouncements(role), allowed);
        QCOMPARE(mayWriteSchoolWide(role), allowed);
    }

    void age_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("just now") << qint64(20) << "0m ago";
        // Units are cut off, not rounded: 3599 seconds are still 59 minutes, and one second more
        // is the first hour.
        QTest::newRow("59 minutes") << qint64(59 * 60 + 59) << "59m ago";
        QTest::newRow("60 minutes") << qint64(60 * 60) << "1h ago";
        QTest::newRow("23h59") << qint64(24 * 3600 - 60) << "23h ago";
        // 601200 seconds are just under seven days, so six whole days are shown.
        QTest::newRow("6d23h") << qint64(7 * 86400 - 3600) << "6d ago";
        // From seven days on the age gives way to the date: 10 March less seven days is 3 March.
        QTest::newRow("7 days: the date") << qint64(7 * 86400) << "3 Mar";
    }
    void age() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        // The current time is handed in, so the results do not depend on the day the test runs.
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
        QCOMPARE(announcementAge(now.addSecs(-secondsAgo), now), text);
    }

    void morePhotos_data() {
        QTest::addColumn<int>("photos");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "";
        // The preview has room for four photos, so the text starts with the fifth: 5 - 4 gives
        // "+1". Up to four it is empty, not "+0".
        QTest::newRow("four") << 4 << "";
        QTest::newRow("five") << 5 << "+1";
        QTest::newRow("six") << 6 << "+2";
    }
    void morePhotos() {
        QFETCH(int, photos);
        QFETCH(QString, text);
        QCOMPARE(morePhotosText(photos), text);
    }

    // The preview's "+N" box shows beside photos; a preview that loaded
    // without any photo shows nothing, "+N" included.
    void previewMore_data() {
        QTest::addColumn<int>("keys");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("empty");
        // No URL has arrived yet, but while loading that does not count as empty, so the strip
        // stays and the "+2" is already there.
        QTest::newRow("six, loading") << 6 << false << 0 << "+2" << false;
        // The number comes from the keys and not from what loaded: six keys less the four
        // previewed are 2, even though only two photos can be shown.
        QTest::newRow("six, two of the first four failed") << 6 << true << 2 << "+2" << false;
        QTest::newRow("six, all failed") << 6 << true << 0 << "" << true;
        QTest::newRow("four, all failed") << 4 << true << 0 << "" << true;
        QTest::newRow("four, loaded") << 4 << true << 4 << "" << false;
    }
    void previewMore() {
        QFETCH(int, keys);
        QFETCH(bool, loaded);
        QFETCH(int, urls);
        QFETCH(QString, text);
        QFETCH(bool, empty);
        QCOMPARE(previewMoreText(keys, loaded, urls), text);
        QCOMPARE(photoStripEmpty(loaded, urls), empty);
    }

    void tileTexts() {
        Announcement a = announcement("a");
        QCOMPARE(audienceText(a), QStringLiteral("School-wide"));
        QCOMPARE(announcementStatusText(a), QStringLiteral("Scheduled"));
        // Without a sent time the detail shows when the notice was created; once sentAt is set
        // below, that time replaces it.
        QCOMPARE(announcementDetailTime(a), QStringLiteral("1 March 2026 · 08:00"));
        a.classId = QStringLiteral("c1");
        a.sentAt = QDateTime(QDate(2026, 3, 2), QTime(9, 30));
        QCOMPARE(audienceText(a), QStringLiteral("Class notice"));
        QCOMPARE(announcementStatusText(a), QStringLiteral("Sent"));
        QCOMPARE(announcementDetailTime(a), QStringLiteral("2 March 2026 · 09:30"));
    }

    // The demo notices, newest first; clearing moves one under "Past" and
    // back; the headmaster may not delete.
    void clearAndMoveBack() {
        ScreenFixture f(QStringLiteral("headmaster@demo.kestrin.test"));
        auto vm = makeViewModel<AnnouncementsViewModel>(*f.container);
        // The testers check the models at each change they signal, so a wrong insert or remove in
        // clear() or unclear() fails the test. They are declared after the view model and
        // therefore go before it.
        QAbstractItemModelTester active(vm->active(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester past(vm->past(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        KESTRIN_TRY_VERIFY(vm->state()->hasData());
        QCOMPARE(rowIds(vm->active()), (QStringList{kWater, kSports, kArt}));
        QCOMPARE(vm->pastCount(), 0);
        // Headmasters may create notices although the rights table refuses them the whole school:
        // the two questions are separate.
        QVERIFY(vm->canCreate());
        QVERIFY(!vm->canDelete());

        vm->clear(kWater);
        // The change is waited for here, and the lists are compared only once the count has moved.
        KESTRIN_TRY_COMPARE(vm->pastCount(), 1);
        QCOMPARE(rowIds(vm->active()), (QStringList{kSports, kArt}));
        QCOMPARE(rowIds(vm->past()), QStringList{kWater});
        QCOMPARE(vm->pastHeader(), QStringLiteral("Past (1)"));

        vm->unclear(kWater);
        KESTRIN_TRY_COMPARE(vm->pastCount(), 0);
        // The notice returns to its old place at the front and is not added at the end.
        QCOMPARE(rowIds(vm->active()), (QStringList{kWater, kSports, kArt}));

        f.server.clearRequests();
        // Called although canDelete() is false, to show that the view model itself refuses and
        // does not rely on a hidden button.
        vm->remove(kSports);
        // A request that must not happen cannot be waited for, so the test gives it a fixed time
        // to show up before counting.
        QTest::qWait(300);
        QCOMPARE(f.requests("DELETE", "/rest/v1/announcements"), 0);
        QCOMPARE(vm->activeCount(), 3);

        const QVariantMap detail = vm->detail(kArt);
        QCOMPARE(detail.value("audience").toString(), QStringLiteral("Class notice"));
        QCOMPARE(detail.value("photoKeys").toStringList().size(), 1);
        // An unknown id answers an empty map, which a caller can test for.
        QVERIFY(vm->detail(QStringLiteral("nope")).isEmpty());
    }

    void ownerDeletes() {
        ScreenFixture f(QStringLiteral("owner@demo.kestrin.test"));
        auto vm = makeViewModel<AnnouncementsViewModel>(*f.container);
        KESTRIN_TRY_VERIFY(vm->state()->hasData());
        QVERIFY(vm->canDelete());
        vm->remove(kSports);
        // Waits for the list and then queries the store once, without waiting again: the row has
        // to be gone from the server by the time the list drops it.
        KESTRIN_TRY_COMPARE(rowIds(vm->active()), (QStringList{kWater, kArt}));
        QCOMPARE(f.server.store().query("SELECT count(*) AS n FROM announcements WHERE id = ?", {kSports})
                     .first()["n"].get<qint64>(),
                 0);
    }

    void withoutARoleNothingToCreate() {
        ScreenFixture f(QStringLiteral("waiting@demo.kestrin.test"));
        auto vm = makeViewModel<AnnouncementsViewModel>(*f.container);
        // An empty list is still data: the state must settle rather than stay loading or turn into
        // an error.
        KESTRIN_TRY_VERIFY(vm->state()->hasData());
        QVERIFY(!vm->canCreate());
        QVERIFY(!vm->canDelete());
        QCOMPARE(vm->totalCount(), 0);
    }

    // Keys are looked up in order; one without a stored photo is left out.
    void photoUrlsSkipAKeyThatFails() {
        ScreenFixture f(QStringLiteral("headmaster@demo.kestrin.test"));
        const QString first = QStringLiteral("5c4f2a10-0000-4000-8000-0000000006a1");  // the garden
        const QString second = QStringLiteral("5c4f2a10-0000-4000-8000-0000000006a2"); // the sandpit
        auto urls = std::make_unique<AnnouncementPhotoUrls>();
        // The failing key stands between two good ones, so the result shows both that it is
        // skipped and that the order of the others is kept.
        urls->setPhotoKeys({first, QStringLiteral("5c4f2a10-0000-4000-8000-00000000dead"), second});
        urls->attachTo(*f.container);
        // Loading counts as finished although one key failed. Three keys then give two URLs, with
        // no blank entry left in the middle.
        KESTRIN_TRY_VERIFY(urls->loaded());
        QCOMPARE(urls->urls().size(), 2);
        QVERIFY(urls->urls()[0].contains("garden"));
        QVERIFY(urls->urls()[1].contains("sandpit"));
    }
};

QTEST_MAIN(TestAnnouncementsScreen)
#include "tst_announcements_screen.moc"
