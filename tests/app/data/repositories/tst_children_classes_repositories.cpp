/*
 * Checks how the children and classes repositories read, write and fall back to the entity cache
 * when the server cannot be reached. Reads are compared with the query text they send and with the
 * rows they leave in the cache; writes are compared with their exact JSON body. An online read has
 * to come before an offline one, since it fills the cache that the offline one answers from. A
 * cached row belongs to one scope at a time, so a later read can take it out of an earlier list.
 * Writes go to the backend or fail: they are neither cached nor queued.
 */
#include "data_fixture.h"

#include "data/repositories/children_repository.h"
#include "data/repositories/classes_repository.h"

#include <QTest>

#include <algorithm>

using namespace kestrin;
using namespace kestrin::testing;

namespace {
// Keeps the order of the records, so a comparison with a literal list checks the sorting too. It
// works for any range whose elements have an id.
QStringList idsOf(const auto &records) {
    QStringList ids;
    for (const auto &r : records)
        ids << r.id;
    return ids;
}
// Takes the list by value, so the caller's list keeps its order. It is used where an offline
// answer should hold the same rows but its order is not checked.
QStringList sorted(QStringList l) {
    l.sort();
    return l;
}
const QString kSchoolScope = QStringLiteral("school:") + DataFixture::kSchool;
} // namespace

class TestChildrenClassesRepositories : public QObject {
    Q_OBJECT

private slots:
    void classListOnlineThenOffline() {
        DataFixture f;
        ClassesRepository repo(*f.client, f.cache);
        const auto classes = run(repo.getClassesForSchool(f.kSchool));
        QCOMPARE(idsOf(classes), (QStringList{f.kLions, f.kButterflies})); // Z to A
        // Counted in the server's store instead of written as a number, so changing the demo data
        // does not break the comparison with childCount.
        const int butterflies = f.count("SELECT count(*) AS n FROM children WHERE class_id = ?", {f.kButterflies});
        QVERIFY(butterflies >= 3);
        // Index 1 is Butterflies, because the names come from Z to A. The count comes with the
        // children(id) part of the select, without a second request.
        QCOMPARE(classes[1].childCount, butterflies);
        QCOMPARE(classes[1].color, std::optional<QString>("#F4A259"));

        const auto reqs = f.requestsTo("classes", "GET");
        QCOMPARE(reqs.size(), 1);
        QCOMPARE(paramsText(reqs[0]), QStringLiteral("select=*,children(id)&school_id=eq.%1&is_active=eq.true"
                                                     "&order=name.desc.nullslast")
                                          .arg(f.kSchool));
        QCOMPARE(run(f.cache->list("classes", kSchoolScope)).size(), size_t(2));

        f.server.setUnreachable(true);
        LogCapture log;
        const auto offline = run(repo.getClassesForSchool(f.kSchool));
        QCOMPARE(sorted(idsOf(offline)), sorted(idsOf(classes)));
        // Checked before the unread school is asked for below, so exactly one fallback has been
        // logged so far.
        QCOMPARE(log.startingWith("[Classes] getClassesForSchool offline → cache: ").size(), 1);
        // A school never read is not "no classes" offline: the backend's error.
        QVERIFY_THROWS_EXCEPTION(BackendException, run(repo.getClassesForSchool("5c4f2a10-0000-4000-8000-00000000ffff")));
    }

