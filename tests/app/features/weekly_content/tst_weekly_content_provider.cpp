// The week on show of a class's planner against the stand-in with the demo
// school: it opens on this week's demo record, steps week by week, saves
// under the week on show, and never shows one week's record under another,
// however the answers of quick steps arrive.
#include "../auth/auth_fixture.h"

#include "features/weekly_content/weekly_content_forms.h"
#include "features/weekly_content/weekly_content_providers.h"
#include "test_waits.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using ::testing::AuthFixture;
using ::testing::await;

namespace {

const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");

using State = AsyncValue<std::optional<WeeklyContent>>;

// The planner of the Butterflies, signed in as the class teacher.
struct Planner {
    AuthFixture f;
    Subscription watching;
    std::vector<State> seen;

    Planner() {
        f.signIn(::testing::kTeacher);
        watching = f.container->listen(weeklyContentNotifierProvider(kButterflies),
                                       [this](const State *, const State &next) { seen.push_back(next); });
    }
    WeeklyContentNotifier &notifier() { return f.container->notifier(weeklyContentNotifierProvider(kButterflies)); }
    State state() { return f.container->read(weeklyContentNotifierProvider(kButterflies)); }
    std::optional<WeeklyContent> settled() {
        // Still loading after that, there is no value to compare.
        static_cast<void>(QTest::qWaitFor([this] { return !state().isLoading(); }, kestrin::test::kPatienceMs));
        return state().value();
    }
};

standin::Fault delayed(int ms) {
    standin::Fault fault;
    fault.delayMs = ms;
    fault.times = 1;
    return fault;
}

} // namespace

class TestWeeklyContentProvider : public QObject {
    Q_OBJECT

private slots:
    void opensOnThisWeeksRecord() {
        Planner p;
        const QDate monday = weekStartOf(QDate::currentDate());
        const auto record = p.settled();
        QCOMPARE(p.notifier().weekOnShow(), monday);
        QVERIFY(record);
        QCOMPARE(record->weekStart, monday);
        QCOMPARE(record->theme, std::optional<QString>("Under the sea"));
    }

    // Next week has no record; stepping shows loading without the old record.
    void stepsWeekByWeek() {
        Planner p;
        QVERIFY(p.settled());
        const QDate monday = weekStartOf(QDate::currentDate());
        p.notifier().loadWeek(QDate::currentDate().addDays(7));
        QVERIFY(p.state().isLoading());
        QVERIFY(!p.state().hasValue());
        QCOMPARE(p.settled(), std::nullopt);
        QCOMPARE(p.notifier().weekOnShow(), monday.addDays(7));
        p.notifier().loadWeek(QDate::currentDate());
        QCOMPARE(p.settled()->weekStart, monday);
    }

    // The answer for a week stepped past arrives after the answer for the
    // week on show: it is dropped, in either direction.
    void outOfOrderAnswersAreDropped_data() {
        QTest::addColumn<int>("slowStep"); // the step whose answer is slow: 0 is this week, 1 next week
        QTest::newRow("this week's answer late") << 0;
        QTest::newRow("next week's answer late") << 1;
    }
    void outOfOrderAnswersAreDropped() {
        QFETCH(int, slowStep);
        Planner p;
        const QDate monday = weekStartOf(QDate::currentDate());
        QVERIFY(p.settled());
        const QList<QDate> weeks{monday, monday.addDays(7)};

        // Slow first, then quickly on to the other week.
        p.f.server.injectFault("GET", QStringLiteral("/rest/v1/weekly_content"), delayed(700));
        p.notifier().loadWeek(weeks[slowStep]);
        QTest::qWait(50);
        const QDate last = weeks[1 - slowStep];
        const size_t from = p.seen.size();
        p.notifier().loadWeek(last);
        const auto shown = p.settled();
        QCOMPARE(p.notifier().weekOnShow(), last);
        QTest::qWait(1000); // the slow answer has come and gone
        QCOMPARE(p.state().value(), shown);
        QCOMPARE(shown.has_value(), last == monday); // only this week has a record
        // From the last step on, nothing but the last week's record (or none) showed.
        for (size_t i = from; i < p.seen.size(); ++i)
            if (const auto *held = p.seen[i].valueOrNull(); held && *held)
                QCOMPARE((*held)->weekStart, last);
        QCOMPARE(p.f.requests(QStringLiteral("/rest/v1/weekly_content")).size(), 3);
    }

