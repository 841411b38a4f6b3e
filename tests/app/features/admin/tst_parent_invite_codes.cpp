// Parent invite codes against the stand-in, signed in as the demo
// headmaster: the expiry badges, the listed rows (unused only, newest first,
// the embedded child or "Unknown"), generating a code for a chosen child
// (the procedure, then one insert), the cached list when the backend cannot
// be reached, and the child picker's search and class filter.
#include "../auth/auth_fixture.h"

#include "features/admin/parent_invite_codes_view_model.h"
#include "features/admin/staff_repository.h"
#include "features/auth/auth_providers.h"

#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace ::testing;
using json = nlohmann::ordered_json;
using kestrin::standin::Fault;

namespace {

const QString kSchool = QString::fromLatin1(StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(StandinServer::kDemoClassId);
// Has to be the id of the demo child Amahle Dlamini, whose name the generating test expects.
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");

struct Admin {
    AuthFixture f;
    Admin() {
        await(f.container->notifier(authNotifierProvider).signInWithEmail(kHeadmaster, f.server.demoPassword()));
        // Drops the requests made by signing in, so that calls() reports only those of the test.
        f.server.clearRequests();
    }
    // Gives the recorded requests with exactly this path and method, in the order f.requests
    // returns them.
    QList<kestrin::standin::RecordedRequest> calls(const QString &path, const QByteArray &method) const {
        QList<kestrin::standin::RecordedRequest> out;
        for (const auto &r : f.requests(path))
            if (r.path == path && r.method == method)
                out << r;
        return out;
    }
};

// Looks the role up by its name, so the test does not depend on the model's role numbers.
QString codeAt(ParentInviteCodesViewModel &vm, int row) {
    QAbstractItemModel *m = vm.codes();
    return m->data(m->index(row, 0), m->roleNames().key("code")).toString();
}

} // namespace

class TestParentInviteCodes : public QObject {
    Q_OBJECT

private slots:
    void badges_data() {
        QTest::addColumn<qint64>("secondsAhead");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text"); // "today", or the number of days
        QTest::newRow("past") << qint64(-3600) << "expired" << "today";
        // The text stays "Expires today" however long ago the code expired; only the kind tells it
        // apart.
        QTest::newRow("long past") << qint64(-5 * 86400) << "expired" << "today";
        QTest::newRow("in hours") << qint64(5 * 3600) << "soon" << "today";
        // A day and a half is cut to 1, not rounded to 2, and still counts as soon.
        QTest::newRow("36 hours") << qint64(36 * 3600) << "soon" << "1";
        // The limit itself: exactly 172800 seconds is already fine.
        QTest::newRow("just two days") << qint64(2 * 86400) << "fine" << "2";
        QTest::newRow("3 days and hours") << qint64(3 * 86400 + 5 * 3600) << "fine" << "3";
    }
    void badges() {
        QFETCH(qint64, secondsAhead);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        // addSecs moves by elapsed seconds, so "just two days" stays 172800 seconds even in a time
        // zone whose clocks change that night.
        const QDateTime now(QDate(2026, 3, 29), QTime(1, 30)); // a DST change in Europe; local time here
        const ExpiryBadge badge = expiryBadge(now.addSecs(secondsAhead), now);
        QCOMPARE(badge.kind, kind);
        // Other texts are checked by their beginning and their number, which leaves the wording of
        // day or days open.
        if (text == "today")
            QCOMPARE(badge.text, QStringLiteral("Expires today"));
        else
            QVERIFY2(badge.text.startsWith(QStringLiteral("Expires in ")) && badge.text.contains(text), qPrintable(badge.text));
    }

