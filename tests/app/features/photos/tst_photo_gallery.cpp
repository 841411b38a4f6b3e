// The photo gallery: photo rows as it reads them, day sections by the local
// day a photo was taken, their headings, the large view's time and who may
// delete; and the gallery against the stand-in: a headmaster's school, a
// teacher's class, the delete of the roles allowed to.
#include "photo_fixture.h"

#include "features/photos/photo_gallery.h"
#include "features/photos/photo_gallery_view_model.h"
#include "features/photos/photo_providers.h"
#include "support/clock.h"
#include "test_waits.h"
#include "time_zone_scope.h"

#include <QAbstractItemModelTester>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace kestrin;
using namespace kestrin::testing;

// Test columns carry their values by metatype. This is what lets the role column of
// deleteRights_data hold an optional, with the empty one standing for nobody signed in.
Q_DECLARE_METATYPE(std::optional<KestrinRole>)

namespace {

// The storage key follows from the id and the caption stays unset. takenAt is kept as the raw
// text, so a table can also pass an empty or unreadable time.
GalleryPhoto photo(const QString &id, const QString &takenAt, int tags = 0) {
    GalleryPhoto p;
    p.id = id;
    p.storageKey = "photos/" + id + ".jpg";
    p.takenAt = takenAt;
    p.tagCount = tags;
    return p;
}

// Flattens the sections to one string per day, such as "2026-03-02: b,a", so that a single
// comparison checks the order of the days and the order of the photos inside each.
QStringList layout(const QList<GallerySection> &sections) {
    QStringList out;
    for (const GallerySection &s : sections) {
        QStringList ids;
        for (const GalleryPhoto &p : s.photos)
            ids << p.id;
        out << s.day.toString(Qt::ISODate) + ": " + ids.join(',');
    }
    return out;
}

// A heading row gives its text, a photo row the last three characters of its id and its tag count:
// an id ending in 6a3 with two tags reads "6a3/2". Headings and photos share one list, so their
// interleaving is checked too.
QStringList rowsOf(const PhotoGalleryViewModel &vm) {
    QStringList out;
    for (const GalleryRow &r : vm.rowModel().records())
        out << (r.heading ? r.headingText : r.photoId.right(3) + "/" + QString::number(r.tagCount));
    return out;
}

} // namespace

// The tests up to deleteRights call plain functions and need no server. From headmastersSchool on,
// each test builds its own PhotoFixture and a view model on its container, then waits for the
// state to settle before it looks at rows.
class TestPhotoGallery : public QObject {
    Q_OBJECT

private slots:
    // Runs before the other tests, and when it fails they are not run. The expected days and times
    // below are written for Johannesburg, two hours ahead of UTC, so in another zone they would
    // fail for no fault of the gallery.
    void initTestCase() { QCOMPARE(qgetenv("TZ"), QByteArray("Africa/Johannesburg")); }