    // A teacher steps to next week, adds three themes and a child of the
    // week, saves, steps away and back and sees them.
    void savesUnderTheWeekOnShow() {
        Planner p;
        QVERIFY(p.settled());
        const QDate next = weekStartOf(QDate::currentDate()).addDays(7);
        p.notifier().loadWeek(next);
        QCOMPARE(p.settled(), std::nullopt);

        weekly::Draft d;
        d.theme = QStringLiteral("Farm animals");
        QStringList songs;
        for (const char *song : {"Old MacDonald", "Baa Baa Black Sheep"})
            songs = *weekly::addedTo(songs, QString::fromLatin1(song));
        d.songs = weekly::withPending(songs, QStringLiteral("Five little ducks")); // typed, not added
        d.childOfTheWeekId = kAmahle;
        const MaybeUser user = await(p.f.container->future(currentUserProvider));
        auto content = weekly::contentToSave(d, kButterflies, p.notifier().weekOnShow(), p.state().value(), user);
        QVERIFY(content);
        auto save = p.notifier().save(*content);
        const WeeklyContent stored = await(std::move(save));
        QCOMPARE(stored.weekStart, next);
        QCOMPARE(p.state().value(), std::optional(stored));
        QCOMPARE(stored.songs.size(), 3);
        QCOMPARE(stored.createdBy, user->authUser.id());

        p.notifier().loadWeek(next.addDays(7));
        QCOMPARE(p.settled(), std::nullopt);
        p.notifier().loadWeek(next);
        const auto back = p.settled();
        QVERIFY(back);
        QCOMPARE(back->theme, std::optional<QString>("Farm animals"));
        QCOMPARE(back->songs, (QStringList{"Old MacDonald", "Baa Baa Black Sheep", "Five little ducks"}));
        QCOMPARE(back->childOfTheWeekId, std::optional<QString>(kAmahle));
    }

    // A save made from another week's record still lands under the week on
    // show; one that finishes after the planner moved on does not replace
    // the week now on show.
    void aSaveNeverCrossesWeeks() {
        Planner p;
        const auto thisWeek = p.settled();
        QVERIFY(thisWeek);
        const QDate next = thisWeek->weekStart.addDays(7);
        p.notifier().loadWeek(next);
        QCOMPARE(p.settled(), std::nullopt);

        WeeklyContent stale = *thisWeek; // a record of another week, as a late answer would have left it
        stale.id.clear();
        stale.theme = QStringLiteral("Space");
        auto save = p.notifier().save(stale);
        const WeeklyContent stored = await(std::move(save));
        QCOMPARE(stored.weekStart, next);
        const auto rows = p.f.server.store().query(
            "SELECT week_start, theme FROM weekly_content WHERE class_id = ? ORDER BY week_start", {kButterflies});
        QCOMPARE(rows.size(), qsizetype(2));
        QCOMPARE(QString::fromStdString(rows[0]["theme"].get<std::string>()), QStringLiteral("Under the sea"));
        QCOMPARE(QString::fromStdString(rows[1]["theme"].get<std::string>()), QStringLiteral("Space"));

        // A slow save, and the planner steps back meanwhile.
        p.f.server.injectFault("POST", QStringLiteral("/rest/v1/weekly_content"), delayed(500));
        WeeklyContent later = stored;
        later.theme = QStringLiteral("Planets");
        auto slow = p.notifier().save(later);
        p.notifier().loadWeek(thisWeek->weekStart);
        const WeeklyContent landed = await(std::move(slow));
        QCOMPARE(landed.weekStart, next);
        const auto shown = p.settled();
        QVERIFY(shown);
        QCOMPARE(shown->weekStart, thisWeek->weekStart);
        QCOMPARE(shown->theme, std::optional<QString>("Under the sea"));
    }

    // A refused save reaches the caller and changes nothing shown.
    void aFailedSaveChangesNothing() {
        Planner p;
        const auto record = p.settled();
        QVERIFY(record);
        standin::Fault refused;
        refused.status = 500;
        refused.body = R"({"message":"boom"})";
        refused.times = 1;
        p.f.server.injectFault("POST", QStringLiteral("/rest/v1/weekly_content"), refused);
        WeeklyContent changed = *record;
        changed.theme = QStringLiteral("Changed");
        auto save = p.notifier().save(changed);
        bool failed = false;
        try {
            await(std::move(save));
        } catch (const BackendException &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(p.state().value(), record);
    }
};

QTEST_MAIN(TestWeeklyContentProvider)
#include "tst_weekly_content_provider.moc"
