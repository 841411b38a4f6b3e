// A family's page through the real window: a teacher's debtor-code save is
// refused by the rights, and the page says so with the dialog still open and
// the code unchanged (in both languages); pulling the page down asks the
// server again and shows what changed there.
#include "screen_harness.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QFloat16>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

const QString kKhumaloDlamini = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f1");

QString debtorCodeStored() {
    const auto rows =
        ScreenHarness::server().store().query(QStringLiteral("SELECT debtor_code FROM families WHERE id = ?"), {kKhumaloDlamini});
    return rows.isEmpty() || !rows.first()["debtor_code"].is_string()
               ? QString()
               : QString::fromStdString(rows.first()["debtor_code"].get<std::string>());
}

bool shown(ScreenHarness &h, const QString &name) {
    QQuickItem *item = h.find(name);
    return item && item->isVisible();
}

// A mouse drag on the window, in small steps.
void drag(QWindow *window, QPointF from, QPointF by, int steps = 16) {
    QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, (from + by * (qreal(i) / steps)).toPoint(), 16);
    QTest::mouseRelease(window, Qt::LeftButton, {}, (from + by).toPoint(), 16);
}

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

class TestFamilyScreen : public QObject {
    Q_OBJECT

private slots:
    void init() { ScreenHarness::resetServer(); }

    // A family the loaded list lacks (added at the backend since the list
    // loaded, and the list's new read on opening the page answered from the
    // local copy) is no "not found": the page is titled "Family", has no
    // header or codes, and lists what is stored under the id.
    void aFamilyMissingFromTheListLoadsByItsId_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Family");
        QTest::newRow("af") << QStringLiteral("af") << QStringLiteral("Familie");
    }
    void aFamilyMissingFromTheListLoadsByItsId() {
        QFETCH(QString, language);
        QFETCH(QString, title);
        ScreenHarness h({.language = language});
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/families")));
        QVERIFY(h.waitFor(QStringLiteral("familiesScreen")));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Khumalo-Dlamini")));

        const QString family = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000fa");
        const QString child = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000da");
        auto &store = ScreenHarness::server().store();
        store.insertRow(QStringLiteral("families"),
                        json{{"id", family.toStdString()},
                             {"school_id", standin::StandinServer::kDemoSchoolId},
                             {"display_name", "Van der Merwe"},
                             {"debtor_code", "DEB-0099"}});
        store.insertRow(QStringLiteral("children"),
                        json{{"id", child.toStdString()},
                             {"school_id", standin::StandinServer::kDemoSchoolId},
                             {"class_id", standin::StandinServer::kDemoClassId},
                             {"first_name", "Anri"},
                             {"last_name", "van der Merwe"},
                             {"date_of_birth", "2021-05-04"},
                             {"family_id", family.toStdString()}});

        // The families can be read no more (the copy held lacks the new one).
        ScreenHarness::server().injectFault("GET", QStringLiteral("/rest/v1/families"),
                                            standin::Fault{503, R"({"message":"down"})"});
        QVERIFY(h.push(QStringLiteral("/families/") + family));
        QQuickItem *page = h.waitFor(QStringLiteral("familyDetailScreen"));
        QVERIFY(page);
        QVERIFY(h.waitFor(QStringLiteral("familyChild-") + child));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Anri van der Merwe")));
        h.settle(300);
        QVERIFY(!shown(h, QStringLiteral("notFound")));
        QCOMPARE(page->property("title").toString(), title);
        QVERIFY(!shown(h, QStringLiteral("familyCounts")));
        QVERIFY(!shown(h, QStringLiteral("familyCodesCard")));
        QVERIFY(!h.showsText(QStringLiteral("DEB-0099")));
        ScreenHarness::server().clearFaults();
        NO_WARNINGS(h);
    }

    // An id that names no family at the backend is "not found".
    void anIdOfNoFamilyIsNotFound() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/families/5c4f2a10-0000-4000-8000-0000000000fb")));
        QVERIFY(h.waitFor(QStringLiteral("familyDetailScreen")));
        KESTRIN_TRY_VERIFY(shown(h, QStringLiteral("notFound")));
        NO_WARNINGS(h);
    }

    void teacherDebtorCodeIsRefused_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("You do not have permission to change this.");
        QTest::newRow("af") << QStringLiteral("af") << QStringLiteral("Jy het nie toestemming om dit te verander nie.");
    }
    void teacherDebtorCodeIsRefused() {
        QFETCH(QString, language);
        QFETCH(QString, refusal);
        const QString before = debtorCodeStored();
        QVERIFY(!before.isEmpty());
        ScreenHarness h({.language = language});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/families/") + kKhumaloDlamini));
        QVERIFY(h.waitFor(QStringLiteral("familyDetailScreen")));
        QVERIFY(h.click(h.waitFor(QStringLiteral("editDebtorCode"))));
        QVERIFY(h.waitFor(QStringLiteral("dialogTextField")));
        h.settle(300); // the dialog's opening transition
        QVERIFY(h.typeInto(QStringLiteral("dialogTextField"), QStringLiteral("2002")));
        h.clearRequests();
        QVERIFY(h.click(QStringLiteral("dialogConfirmButton")));
        KESTRIN_TRY_VERIFY(h.showsText(refusal));
        // The update was sent, changed nothing, and the dialog stays open on it.
        QVERIFY(!h.requestsTo(QStringLiteral("families")).isEmpty());
        QCOMPARE(debtorCodeStored(), before);
        QVERIFY(shown(h, QStringLiteral("dialogTextField")));
        QCOMPARE(h.find(QStringLiteral("dialogTextField"))->property("text").toString(), QStringLiteral("2002"));
        KESTRIN_TRY_VERIFY(h.find(QStringLiteral("dialogConfirmButton"))->isEnabled());
        NO_WARNINGS(h);
    }

    // Changed on the server while the page is open: a pull shows it.
    void pullToRefreshAsksAgain() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/families/") + kKhumaloDlamini));
        QVERIFY(h.waitFor(QStringLiteral("familyDetailScreen")));
        QVERIFY(h.waitFor(QStringLiteral("familyCodesCard")));
        const QString before = debtorCodeStored();
        KESTRIN_TRY_VERIFY(h.showsText(before));
        h.settle(300);

        ScreenHarness::server().store().exec(QStringLiteral("UPDATE families SET debtor_code = 'DEB-7788' WHERE id = ?"),
                                             {kKhumaloDlamini});
        h.clearRequests();
        QQuickItem *flick = h.waitFor(QStringLiteral("familyDetailFlick"));
        QVERIFY(flick);
        const QPointF top = flick->mapToScene(QPointF(flick->width() / 2, 30));
        drag(h.window(), top, {0, 250});
        KESTRIN_TRY_VERIFY(!h.requestsTo(QStringLiteral("families")).isEmpty());
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("DEB-7788")));
        QVERIFY(!h.showsText(before));
        NO_WARNINGS(h);
        ScreenHarness::server().store().exec(QStringLiteral("UPDATE families SET debtor_code = ? WHERE id = ?"),
                                             {before, kKhumaloDlamini});
    }
};

QTEST_MAIN(TestFamilyScreen)
#include "tst_family_screen.moc"