    // The badge of a listed row, from `expires_at` as the backend stores it:
    // the whole days left, truncated, as on the staff codes' cards.
    void storedExpiries_data() {
        QTest::addColumn<QString>("expiresAt");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("days"); // 0: "Expires today"
        // Now is 2026-03-02 10:00 local time (UTC+2 in Johannesburg).
        QTest::newRow("expired a minute ago") << "2026-03-02T07:59:00+00:00" << "expired" << 0;
        // 20:00 UTC is 22:00 local time, twelve hours ahead, so no whole day is left.
        QTest::newRow("within the day") << "2026-03-02T20:00:00+00:00" << "soon" << 0;
        QTest::newRow("a day less a minute") << "2026-03-03T07:59:00+00:00" << "soon" << 0;
        QTest::newRow("exactly one day") << "2026-03-03T08:00:00+00:00" << "soon" << 1;
        QTest::newRow("one day and three hours") << "2026-03-03T11:00:00+00:00" << "soon" << 1;
        // 47 hours and 59 minutes hold one whole day. The next row, a minute later, reaches 2 and
        // turns fine.
        QTest::newRow("two days less a minute") << "2026-03-04T07:59:00+00:00" << "soon" << 1;
        QTest::newRow("two whole days") << "2026-03-04T08:00:00+00:00" << "fine" << 2;
        QTest::newRow("six days and two hours") << "2026-03-08T10:00:00+00:00" << "fine" << 6;
        QTest::newRow("seven days less a minute") << "2026-03-09T07:59:00+00:00" << "fine" << 6;
        QTest::newRow("exactly seven days") << "2026-03-09T08:00:00+00:00" << "fine" << 7;
        // Without an offset the time is read as local: 09:59 is a minute short of seven days,
        // hence 6. Read as UTC it would be 11:59 local time and give 7.
        QTest::newRow("local time without an offset") << "2026-03-09T09:59:00" << "fine" << 6;
        // The fraction must neither stop the time from being read nor change the count of whole
        // days.
        QTest::newRow("microseconds, as the backend writes them") << "2026-03-09T08:00:00.999999+00:00" << "fine" << 7;
    }
    void storedExpiries() {
        QFETCH(QString, expiresAt);
        QFETCH(QString, kind);
        QFETCH(int, days);
        // Local time, so the table's days hold only where the tests run at UTC+2.
        const QDateTime now(QDate(2026, 3, 2), QTime(10, 0));
        const ParentCodeRow row =
            parentCodeRowOf(json{{"id", "1"}, {"code", "AB"}, {"expires_at", expiresAt.toStdString()}}, now);
        QCOMPARE(row.badgeKind, kind);
        QCOMPARE(row.badgeText, days == 0 ? QStringLiteral("Expires today")
                                          : QCoreApplication::translate("InviteCodesScreen", "Expires in %n day(s)",
                                                                        nullptr, days));
        // The expected text above comes from a translation too, so the number is looked for
        // separately.
        if (days > 0)
            QVERIFY2(row.badgeText.contains(QString::number(days)), qPrintable(row.badgeText));
    }

    void rows() {
        const QDateTime now = QDateTime::currentDateTime();
        const ParentCodeRow full = parentCodeRowOf(
            json{{"id", "1"}, {"code", "AB"}, {"children", {{"first_name", "Ann"}, {"last_name", "Lee"}}},
                 {"expires_at", now.addDays(4).toUTC().toString(Qt::ISODateWithMs).toStdString()}},
            now);
        QCOMPARE(full.childName, QStringLiteral("Ann Lee"));
        QCOMPARE(full.badgeKind, QStringLiteral("fine"));
        // Null for the child and the expiry, and no code at all: each must give a fallback text,
        // where reading a JSON null as a string would throw.
        const ParentCodeRow bare = parentCodeRowOf(json{{"id", "2"}, {"children", nullptr}, {"expires_at", nullptr}}, now);
        QCOMPARE(bare.code, QString());
        QCOMPARE(bare.childName, QStringLiteral("Unknown"));
        QCOMPARE(bare.badgeText, QString());
    }

    void listsGeneratesAndFallsBackOnTheCache() {
        Admin a;
        ParentInviteCodesViewModel vm;
        vm.attachTo(*a.f.container);
        // The children are waited for as well, since the name of the selected child is checked
        // further down.
        QVERIFY(waitUntil([&] { return vm.codesState()->hasData() && vm.childrenState()->hasData(); }));
        // The used code is left out; newest first; the expired one stays.
        QCOMPARE(vm.codes()->rowCount(), 3);
        QCOMPARE(codeAt(vm, 0), QStringLiteral("AMD4KX7P"));
        QCOMPARE(codeAt(vm, 2), QStringLiteral("ZNR2HW8C"));
        QCOMPARE(vm.codesTitle(), QStringLiteral("Active Codes (3)"));
        const auto reads = a.calls(QStringLiteral("/rest/v1/child_invite_codes"), "GET");
        QVERIFY(!reads.isEmpty());
        // Decoded and stripped of blanks, so the comparison does not hang on how the query was
        // escaped or spaced.
        QString query = QUrl::fromPercentEncoding(reads.last().query.toUtf8());
        query.remove(QLatin1Char(' '));
        QCOMPARE(query, "select=*,children(first_name,last_name)&school_id=eq." + kSchool +
                            "&is_used=eq.false&order=created_at.desc.nullslast&limit=200");

        QSignalSpy messages(&vm, &ViewModel::message);
        // No child is selected yet, so this must end in a message without the procedure being
        // called.
        await(vm.generateNow());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), QStringLiteral("Select a child first"));
        QVERIFY(a.calls(QStringLiteral("/rest/v1/rpc/generate_invite_code"), "POST").isEmpty());

