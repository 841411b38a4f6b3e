// Changes the backend does not make are never shown as saved: a headmaster's
// own membership (the rights change no row) keeps the staff sheet open with
// the refusal, and a debtor code another family of the school holds is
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

    void ownRoleChangeIsRefusedInTheSheet_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringLiteral("Error: You do not have permission to change this membership.");
        QTest::newRow("af") << QStringLiteral("af")
                            << QStringLiteral("Fout: Jy het nie toestemming om hierdie lidmaatskap te verander nie.");
    }
    void ownRoleChangeIsRefusedInTheSheet() {
        QFETCH(QString, language);
        QFETCH(QString, refusal);
        ScreenHarness h({.language = language});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/staff")));
        QVERIFY(h.waitFor(QStringLiteral("staffInviteScreen")));
        QVERIFY(h.click(QStringLiteral("currentStaffTab")));
        QQuickItem *own = nullptr;
        KESTRIN_TRY_VERIFY((own = staffTileOf(h, QStringLiteral("Hanna Venter"))) != nullptr);
        QVERIFY(h.click(own));
        QVERIFY(h.waitFor(QStringLiteral("saveStaffButton")));
        h.settle(300); // the sheet's opening transition
        QVERIFY(h.click(QStringLiteral("staffRole_teacher")));
        h.clearRequests();
        QVERIFY(h.click(QStringLiteral("saveStaffButton")));
        KESTRIN_TRY_VERIFY(h.showsText(refusal));
        QCOMPARE(h.requestsTo(QStringLiteral("user_roles")).size() >= 1, true);
        // Nothing changed, and the sheet stays open with the choice made.
        QCOMPARE(stored("SELECT role FROM user_roles WHERE id = ?", {kHeadmasterRole}), QStringLiteral("headmaster"));
        QVERIFY(shown(h, QStringLiteral("saveStaffButton")));
        KESTRIN_TRY_VERIFY(h.find(QStringLiteral("saveStaffButton"))->isEnabled());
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
