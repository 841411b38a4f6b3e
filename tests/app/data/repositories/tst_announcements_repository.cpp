#include "data_fixture.h"

#include "data/repositories/announcements_repository.h"

#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;

namespace {
const QString kSchoolScope = QStringLiteral("school:") + DataFixture::kSchool;
} // namespace

class TestAnnouncementsRepository : public QObject {
    Q_OBJECT

private slots:
    void announcementsOnlineOfflineAndLimit() {
        DataFixture f;
        // 55 rows outnumber the limit of 50. The days run from 01 to 28 and start again, so i = 28
        // has the same time as i = 0, and the order check below has to allow equal times.
        for (int i = 0; i < 55; ++i)
            f.server.store().exec(
                "INSERT INTO announcements (school_id, title, body, created_by, created_at) VALUES (?, ?, 'b', ?, ?)",
                {f.kSchool, QStringLiteral("Old %1").arg(i), f.kHeadmaster,
                 QStringLiteral("2020-01-%1T08:00:00+00:00").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))});
        AnnouncementsRepository repo(*f.client, f.cache);
        const auto list = run(repo.getAnnouncements(f.kSchool));
        QCOMPARE(list.size(), 50);
        QCOMPARE(list.first().title, QStringLiteral("Water outage on Friday")); // newest first
        QVERIFY(list.first().isUrgent);
        QVERIFY(!list.first().createdByName); // not selected
        for (int i = 1; i < list.size(); ++i)
            QVERIFY(list[i - 1].createdAt >= list[i].createdAt);
        const auto art = std::find_if(list.begin(), list.end(), [](const Announcement &a) { return a.classId; });
        QVERIFY(art != list.end());
        QVERIFY(art->hasPhotos());
        QCOMPARE(paramsText(f.requestsTo("announcements").first()),
                 QStringLiteral("select=id,school_id,class_id,title,body,is_urgent,scheduled_at,sent_at,created_by,"
                                "created_at,photo_keys&school_id=eq.%1&order=created_at.desc.nullslast&limit=50")
                     .arg(f.kSchool));
        // The online read must have stored its 50 entries under the school's scope, or the offline
        // read below would have nothing to give.
        QCOMPARE(run(f.cache->list("announcements", kSchoolScope)).size(), size_t(50));

        f.server.setUnreachable(true);
        LogCapture log;
        QCOMPARE(run(repo.getAnnouncements(f.kSchool)).size(), 50);
        // Both reads give 50 entries, so this log line is what tells the cached answer from a
        // fresh one.
        QCOMPARE(log.startingWith("[Announcements] offline → cache: ").size(), 1);
    }


    void createAndDeleteAnnouncement() {
        // This is local time, so the +02:00 expected below needs a local zone two hours ahead of
        // UTC on that date.
        const QDateTime now(QDate(2025, 3, 4), QTime(8, 9, 10, 11));
        DataFixture f(DemoUser::Owner); // school-wide announcements are for super_admin and admin
        AnnouncementsRepository repo(*f.client, f.cache, [now] { return now; });
        NewAnnouncement n{f.kSchool, std::nullopt, "Hats", "Bring hats", true, f.kOwner, QStringList{}};
        const Announcement a = run(repo.createAnnouncement(n));
        // Compared as text, so key order counts too. With an empty photo list the body has no
        // photo_keys at all.
        QCOMPARE(QString::fromUtf8(f.requestsTo("announcements", "POST").last().body),
                 QStringLiteral(R"({"school_id":"%1","class_id":null,"title":"Hats","body":"Bring hats",)"
                                R"("is_urgent":true,"scheduled_at":null,"created_by":"%2",)"
                                R"("sent_at":"2025-03-04T08:09:10.011+02:00"})")
                     .arg(f.kSchool, f.kOwner));
        QVERIFY(!a.hasPhotos());
        // The time carries its offset: the backend keeps the same instant.
        QCOMPARE(a.sentAt, std::optional<QDateTime>(now));

        // The keys are ids of the school's photos.
        const QStringList keys{QStringLiteral("5c4f2a10-0000-4000-8000-0000000006a1"),
                               QStringLiteral("5c4f2a10-0000-4000-8000-0000000006a2")};
        n.photoKeys = keys;
        const Announcement withPhotos = run(repo.createAnnouncement(n));
        QCOMPARE(withPhotos.photoKeys, keys);
        QVERIFY(f.requestsTo("announcements", "POST").last().body.endsWith(
            QStringLiteral(R"("photo_keys":["%1","%2"]})").arg(keys[0], keys[1]).toUtf8()));

        run(repo.deleteAnnouncement(a.id));
        // Asks the backend's table directly, not the repository or its cache.
        QCOMPARE(f.count("SELECT count(*) AS n FROM announcements WHERE id = ?", {a.id}), 0);
        f.server.setUnreachable(true);
        // Unlike a read, a delete has no offline fallback. This announcement still exists, so the
        // failure comes from the lost connection.
        QVERIFY_THROWS_EXCEPTION(BackendException, run(repo.deleteAnnouncement(withPhotos.id)));
    }
};

QTEST_GUILESS_MAIN(TestAnnouncementsRepository)
#include "tst_announcements_repository.moc"