    void childrenListsCarryEmbedsAndOrder() {
        DataFixture f;
        ChildrenRepository repo(*f.client, f.cache);
        const auto school = run(repo.getChildrenForSchool(f.kSchool));
        QVERIFY(school.size() >= 5);
        // Equal first names may stand next to each other, hence >= and not >.
        for (int i = 1; i < school.size(); ++i)
            QVERIFY2(school[i - 1].firstName >= school[i].firstName, "first names from Z to A");
        auto liam = std::find_if(school.begin(), school.end(), [](const Child &c) { return c.firstName == "Liam"; });
        QVERIFY(liam != school.end());
        // The class name arrives with the classes(name) part of the school read. The class read
        // further down leaves that part out, and its children have no class name.
        QCOMPARE(liam->className, std::optional<QString>("Butterflies"));
        QVERIFY(liam->hasAllergyAlert());
        QCOMPARE(liam->allergies.first().allergen, QStringLiteral("Peanuts"));
        auto naledi = std::find_if(school.begin(), school.end(), [](const Child &c) { return c.firstName == "Naledi"; });
        QCOMPARE(naledi->conditions.first().conditionName, QStringLiteral("Asthma"));
        QCOMPARE(paramsText(f.requestsTo("children").last()),
                 QStringLiteral("select=*,child_allergies(*),child_conditions(*),classes(name)&school_id=eq.%1"
                                "&is_active=eq.true&order=first_name.desc.nullslast")
                     .arg(f.kSchool));

        const auto cls = run(repo.getChildrenForClass(f.kButterflies));
        QVERIFY(!cls.isEmpty());
        // Each child must keep its class id even though the class name is missing, so a caller can
        // still tell which class it belongs to.
        for (const Child &c : cls) {
            QVERIFY(!c.className);
            QCOMPARE(c.classId, std::optional<QString>(f.kButterflies));
        }
        QVERIFY(std::any_of(cls.begin(), cls.end(), [](const Child &c) { return !c.conditions.isEmpty(); }));
        QCOMPARE(paramsText(f.requestsTo("children").last()),
                 QStringLiteral("select=*,child_allergies(*),child_conditions(*)&class_id=eq.%1"
                                "&is_active=eq.true&order=first_name.desc.nullslast")
                     .arg(f.kButterflies));
    }

    // Shows that the cache files a row under the scope of its latest read. The order of the three
    // reads is the point of the test: school, then class, then one child. With 5 children of whom
    // 3 are Butterflies, the school list keeps 5 - 3 = 2 offline and the class list keeps 3 - 1 =
    // 2.
    void cachedRowsMoveBetweenScopes() {
        DataFixture f;
        ChildrenRepository repo(*f.client, f.cache);
        const auto school = run(repo.getChildrenForSchool(f.kSchool));
        const auto butterflies = run(repo.getChildrenForClass(f.kButterflies));
        const QString moved = butterflies.first().id;
        const auto single = run(repo.getChild(moved));
        QCOMPARE(single.id, moved);
        QCOMPARE(paramsText(f.requestsTo("children").last()),
                 QStringLiteral("select=*,child_allergies(*),child_conditions(*)&id=eq.%1").arg(moved));

        f.server.setUnreachable(true);
        LogCapture log;
        const QStringList offlineSchool = idsOf(run(repo.getChildrenForSchool(f.kSchool)));
        const QStringList offlineClass = idsOf(run(repo.getChildrenForClass(f.kButterflies)));
        // The class read took its children out of the school list; the single read out of both.
        QCOMPARE(offlineSchool.size(), school.size() - butterflies.size());
        for (const Child &c : butterflies)
            QVERIFY(!offlineSchool.contains(c.id));
        QCOMPARE(offlineClass.size(), butterflies.size() - 1);
        QVERIFY(!offlineClass.contains(moved));
        // Reading by id does not depend on a scope, so the child missing from both lists is still
        // found.
        QCOMPARE(run(repo.getChild(moved)).id, moved);
        QCOMPARE(log.startingWith("[Children] getChildrenForSchool offline → cache: ").size(), 1);
        QCOMPARE(log.startingWith("[Children] getChildrenForClass offline → cache: ").size(), 1);
        QCOMPARE(log.startingWith("[Children] getChild offline → cache: ").size(), 1);
    }

    void singleReadsWithoutCacheFail() {
        DataFixture f;
        ChildrenRepository children(*f.client, f.cache);
        ClassesRepository classes(*f.client, f.cache);
        f.server.setUnreachable(true);
        LogCapture log;
        // Nothing was read before, so the cache has no row to answer with and the backend's error
        // comes through. A single read must not turn this into an empty record.
        QVERIFY_THROWS_EXCEPTION(BackendException, run(children.getChild("5c4f2a10-0000-4000-8000-0000000000d1")));
        QVERIFY_THROWS_EXCEPTION(BackendException, run(classes.getClass(f.kButterflies)));
        // The fallback is logged even though it finds no row.
        QCOMPARE(log.startingWith("[Classes] getClass offline → cache: ").size(), 1);

        f.server.setUnreachable(false);
        // One online read is enough to fill the cache: the same call works offline right after it.
        QCOMPARE(run(classes.getClass(f.kButterflies)).name, QStringLiteral("Butterflies"));
        f.server.setUnreachable(true);
        QCOMPARE(run(classes.getClass(f.kButterflies)).name, QStringLiteral("Butterflies"));
    }

