// Saving the school's operating days: the whole settings object goes back
// with only operating_days replaced, and the modules load again.
#include "../auth/auth_fixture.h"

#include "features/admin/operating_days.h"
#include "features/school/school_modules.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace ::testing;
using json = nlohmann::ordered_json;

class TestOperatingDays : public QObject {
    Q_OBJECT

private slots:
    void settingsKeepTheirOtherKeys_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<QString>("expected");
        // ordered_json compares keys in order, so operating_days must also keep its place between
        // modules and x. The set {6, 1, 3} has no order of its own; the result must be written as
        // [1,3,6].
        QTest::newRow("other keys kept, ascending") << R"({"modules":{"billing":true},"operating_days":[1,2,3,4,5],"x":1})"
                                                    << QList<int>{6, 1, 3} << R"({"modules":{"billing":true},"operating_days":[1,3,6],"x":1})";
        QTest::newRow("no settings yet") << "null" << QList<int>{2} << R"({"operating_days":[2]})";
        QTest::newRow("no day at all") << R"({"modules":{}})" << QList<int>{} << R"({"modules":{},"operating_days":[]})";
    }
    void settingsKeepTheirOtherKeys() {
        QFETCH(QString, settings);
        QFETCH(QList<int>, days);
        QFETCH(QString, expected);
        const json out = settingsWithOperatingDays(json::parse(settings.toStdString()), QSet<int>(days.begin(), days.end()));
        QCOMPARE(out, json::parse(expected.toStdString()));
    }

    void toggling() {
        QCOMPARE(toggledOperatingDay({1, 2, 3, 4, 5}, 6), (QSet<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(toggledOperatingDay({1, 2, 3, 4, 5}, 3), (QSet<int>{1, 2, 4, 5}));
        // 9 is no weekday number, so the set comes back unchanged instead of gaining it.
        QCOMPARE(toggledOperatingDay({1}, 9), (QSet<int>{1}));
    }

    void savingWritesTheRowAndReloadsTheModules() {
        AuthFixture f;
        f.signIn(kHeadmaster);
        // The subscription keeps the provider watched through the save, so the poll below sees its
        // reload.
        Subscription keep = f.container->listen(schoolModulesProvider, [](const auto *, const auto &) {});
        QCOMPARE(await(f.container->future(schoolModulesProvider)).operatingDays, (QSet<int>{1, 2, 3, 4, 5}));
        const json settings = json::parse(f.server.store().query("SELECT settings FROM schools")[0]["settings"].dump());
        f.server.clearRequests();
        await(saveOperatingDays(f.container.get(), StandinServer::kDemoSchoolId, settings, {1, 2, 3, 4, 5, 6}));
        const auto patches = f.requests("/rest/v1/schools");
        QCOMPARE(patches.size(), 1);
        QCOMPARE(patches[0].method, QByteArray("PATCH"));
        QCOMPARE(QUrl::fromPercentEncoding(patches[0].query.toUtf8()),
                 QStringLiteral("select=id&id=eq.") + StandinServer::kDemoSchoolId);
        const json body = json::parse(patches[0].body.toStdString());
        QCOMPARE(body["settings"]["modules"], settings["modules"]);
        QCOMPARE(body["settings"]["operating_days"], json::parse("[1,2,3,4,5,6]"));
        // An old value can still be readable during a reload, hence the isLoading() check; day 6
        // tells the new set from the first {1, 2, 3, 4, 5}.
        QVERIFY(waitUntil([&] {
            const auto m = f.container->read(schoolModulesProvider);
            return m.hasValue() && !m.isLoading() && m.value().operatingDays.contains(6);
        }));

        // A failed update reaches the caller.
        f.server.setUnreachable(true);
        QVERIFY_THROWS_EXCEPTION(std::exception, await(saveOperatingDays(f.container.get(), StandinServer::kDemoSchoolId, settings, {1})));
    }
};

QTEST_GUILESS_MAIN(TestOperatingDays)
#include "tst_operating_days.moc"