        vm.setSelectedChildId(kAmahle);
        QCOMPARE(vm.selectedChildName(), QStringLiteral("Amahle Dlamini"));
        await(vm.generateNow());
        QVERIFY(!vm.lastCode().isEmpty());
        QCOMPARE(vm.lastCodeChild(), QStringLiteral("Amahle Dlamini"));
        const auto inserts = a.calls(QStringLiteral("/rest/v1/child_invite_codes"), "POST");
        QCOMPARE(inserts.size(), 1);
        // An ordered_json compares its members in order, so their sequence in the body counts as
        // well as their values.
        QCOMPARE(json::parse(inserts[0].body.toStdString()),
                 json({{"school_id", kSchool.toStdString()}, {"child_id", kAmahle.toStdString()},
                       {"code", vm.lastCode().toStdString()},
                       {"created_by", std::string(StandinServer::kDemoHeadmasterId)}}));
        // The second click of a double click, right after the answer, makes no other code.
        QVERIFY(vm.generating());
        // `generating` is still true after the first call has finished, and that is what turns
        // this call away: the count of inserts stays at 1.
        await(vm.generateNow());
        QCOMPARE(a.calls(QStringLiteral("/rest/v1/child_invite_codes"), "POST").size(), 1);
        QVERIFY(waitUntil([&] { return !vm.generating(); }));
        // The list grows from 3 to 4 without the test asking for a new read, and the new code
        // comes first as the newest.
        QVERIFY(waitUntil([&] { return vm.codes()->rowCount() == 4; }));
        QCOMPARE(codeAt(vm, 0), vm.lastCode());

        // A failed insert: the code made is neither kept nor shown.
        const QString shown = vm.lastCode();
        // Only the insert fails. The procedure has its own path and still answers with a code, so
        // the view model may not show that code before the insert has succeeded.
        a.f.server.injectFault("POST", "/rest/v1/child_invite_codes", Fault{503, R"({"message":"down"})", false, 0, false, 1});
        await(vm.generateNow());
        QVERIFY(messages.last()[0].toString().startsWith(QStringLiteral("Error: ")));
        QCOMPARE(vm.lastCode(), shown);
        // After a failure the button is free at once, unlike after a success, so the user can try
        // again.
        QVERIFY(!vm.generating());

        // Offline: the codes of the last read.
        ParentInviteCodesViewModel again;
        // The server goes away before the provider is invalidated; the other way round, the new
        // read could still reach it and the cache would not be used.
        a.f.server.setUnreachable(true);
        a.f.container->invalidate(childInviteCodesProvider(kSchool));
        again.attachTo(*a.f.container);
        QVERIFY(waitUntil([&] { return again.codesState()->isFromCache(); }));
        // The three codes of the start and the one generated; the code whose insert failed is not
        // among them.
        QCOMPARE(again.codes()->rowCount(), 4);
        a.f.server.setUnreachable(false);
    }

    void picker() {
        Admin a;
        ParentInviteCodesViewModel vm;
        vm.attachTo(*a.f.container);
        QVERIFY(waitUntil([&] { return vm.childrenState()->hasData() && vm.pickerShowsChips(); }));
        const int all = vm.pickerCount();
        // The expected number comes from the store, so the demo data may change without breaking
        // the test. Only active children count.
        QCOMPARE(all, int(a.f.server.store().query("SELECT id FROM children WHERE school_id = ? AND is_active = 1", {kSchool}).size()));
        QCOMPARE(vm.pickerCountText(), QStringLiteral("%1 children").arg(all));
        vm.setPickerQuery(QStringLiteral(" "));
        QCOMPARE(vm.pickerCount(), all); // every full name holds a blank
        // Matches regardless of letter case, and across the blank between first name and surname.
        vm.setPickerQuery(QStringLiteral("ZARA naid"));
        QCOMPARE(vm.pickerCount(), 1);
        QCOMPARE(vm.pickerCountText(), QStringLiteral("1 children"));
        // The search is cleared first, so that the next count shows the class filter alone.
        vm.setPickerQuery(QString());
        vm.setPickerClass(kButterflies);
        const auto butterflies = a.f.server.store().query(
            "SELECT first_name FROM children WHERE class_id = ? AND is_active = 1 ORDER BY lower(first_name)", {kButterflies});
        QCOMPARE(vm.pickerCount(), int(butterflies.size()));
        QAbstractItemModel *m = vm.pickerChildren();
        // The picker shows full names and the query gives first names, hence only the beginning is
        // compared.
        QVERIFY(m->data(m->index(0, 0), m->roleNames().key("name")).toString().startsWith(
            QString::fromStdString(butterflies.front()["first_name"].get<std::string>())));
        vm.setPickerClass(QString());
        QCOMPARE(vm.pickerCount(), all);
        // Both filters are set before the reset. The full count afterwards shows that the class
        // was cleared too, which the empty search text alone would not.
        vm.setPickerQuery(QStringLiteral("x"));
        vm.setPickerClass(kButterflies);
        vm.resetPicker();
        QCOMPARE(vm.pickerQuery(), QString());
        QCOMPARE(vm.pickerCount(), all);
    }
};

QTEST_MAIN(TestParentInviteCodes)
#include "tst_parent_invite_codes.moc"