    void rowsRead() {
        const Json row = Json::parse(R"({"id":"p1","r2_key":"photos/s/p1.jpg","taken_at":"2026-03-02T08:00:00+00:00",
            "caption":null,"photo_child_tags":[{"child_id":"a"},{"child_id":"b"},{"child_id":"c"}]})");
        // The tag count is the length of photo_child_tags, here 3, and a null caption reads as an
        // empty one.
        QCOMPARE(galleryPhotoFromRow(row), (GalleryPhoto{"p1", "photos/s/p1.jpg", "2026-03-02T08:00:00+00:00", {}, 3}));
        // A field of the wrong type, a missing one and a null tag list each fall back to empty or
        // 0, and the id is still kept. Something that is no object at all, as in the last check,
        // gives a default photo.
        const Json bare = Json::parse(R"({"id":"p2","r2_key":7,"photo_child_tags":null})");
        QCOMPARE(galleryPhotoFromRow(bare), (GalleryPhoto{"p2", {}, {}, {}, 0}));
        QCOMPARE(galleryPhotoFromRow(Json::parse("[1]")), GalleryPhoto{});
    }

    void sections_data() {
        QTest::addColumn<QList<GalleryPhoto>>("photos");
        QTest::addColumn<QStringList>("expected");
        // Both moments fall on 2 March, so they share one section and come out in the order given.
        QTest::newRow("same day, newest first")
            << QList<GalleryPhoto>{photo("b", "2026-03-02T15:00:00+02:00"), photo("a", "2026-03-02T08:00:00+02:00")}
            << QStringList{"2026-03-02: b,a"};
        // 23:30 UTC on the 1st is 01:30 on the 2nd in Johannesburg.
        QTest::newRow("by the local day, not the backend's date")
            << QList<GalleryPhoto>{photo("late", "2026-03-01T23:30:00+00:00"), photo("early", "2026-03-01T21:00:00+00:00")}
            << QStringList{"2026-03-02: late", "2026-03-01: early"};
        // "mid" has no offset and is read as local time. The list is given as old, new, mid, so
        // the days have to be sorted and not just taken as they come.
        QTest::newRow("latest day first whatever the list order")
            << QList<GalleryPhoto>{photo("old", "2026-02-27T10:00:00+02:00"), photo("new", "2026-03-02T10:00:00+02:00"),
                                   photo("mid", "2026-02-28T10:00:00")}
            << QStringList{"2026-03-02: new", "2026-02-28: mid", "2026-02-27: old"};
        // Each of the three lacks something a row needs: a time, an id, a readable time. With no
        // photo left there is no section either, not even an empty one for 2 March.
        QTest::newRow("without taken_at or an id: left out")
            << QList<GalleryPhoto>{photo("x", ""), photo("", "2026-03-02T10:00:00+02:00"), photo("y", "not a date")}
            << QStringList{};
        // Midnight on 2 March stays on that day here whether it is taken as local or as UTC, which
        // would be 02:00 in Johannesburg.
        QTest::newRow("a bare date") << QList<GalleryPhoto>{photo("d", "2026-03-02")} << QStringList{"2026-03-02: d"};
    }
    void sections() {
        QFETCH(QList<GalleryPhoto>, photos);
        QFETCH(QStringList, expected);
        QCOMPARE(layout(gallerySections(photos)), expected);
    }

    void headings_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("heading");
        // Half past midnight, so yesterday ended only thirty minutes ago: the heading has to go by
        // calendar dates.
        const QDateTime now(QDate(2026, 3, 4), QTime(0, 30));
        QTest::newRow("today") << QDate(2026, 3, 4) << now << "TODAY";
        QTest::newRow("yesterday") << QDate(2026, 3, 3) << now << "YESTERDAY";
        QTest::newRow("two days ago") << QDate(2026, 3, 2) << now << "MONDAY, 2 MARCH";
        // The heading carries no year, even for a day in another one.
        QTest::newRow("a year before") << QDate(2025, 12, 25) << now << "THURSDAY, 25 DECEMBER";
        // A day after today has no word of its own and gets the weekday form.
        QTest::newRow("tomorrow") << QDate(2026, 3, 5) << now << "THURSDAY, 5 MARCH";
    }
    void headings() {
        QFETCH(QDate, day);
        QFETCH(QDateTime, now);
        QFETCH(QString, heading);
        QCOMPARE(galleryDayHeading(day, now), heading);
    }

    // In a zone with summer time: photos fall on the local day of their
    // moment, and "yesterday" is the local date 86 400 seconds before now,
    // which on the day after the clocks went forward is the day before
    // yesterday until one o'clock.
    void daysInASummerTimeZone() {
        // Set before the first conversion to local time. The tests after this one expect
        // Johannesburg again (takenAtText turns 07:05 UTC into 09:05), so the change must not
        // outlast this function.
        const test::TimeZoneScope inZone("Europe/Berlin");
        // 22:30 UTC is 00:30 on the 30th in summer time, 23:30 on the 28th in winter time.
        const QList<GallerySection> sections =
            gallerySections({photo("summer", "2026-03-29T22:30:00Z"), photo("winter", "2026-03-28T22:30:00Z")});
        QCOMPARE(layout(sections), QStringList({"2026-03-30: summer", "2026-03-28: winter"}));
        // 00:30 in summer time is 22:30 UTC on the 29th. 86 400 seconds earlier is 22:30 UTC on
        // the 28th, which in winter time is 23:30 on the 28th. So the 28th is "yesterday" and the
        // 29th, matching neither word, gets its weekday.
        const QDateTime now = QDateTime(QDate(2026, 3, 30), QTime(0, 30));
        QCOMPARE(galleryDayHeading(QDate(2026, 3, 30), now), QStringLiteral("TODAY"));
        QCOMPARE(galleryDayHeading(QDate(2026, 3, 28), now), QStringLiteral("YESTERDAY"));
        QCOMPARE(galleryDayHeading(QDate(2026, 3, 29), now), QStringLiteral("SUNDAY, 29 MARCH"));
        // By 09:00 the step back lands at 09:00 on the 29th, already in summer time, and the
        // heading is the expected one again.
        const QDateTime later = QDateTime(QDate(2026, 3, 30), QTime(9, 0));
        QCOMPARE(galleryDayHeading(QDate(2026, 3, 29), later), QStringLiteral("YESTERDAY"));
    }

    void takenAtText_data() {
        QTest::addColumn<QString>("takenAt");
        QTest::addColumn<QString>("text");
        QTest::newRow("utc in local time") << "2026-03-02T07:05:00+00:00" << "2 Mar, 09:05";
        QTest::newRow("local without an offset") << "2026-12-24T18:30:00" << "24 Dec, 18:30";
        // A missing time and an unreadable one both give an empty text, not an error.
        QTest::newRow("none") << "" << "";
        QTest::newRow("unreadable") << "yesterday" << "";
    }
    void takenAtText() {
        QFETCH(QString, takenAt);
        QFETCH(QString, text);
        QCOMPARE(galleryTakenAtText(takenAt), text);
    }

    void deleteRights_data() {
        QTest::addColumn<std::optional<KestrinRole>>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("super admin") << std::optional(KestrinRole::SuperAdmin) << true;
        QTest::newRow("admin") << std::optional(KestrinRole::Admin) << true;
        QTest::newRow("headmaster") << std::optional(KestrinRole::Headmaster) << true;
        QTest::newRow("teacher") << std::optional(KestrinRole::Teacher) << false;
        QTest::newRow("temp teacher") << std::optional(KestrinRole::TempTeacher) << false;
        QTest::newRow("parent") << std::optional(KestrinRole::Parent) << false;
        // Without a user there is no role to judge by, and the answer is no.
        QTest::newRow("no user") << std::optional<KestrinRole>() << false;
    }
    void deleteRights() {
        QFETCH(std::optional<KestrinRole>, role);
        QFETCH(bool, allowed);
        QCOMPARE(canDeletePhotos(role), allowed);
    }

    // The headmaster sees the school's photos by day, with their tag
    // counts, may delete, and a delete reloads the list without the photo.
    void headmastersSchool() {
        PhotoFixture f(DemoUser::Headmaster);
        auto vm = makeViewModel<PhotoGalleryViewModel>(*f.container);
        // Watches the model from before the photos arrive, so the inserts of the load and the
        // changes after the delete are checked for consistent signals; a breach fails the test.
        QAbstractItemModelTester tester(vm->rows());
        KESTRIN_TRY_VERIFY(vm->state()->hasData());
        KESTRIN_TRY_VERIFY(vm->canDelete());
        // Headings older than yesterday name a real weekday and date, so they are worked out from
        // today. Their wording is pinned down in headings.
        const QString older = galleryDayHeading(QDate::currentDate().addDays(-3), QDateTime::currentDateTime());
        const QString oldest = galleryDayHeading(QDate::currentDate().addDays(-8), QDateTime::currentDateTime());
        QCOMPARE(rowsOf(*vm), QStringList({"TODAY", "6a2/1", "6a3/2", "YESTERDAY", "6a1/2", older, "6a4/2", oldest,
                                           "6a5/0"}));
        QVERIFY(!vm->empty());

        // Forgets the requests of the load, so the count at the end covers this delete alone.
        f.server().clearRequests();
        vm->deletePhoto("5c4f2a10-0000-4000-8000-0000000006a3");
        KESTRIN_TRY_VERIFY(!rowsOf(*vm).contains("6a3/2"));
        QCOMPARE(f.data.count("SELECT count(*) FROM photos WHERE id = '5c4f2a10-0000-4000-8000-0000000006a3'"), 0);
        QCOMPARE(f.data.count("SELECT count(*) FROM photo_child_tags WHERE photo_id = '5c4f2a10-0000-4000-8000-0000000006a3'"), 0);
        // The photo had two tags, yet one DELETE removes both links; it is not one request per
        // tag.
        const auto deletes = f.data.requestsTo("photo_child_tags", "DELETE");
        QCOMPARE(deletes.size(), 1);
    }

    // A teacher sees the photos of their class's children only, and the delete is not theirs.
    void teachersClass() {
        PhotoFixture f(DemoUser::Teacher);
        auto vm = makeViewModel<PhotoGalleryViewModel>(*f.container);
        KESTRIN_TRY_VERIFY(vm->state()->hasData());
        // Two of the five photos the headmaster sees. A day left without photos for this teacher
        // has no heading.
        QCOMPARE(rowsOf(*vm), QStringList({"TODAY", "6a2/1", "YESTERDAY", "6a1/2"}));
        QVERIFY(!vm->canDelete());
        f.server().clearRequests();
        vm->deletePhoto("5c4f2a10-0000-4000-8000-0000000006a2");
        // A request that must not happen cannot be waited for, so a fixed pause gives a wrongly
        // sent one time to arrive.
        QTest::qWait(100);
        QVERIFY(f.data.requestsTo("photo_child_tags", "DELETE").isEmpty());
        // headmastersSchool has already deleted one of the five, so this count relies on each
        // fixture starting with the full set.
        QCOMPARE(f.data.count("SELECT count(*) FROM photos"), 5);
    }

    // A read that cannot reach the backend, or one it refused, is the
    // error in the user's words, never "no photos": nothing of the gallery
    // is kept on this machine.
    void failedReadIsNeverEmpty() {
        PhotoFixture f(DemoUser::Headmaster);
        standin::Fault fault;
        fault.status = 503;
        fault.body = "<html><body>Service unavailable</body></html>";
        fault.contentType = "text/html";
        // Injected before the view model is made, because making it starts the first load; no
        // refresh is called here.
        f.server().injectFault("GET", "/rest/v1/photos", fault);
        auto vm = makeViewModel<PhotoGalleryViewModel>(*f.container);
        KESTRIN_TRY_VERIFY(vm->state()->hasError());
        // The HTML body of the 503 must not reach the user, only this sentence.
        QCOMPARE(vm->state()->error(), QStringLiteral("The server could not finish this. Try again later."));
        QVERIFY(rowsOf(*vm).isEmpty());

        // A pull-down loads again.
        f.server().clearFaults();
        vm->refresh();
        // The photos have to be in before the next fault, or the last check could not show that a
        // failed refresh keeps them.
        KESTRIN_TRY_VERIFY(!vm->empty());

        fault.status = 500;
        fault.body = R"({"message":"down"})";
        // The fault object is used again, and the HTML type of the first one must not stay on a
        // JSON body.
        fault.contentType.clear();
        f.server().injectFault("GET", "/rest/v1/photos", fault);
        vm->refresh();
        KESTRIN_TRY_VERIFY(vm->state()->hasError());
        QCOMPARE(vm->state()->error(), QStringLiteral("The server could not finish this. Try again later."));
        QVERIFY(!vm->empty()); // the photos read before stay
    }

    // A failed delete keeps the photo and says why.
    void failedDelete() {
        PhotoFixture f(DemoUser::Headmaster);
        auto vm = makeViewModel<PhotoGalleryViewModel>(*f.container);
        KESTRIN_TRY_VERIFY(vm->state()->hasData() && vm->canDelete());
        standin::Fault fault;
        fault.status = 500;
        fault.body = R"({"message":"down"})";
        // Only the DELETE on photos is refused; reads still work, as does the DELETE on
        // photo_child_tags.
        f.server().injectFault("DELETE", "/rest/v1/photos", fault);
        // Connected before the delete starts, so the notice cannot slip by unseen.
        QSignalSpy notice(vm.get(), &PhotoGalleryViewModel::notice);
        vm->deletePhoto("5c4f2a10-0000-4000-8000-0000000006a1");
        KESTRIN_TRY_COMPARE(notice.size(), 1);
        QVERIFY(notice[0][0].toString().startsWith("Error: "));
        QVERIFY(rowsOf(*vm).contains("6a1/2"));
        // The flag has to fall after a failure as well, or the view would go on showing a delete
        // under way.
        QVERIFY(!vm->deleting());
    }
};

// The test class is declared in this source file, so the moc output included next is needed for
// its slots to be found and run.
QTEST_MAIN(TestPhotoGallery)
#include "tst_photo_gallery.moc"