    // A row that cannot be built is a fault, not "offline": the read fails
    // with it, nothing is answered from the cache and nothing is written there.
    void unbuildableRowFailsTheRead() {
        DataFixture f;
        const QString zara = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3");
        ChildrenRepository repo(*f.client, f.cache);
        // Fills the cache first. With an empty cache, a wrong fallback to cached rows could not be
        // told from a plain failure.
        QVERIFY(!run(repo.getChildrenForClass(f.kButterflies)).isEmpty());
        // Text that is no date makes one row of the answer impossible to build, and the whole read
        // has to fail with it.
        f.server.store().exec("UPDATE children SET date_of_birth = 'someday' WHERE id = ?", {zara});
        LogCapture log;
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, run(repo.getChildrenForClass(f.kButterflies)));
        QVERIFY(log.startingWith("[Children] getChildrenForClass offline → cache: ").isEmpty());
        // The cached row still has the date of the first read, so the failed read did not write
        // any part of Zara's row.
        QVERIFY((*run(f.cache->get("children", zara)))["date_of_birth"] == Json("2023-06-21"));
    }

    // A local store that cannot take the rows does not undo a good read.
    void failingWriteThroughStillAnswersTheRows() {
        DataFixture f;
        AppDatabase::Options o;
        o.filePath = f.dir.filePath("cache-only.sqlite");
        // A database of its own, so that closing it leaves the fixture's store open.
        auto cacheDb = std::make_shared<AppDatabase>(o);
        auto cache = std::make_shared<EntityCacheService>(cacheDb);
        // Closed before the repository is built, so the rows of the online read cannot be written
        // to it.
        run(cacheDb->close());
        ClassesRepository repo(*f.client, cache);
        QCOMPARE(idsOf(run(repo.getClassesForSchool(f.kSchool))), (QStringList{f.kLions, f.kButterflies}));
        // Offline the closed store is a fault of its own, not a cached answer.
        f.server.setUnreachable(true);
        QVERIFY_THROWS_EXCEPTION(std::exception, run(repo.getClassesForSchool(f.kSchool)));
    }

    void createChildSendsFixedRow() {
        // Ten minutes before midnight. A date taken from UTC would already be 7 May in a zone such
        // as UTC-5, while the enrolment date has to be the local day, 6 May.
        const QDateTime now(QDate(2025, 5, 6), QTime(23, 50));
        DataFixture f;
        // The third argument replaces the clock, which makes the enrolment date in the body
        // predictable.
        ChildrenRepository repo(*f.client, f.cache, [now] { return now; });
        NewChild n;
        n.schoolId = f.kSchool;
        n.classId = QString(f.kLions);
        n.firstName = "Sipho";
        n.lastName = "Ndlovu";
        n.dateOfBirth = QDate(2021, 8, 9);
        n.photoConsent = true;
        n.dietaryNotes = QString("Halaal");
        const Child c = run(repo.createChild(n));
        QVERIFY(!c.id.isEmpty());
        QCOMPARE(c.enrollmentDate, QDate(2025, 5, 6));
        QCOMPARE(c.dietaryNotes, std::optional<QString>("Halaal"));
        const auto post = f.requestsTo("children", "POST");
        QCOMPARE(post.size(), 1);
        // Compared as text, so the order of the keys counts as well. Fields left unset, here
        // gender and the medical notes, are sent as explicit nulls, and the row is marked active
        // although NewChild was not told so.
        QCOMPARE(QString::fromUtf8(post[0].body),
                 QStringLiteral(R"({"school_id":"%1","class_id":"%2","first_name":"Sipho","last_name":"Ndlovu",)"
                                R"("date_of_birth":"2021-08-09","gender":null,"photo_consent":true,)"
                                R"("enrollment_date":"2025-05-06","is_active":true,"medical_notes":null,)"
                                R"("dietary_notes":"Halaal"})")
                     .arg(f.kSchool, f.kLions));
        // The write asks for the allergies and conditions along with the new row, so the answer
        // builds a Child in the same way a read does.
        QCOMPARE(paramsText(post[0]), QStringLiteral("select=*,child_allergies(*),child_conditions(*)"));
        // A created child is not put in the cache; it gets there with the next read.
        QVERIFY(!run(f.cache->get("children", c.id)));
    }

    void updateChildWritesOnlyFixedKeys_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("body");
        QTest::newRow("names") << 0 << R"({"first_name":"Zoe","last_name":"Naidoo-Smith"})";
        // Here the fields are set but hold no value, which must be sent as null. That differs from
        // a field that was never set, whose key is missing from the body.
        QTest::newRow("clearing nullable columns") << 1 << R"({"gender":null,"class_id":null,"medical_notes":null})";
        QTest::newRow("everything") << 2
                                    << R"({"first_name":"Zoe","last_name":"N","date_of_birth":"2023-06-20","gender":"female",)"
                                       R"("class_id":"5c4f2a10-0000-4000-8000-0000000000c2","photo_consent":true,)"
                                       R"("medical_notes":"None","dietary_notes":"Vegetarian"})";
    }
    void updateChildWritesOnlyFixedKeys() {
        QFETCH(int, which);
        QFETCH(QString, body);
        ChildChanges ch;
        if (which == 0) {
            ch.firstName = "Zoe";
            ch.lastName = "Naidoo-Smith";
        } else if (which == 1) {
            // Two layers of optional: assigning an empty inner optional sets the outer one.
            // Assigning std::nullopt instead would leave the outer one empty, and the column would
            // not be touched.
            ch.gender = std::optional<QString>();
            ch.classId = std::optional<QString>();
            ch.medicalNotes = std::optional<QString>();
        } else {
            // Filled by position, so the values must follow the order of the fields in
            // ChildChanges.
            ch = {"Zoe", "N", QDate(2023, 6, 20), std::optional<QString>("female"),
                  std::optional<QString>(DataFixture::kLions), true, std::optional<QString>("None"),
                  std::optional<QString>("Vegetarian")};
        }
        // Checks the map on its own first, then the same text again as the body of the PATCH
        // request. A failure here points at the map, one below at the repository.
        QCOMPARE(QString::fromStdString(ch.toMap().dump()), body);

        DataFixture f;
        ChildrenRepository repo(*f.client, f.cache);
        const Child c = run(repo.updateChild("5c4f2a10-0000-4000-8000-0000000000d3", ch));
        QCOMPARE(c.id, QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3"));
        const auto patch = f.requestsTo("children", "PATCH");
        QCOMPARE(patch.size(), 1);
        QCOMPARE(QString::fromUtf8(patch[0].body), body);
        QCOMPARE(paramsText(patch[0]), QStringLiteral("select=*,child_allergies(*),child_conditions(*)"
                                                      "&id=eq.5c4f2a10-0000-4000-8000-0000000000d3"));
    }

    void classWrites() {
        DataFixture f;
        ClassesRepository repo(*f.client, f.cache);
        // The values stand for school, name, colour, age group and capacity, in that order. The
        // missing age group becomes null in the body.
        const SchoolClass created = run(repo.createClass({f.kSchool, "Tadpoles", QString("#123456"), std::nullopt, 10}));
        QCOMPARE(created.childCount, 0);
        QCOMPARE(created.capacity, std::optional<qint64>(10));
        QCOMPARE(QString::fromUtf8(f.requestsTo("classes", "POST").first().body),
                 QStringLiteral(R"({"school_id":"%1","name":"Tadpoles","color":"#123456","age_group":null,)"
                                R"("capacity":10,"is_active":true})")
                     .arg(f.kSchool));

        ClassChanges ch;
        ch.name = "Frogs";
        // An empty inner optional clears the column, so the body holds "capacity":null; the colour
        // was not set and does not appear.
        ch.capacity = std::optional<qint64>();
        const SchoolClass updated = run(repo.updateClass(created.id, ch));
        QCOMPARE(updated.name, QStringLiteral("Frogs"));
        QVERIFY(!updated.capacity);
        QCOMPARE(QString::fromUtf8(f.requestsTo("classes", "PATCH").first().body),
                 QStringLiteral(R"({"name":"Frogs","capacity":null})"));

        // A write the backend refuses reaches the caller; nothing is cached.
        QVERIFY_THROWS_EXCEPTION(BackendException, run(repo.updateClass("5c4f2a10-0000-4000-8000-00000000ffff", ch)));
        f.server.setUnreachable(true);
        // A new class is not queued while offline: the caller gets the error and has to try again.
        QVERIFY_THROWS_EXCEPTION(BackendException, run(repo.createClass({f.kSchool, "Offline", {}, {}, {}})));
        // Covers the successful create and update above as well: neither of them left a class in
        // the cache.
        QVERIFY(run(f.cache->list("classes")).empty());
    }
};

QTEST_GUILESS_MAIN(TestChildrenClassesRepositories)
#include "tst_children_classes_repositories.moc"
