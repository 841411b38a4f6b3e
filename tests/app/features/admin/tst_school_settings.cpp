// School settings against the stand-in, signed in as the demo headmaster:
// the school row (online, cached, offline), the details sheet's save, and
// the operating-day toggles, which start from the stored settings, keep every
// other key, wait for each other's writes and reach the school's modules.
#include "../auth/auth_fixture.h"

#include "features/admin/school_settings_view_model.h"
#include "features/auth/auth_providers.h"
#include "features/school/school_modules.h"

#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace ::testing;
using json = nlohmann::ordered_json;
using kestrin::standin::Fault;

namespace {

const QString kSchool = QString::fromLatin1(StandinServer::kDemoSchoolId);

// A test builds one Admin and works through its fixture, which holds the server and the container.
// The settings go into the store before the sign-in, so whatever the app reads afterwards already
// sees them.
struct Admin {
    AuthFixture f;
    explicit Admin(const QString &settings = {}) {
        // Null and empty differ here: null, the default, leaves the stored settings alone, empty
        // writes SQL NULL, and other text is stored as given. A test for a school without settings
        // therefore passes QString(""), which is not null.
        if (!settings.isNull())
            f.server.store().exec("UPDATE schools SET settings = ? WHERE id = ?",
                                  {settings.isEmpty() ? QVariant() : QVariant(settings), kSchool});
        await(f.container->notifier(authNotifierProvider).signInWithEmail(kHeadmaster, f.server.demoPassword()));
        // Drops the requests of the sign-in, so that later counts hold just what the test caused.
        f.server.clearRequests();
    }
    // Waits until the row is there and neither a load nor a refresh still runs, so a test starts
    // from settled data. On a timeout it warns and hands the model back anyway, leaving the
    // failure to the test's own checks.
    std::unique_ptr<SchoolSettingsViewModel> screen() {
        auto vm = makeViewModel<SchoolSettingsViewModel>(*f.container);
        if (!waitUntil([&] { return vm->hasRow() && !vm->state()->isLoading() && !vm->state()->isRefreshing(); }))
            qWarning("the school row did not load");
        return vm;
    }
    // Reads the column straight from the store, past the view model, to show what was really
    // written. The value may come as text or as JSON already parsed. Either way the result is an
    // ordered json, so comparing dumps compares the order of the keys too.
    json storedSettings() {
        const auto rows = f.server.store().query("SELECT settings FROM schools WHERE id = ?", {kSchool});
        const json &s = rows[0]["settings"];
        return s.is_string() ? json::parse(s.get<std::string>()) : s;
    }
    QList<kestrin::standin::RecordedRequest> patches() const {
        QList<kestrin::standin::RecordedRequest> out;
        for (const auto &r : f.requests(QStringLiteral("/rest/v1/schools")))
            if (r.method == "PATCH")
                out << r;
        return out;
    }
};

// Sorts a copy, so the order in which the model holds its days does not matter. A list compared
// with the result has to be ascending.
QList<int> shown(const SchoolSettingsViewModel &vm) {
    QList<int> out(vm.shownDays().begin(), vm.shownDays().end());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// The slots that need a server build their own Admin, drive the view models directly and then look
// at what the model shows, which requests went out and what the store holds. Qt Test runs a slot
// once for each row of the _data slot with the same name.
class TestSchoolSettings : public QObject {
    Q_OBJECT

private slots:
    void showsTheSchoolAndFallsBackOnTheCache() {
        Admin a;
        auto vm = a.screen();
        QVERIFY(vm->hasRow());
        QCOMPARE(vm->name(), QStringLiteral("Sunbird Preschool"));
        QCOMPARE(vm->details()->rowCount(), 4);
        QCOMPARE(shown(*vm), (QList<int>{1, 2, 3, 4, 5}));
        // The filter arrives percent-encoded, so it is decoded first. contains() on a list wants a
        // whole element: one query has to equal the expected text exactly, and a longer one that
        // merely includes it would fail.
        QStringList queries;
        for (const auto &r : a.f.requests(QStringLiteral("/rest/v1/schools")))
            queries << QUrl::fromPercentEncoding(r.query.toUtf8());
        QVERIFY2(queries.contains("select=*&id=eq." + kSchool), qPrintable(queries.join(' ')));

        // The server goes away after the first load, since that load is what gives the cache a row
        // to fall back on.
        a.f.server.setUnreachable(true);
        vm->refresh();
        QVERIFY(waitUntil([&] { return vm->state()->isFromCache(); }));
        QCOMPARE(vm->name(), QStringLiteral("Sunbird Preschool"));
    }

    void detailLines_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("all") << R"({"name":"A","address":"1 Road","phone":"021","email":"a@b"})"
                             << QStringList{"name", "address", "phone", "email"};
        // An empty string and a null drop their line, and so does a missing key such as the e-mail
        // here. The name keeps its line even for an empty object.
        QTest::newRow("empty and null left out") << R"({"name":"A","address":"","phone":null})" << QStringList{"name"};
        QTest::newRow("name always") << R"({})" << QStringList{"name"};
    }
    void detailLines() {
        QFETCH(QString, row);
        QFETCH(QStringList, keys);
        QStringList got;
        for (const SchoolDetailLine &l : schoolDetailLines(json::parse(row.toStdString())))
            got << l.key;
        QCOMPARE(got, keys);
    }

    void savesTheDetails_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected"); // empty: refused
        // The phone and the null e-mail expected here come from the fixed arguments in
        // savesTheDetails, where " " trims to nothing. The two places have to change together.
        QTest::newRow("trimmed, blanks are null")
            << "  Sunbird Academy " << "   " << R"({"name":"Sunbird Academy","address":null,"phone":"021 685 4410","email":null})";
        QTest::newRow("only blanks refused") << "   " << "x" << "";
    }
    void savesTheDetails() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, expected);
        Admin a;
        // Stays open beside the sheet's model, to show at the end that a save made there reaches a
        // screen that was already loaded.
        auto screen = a.screen();
        EditSchoolViewModel vm;
        vm.setFields(kSchool, name, address, QStringLiteral("021 685 4410"), QStringLiteral(" "));
        vm.attachTo(*a.f.container);
        QSignalSpy saved(&vm, &EditSchoolViewModel::saved);
        await(vm.saveNow());
        if (expected.isEmpty()) {
            QCOMPARE(vm.nameError(), QStringLiteral("Required"));
            QCOMPARE(saved.size(), 0);
            QVERIFY(a.patches().isEmpty());
            return;
        }
        QCOMPARE(vm.nameError(), QString());
        QCOMPARE(saved.size(), 1);
        QCOMPARE(a.patches().size(), 1);
        // Parsing and dumping both sides removes differences in spacing but still compares the
        // order of the keys.
        QCOMPARE(json::parse(a.patches()[0].body.toStdString()).dump(), json::parse(expected.toStdString()).dump());
        QVERIFY(waitUntil([&] { return screen->name() == QStringLiteral("Sunbird Academy"); }));
    }

    void aFailedSaveIsReported() {
        Admin a;
        EditSchoolViewModel vm;
        vm.setFields(kSchool, QStringLiteral("Sunbird"), {}, {}, {});
        vm.attachTo(*a.f.container);
        // Set after the sign-in, which needs the server, and before the save.
        a.f.server.setUnreachable(true);
        QSignalSpy saved(&vm, &EditSchoolViewModel::saved);
        QSignalSpy messages(&vm, &ViewModel::message);
        await(vm.saveNow());
        QCOMPARE(saved.size(), 0);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0][0].toString().startsWith(QStringLiteral("Error: ")));
        QVERIFY(!vm.busy());
    }

    void toggledDaysKeepTheOtherKeys_data() {
        QTest::addColumn<QString>("settings");   // as stored; "" for none
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Saturday on, modules kept")
            << R"({"modules":{"billing":true,"photos":false},"operating_days":[1,2,3,4,5],"theme":"sun"})"
            << QList<int>{6}
            << R"({"modules":{"billing":true,"photos":false},"operating_days":[1,2,3,4,5,6],"theme":"sun"})";
        QTest::newRow("days missing read as Monday to Friday")
            << R"({"modules":{"messages":true}})" << QList<int>{6}
            << R"({"modules":{"messages":true},"operating_days":[1,2,3,4,5,6]})";
        QTest::newRow("no settings at all") << "" << QList<int>{6} << R"({"operating_days":[1,2,3,4,5,6]})";
        QTest::newRow("stored days, not the defaults") << R"({"operating_days":[2,4]})" << QList<int>{7}
                                                       << R"({"operating_days":[2,4,7]})";
        // Taking the last day off stores an empty list. That is a choice of its own, unlike
        // missing days, which read as Monday to Friday.
        QTest::newRow("last day off") << R"({"operating_days":[3]})" << QList<int>{3} << R"({"operating_days":[]})";
        // Starting from 1 to 5, tap 6 gives 1 to 6, tap 7 gives 1 to 7, and tap 1 takes Monday
        // off, leaving 2 to 7.
        QTest::newRow("rapid taps all land") << R"({"modules":{"billing":true},"operating_days":[1,2,3,4,5]})"
                                             << QList<int>{6, 7, 1}
                                             << R"({"modules":{"billing":true},"operating_days":[2,3,4,5,6,7]})";
    }
    void toggledDaysKeepTheOtherKeys() {
        QFETCH(QString, settings);
        QFETCH(QList<int>, taps);
        QFETCH(QString, expected);
        Admin a(settings.isEmpty() ? QString("") : settings);
        auto vm = a.screen();
        a.f.server.clearRequests();
        // Taps made while a write runs wait for it and are all written.
        for (int day : taps)
            vm->toggleDay(day);
        QVERIFY(waitUntil([&] { return !vm->writingDays(); }));
        QCOMPARE(a.storedSettings().dump(), json::parse(expected.toStdString()).dump());
        const auto patches = a.patches();
        QVERIFY(!patches.isEmpty());
        // Waiting taps may share a write, so three taps may give one, two or three requests. Just
        // the last body has to hold the final settings, with the untouched keys included, as the
        // whole object is sent.
        QVERIFY(patches.size() <= taps.size());
        QCOMPARE(json::parse(patches.last().body.toStdString())["settings"].dump(),
                 json::parse(expected.toStdString()).dump());
        // The toggles show the days as read back.
        const json days = json::parse(expected.toStdString())["operating_days"];
        QList<int> want;
        for (const json &d : days)
            want << d.get<int>();
        QVERIFY(waitUntil([&] { return shown(*vm) == want && !vm->state()->isLoading(); }));
    }

    void aFailedToggleGoesBack() {
        Admin a;
        auto vm = a.screen();
        a.f.server.injectFault("PATCH", "/rest/v1/schools", Fault{503, R"({"message":"down"})"});
        QSignalSpy messages(vm.get(), &ViewModel::message);
        vm->toggleDay(6);
        // Checked without waiting: the tap shows at once, before the server has answered.
        QCOMPARE(shown(*vm), (QList<int>{1, 2, 3, 4, 5, 6}));
        QVERIFY(waitUntil([&] { return !vm->writingDays(); }));
        QCOMPARE(shown(*vm), (QList<int>{1, 2, 3, 4, 5}));
        // The toggle going back is the whole report of the failure; no message is sent.
        QCOMPARE(messages.size(), 0);
        QCOMPARE(a.storedSettings()["operating_days"], json::parse("[1,2,3,4,5]"));
    }

    void aTapBeforeTheRowLoadedChangesNothing() {
        Admin a;
        a.f.server.setUnreachable(true);
        // Made directly, because screen() would wait for a row that cannot arrive: the server is
        // down and no earlier screen has loaded the school.
        auto vm = makeViewModel<SchoolSettingsViewModel>(*a.f.container);
        QVERIFY(waitUntil([&] { return !vm->state()->isLoading(); }));
        QVERIFY(!vm->hasRow());
        vm->toggleDay(6);
        QVERIFY(!vm->writingDays());
        // These are the default days, not stored ones. Writing a tap on top of them could replace
        // settings nobody has read yet.
        QCOMPARE(shown(*vm), (QList<int>{1, 2, 3, 4, 5}));
        QVERIFY(a.patches().isEmpty());
    }

    void aSaturdayBecomesASchoolDay() {
        Admin a;
        auto vm = a.screen();
        // Keeps a listener on the modules for the whole test, so they follow the change of the
        // settings between the reads below.
        Subscription keep = a.f.container->listen(schoolModulesProvider, [](const auto *, const auto &) {});
        const QDate saturday = QDate(2026, 3, 7);
        // Qt counts Monday as 1 and Sunday as 7, the same numbers that operating_days holds.
        QCOMPARE(saturday.dayOfWeek(), 6);
        QVERIFY(waitUntil([&] { return a.f.container->read(schoolModulesProvider).hasValue(); }));
        QVERIFY(!isSchoolDay(saturday, a.f.container->read(schoolModulesProvider).value(), {}));
        vm->toggleDay(6);
        // The old value can still be held while the modules load again, so the wait asks for a
        // value that is no longer loading.
        QVERIFY(waitUntil([&] {
            const auto m = a.f.container->read(schoolModulesProvider);
            return m.hasValue() && !m.isLoading() && isSchoolDay(saturday, m.value(), {});
        }));
    }
};

QTEST_MAIN(TestSchoolSettings)
#include "tst_school_settings.moc"
