// Changes the backend does not make are never shown as saved: a headmaster
// is offered every staff change, the backend's refusal keeps the staff sheet
// open and says why in the user's words, and a
// debtor code another family of the school holds is
// refused by the backend's unique key and said in the dialog.
#include "screen_harness.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QQuickItem>
#include <QFloat16>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

const char *const kSchool = standin::StandinServer::kDemoSchoolId;
const QString kOBrienFamily = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f2");
const QString kHeadmasterRole = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000b1");

QString stored(const char *sql, const QVariantList &params) {
    const auto rows = ScreenHarness::server().store().query(QString::fromLatin1(sql), params);
    if (rows.isEmpty() || !rows.first().begin().value().is_string())
        return {};
    return QString::fromStdString(rows.first().begin().value().get<std::string>());
}

bool shown(ScreenHarness &h, const QString &name) {
    QQuickItem *item = h.find(name);
    return item && item->isVisible();
}

// The visible staff tile showing `name`.
QQuickItem *staffTileOf(ScreenHarness &h, const QString &name) {
    for (QQuickItem *tile : h.findAll(QStringLiteral("staffTile")))
        if (tile->isVisible() && h.showsText(tile, name))
            return tile;
    return nullptr;
}

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

class TestRefusedChanges : public QObject {
    Q_OBJECT

private slots:
    void init() { ScreenHarness::resetServer(); }

    // A headmaster is offered what the screens offer: Administrator among
    // the invitation's roles and the sheet's, and every membership but the
    // owner's opens. The backend decides: its refusal of an administrator's
    // code is said in the user's language, never in the database's words,
    // and a refused membership change keeps the sheet open.
    void aHeadmasterIsToldWhatTheBackendRefuses_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringLiteral("Error: You do not have permission to make this change.");
        QTest::newRow("af") << QStringLiteral("af")
                            << QStringLiteral("Fout: Jy het nie toestemming om hierdie verandering te maak nie.");
    }
    void aHeadmasterIsToldWhatTheBackendRefuses() {
        QFETCH(QString, language);
        QFETCH(QString, refusal);
        ScreenHarness h({.language = language});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/staff")));
        QVERIFY(h.waitFor(QStringLiteral("staffInviteScreen")));
        QVERIFY(h.waitFor(QStringLiteral("inviteRole_teacher")));
        QVERIFY(h.click(QStringLiteral("inviteRole_admin")));
        QVERIFY(h.click(QStringLiteral("generateInviteButton")));
        KESTRIN_TRY_VERIFY(h.showsText(refusal));
        QVERIFY(!h.showsText(QStringLiteral("Invite Code Generated")));
        QVERIFY(ScreenHarness::server().store().query("SELECT id FROM staff_invite_codes WHERE role = 'admin'").isEmpty());

        QVERIFY(h.click(QStringLiteral("currentStaffTab")));
        QQuickItem *teacher = nullptr;
        KESTRIN_TRY_VERIFY((teacher = staffTileOf(h, QStringLiteral("Thandi Mokoena"))) != nullptr);
        QVERIFY(h.click(teacher));
        QVERIFY(h.waitFor(QStringLiteral("staffAccessButton")));
        h.settle(300); // the sheet's opening transition
        QVERIFY(shown(h, QStringLiteral("staffRole_headmaster")));
        QVERIFY(shown(h, QStringLiteral("staffRole_admin")));

        standin::Fault refused;
        refused.status = 403;
        const std::string databaseWords = "new row violates row-level security policy for table \"user_roles\"";
        refused.body = QByteArray::fromStdString(json{{"code", "42501"}, {"message", databaseWords}}.dump());
        ScreenHarness::server().injectFault("PATCH", QStringLiteral("/rest/v1/user_roles"), refused);
        QVERIFY(h.click(QStringLiteral("staffAccessButton")));
        KESTRIN_TRY_VERIFY(h.showsText(refusal));
        QVERIFY(!h.showsText(QString::fromStdString(databaseWords)));
        QVERIFY(shown(h, QStringLiteral("staffAccessButton")));
        ScreenHarness::server().clearFaults();
        QCOMPARE(stored("SELECT role FROM user_roles WHERE id = ?", {kHeadmasterRole}), QStringLiteral("headmaster"));
        NO_WARNINGS(h);
    }

    // One school's families never share a debtor code; another school may use it.
    void debtorCodesAreUniqueWithinASchool() {
        auto &store = ScreenHarness::server().store();
        bool refused = false;
        try {
            store.insertRow(QStringLiteral("families"),
                            json{{"school_id", kSchool}, {"display_name", "Second"}, {"debtor_code", "DEB-0001"}});
        } catch (const standin::StandinError &e) {
            refused = e.code == QLatin1String("23505");
        }
        QVERIFY(refused);
        store.exec(QStringLiteral("INSERT INTO schools (id, name) VALUES ('5c4f2a10-0000-4000-8000-00000000e001', 'Other')"));
        store.insertRow(QStringLiteral("families"), json{{"school_id", "5c4f2a10-0000-4000-8000-00000000e001"},
                                                         {"display_name", "Elsewhere"},
                                                         {"debtor_code", "DEB-0001"}});
    }

    void duplicateDebtorCodeIsRefusedInTheDialog_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringLiteral("Error: Another family already has the debtor code DEB-0001.");
        QTest::newRow("af") << QStringLiteral("af")
                            << QStringLiteral("Fout: 'n Ander familie het reeds die debiteurkode DEB-0001.");
    }
    void duplicateDebtorCodeIsRefusedInTheDialog() {
        QFETCH(QString, language);
        QFETCH(QString, refusal);
        ScreenHarness h({.language = language});
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/families/") + kOBrienFamily));
        QVERIFY(h.waitFor(QStringLiteral("familyDetailScreen")));
        QVERIFY(h.click(h.waitFor(QStringLiteral("editDebtorCode"))));
        QVERIFY(h.waitFor(QStringLiteral("dialogTextField")));
        h.settle(300); // the dialog's opening transition
        QVERIFY(h.typeInto(QStringLiteral("dialogTextField"), QStringLiteral("DEB-0001")));
        QVERIFY(h.click(QStringLiteral("dialogConfirmButton")));
        KESTRIN_TRY_VERIFY(h.showsText(refusal));
        QCOMPARE(stored("SELECT debtor_code FROM families WHERE id = ?", {kOBrienFamily}), QStringLiteral("DEB-0002"));
        QVERIFY(shown(h, QStringLiteral("dialogTextField")));
        KESTRIN_TRY_VERIFY(h.find(QStringLiteral("dialogConfirmButton"))->isEnabled());
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestRefusedChanges)
#include "tst_refused_changes.moc"
