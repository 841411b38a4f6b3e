// The families list and a family's page show what another user changed at
// the backend once they are shown again: the families branch chosen again,
// the list come back to from a family's page, and a family's page opened
// again over the list the branch still holds.
#include "screen_harness.h"

#include "features/families/families_view_model.h"
#include "standin_server.h"
#include "test_waits.h"

#include <QFloat16>
#include <QQuickItem>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kKhumalo = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f1");

// Whether the page on top shows the text.
bool pageShows(ScreenHarness &h, const QString &text) { return h.showsText(h.currentPage(), text); }

QString countsLine(ScreenHarness &h) {
    QQuickItem *counts = h.find(QStringLiteral("familyCounts"));
    return counts && counts->isVisible() ? counts->property("text").toString() : QString();
}

// Whether the families list behind the page on top holds the backend's
// answer (no read of it under way).
bool listSettled(ScreenHarness &h) {
    QQuickItem *screen = h.find(QStringLiteral("familiesScreen"));
    auto *vm = screen ? screen->findChild<FamiliesViewModel *>() : nullptr;
    return vm && vm->state()->status() == AsyncState::Status::Data;
}

void renameKhumalo(const QString &name) {
    ScreenHarness::server().store().exec(QStringLiteral("UPDATE families SET display_name = ? WHERE id = ?"),
                                         {name, kKhumalo});
}

void addFamily(const QString &name) {
    ScreenHarness::server().store().insertRow(
        QStringLiteral("families"), json{{"school_id", kSchool.toStdString()}, {"display_name", name.toStdString()}});
}

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

class TestFamiliesReopened : public QObject {
    Q_OBJECT

private slots:
    void init() { ScreenHarness::resetServer(); }

    // Back on the families branch after another one: a family renamed and
    // one added elsewhere meanwhile are listed.
    void listShowsChangesAfterAnotherBranch() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.go(QStringLiteral("/families")));
        QVERIFY(h.waitFor(QStringLiteral("familyCard-") + kKhumalo));
        KESTRIN_TRY_VERIFY(pageShows(h, QStringLiteral("Khumalo-Dlamini")));
        QVERIFY(h.go(QStringLiteral("/home")));
        h.settle();

        renameKhumalo(QStringLiteral("Khumalo-Zulu"));
        addFamily(QStringLiteral("Van Wyk"));

        h.clearRequests();
        QVERIFY(h.go(QStringLiteral("/families")));
        // The families held show at once; the backend's follow.
        QVERIFY(h.find(QStringLiteral("familyCard-") + kKhumalo));
        KESTRIN_TRY_VERIFY(pageShows(h, QStringLiteral("Khumalo-Zulu")));
        KESTRIN_TRY_VERIFY(pageShows(h, QStringLiteral("Van Wyk")));
        QVERIFY(!pageShows(h, QStringLiteral("Khumalo-Dlamini")));
        QCOMPARE(h.requestsTo(QStringLiteral("families")).size(), 1);
        NO_WARNINGS(h);
    }

    // Back on the list from a family's page: what changed elsewhere while
    // the page was open is listed.
    void listShowsChangesAfterAFamilysPage() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.go(QStringLiteral("/families")));
        QVERIFY(h.click(QStringLiteral("familyCard-") + kKhumalo));
        KESTRIN_TRY_COMPARE(h.location(), QStringLiteral("/families/") + kKhumalo);
        KESTRIN_TRY_COMPARE(countsLine(h), QStringLiteral("2 children · 2 parents"));
        // The page's own read of the list has answered before the change below.
        KESTRIN_TRY_COMPARE(h.requestsTo(QStringLiteral("families")).size(), 2);
        KESTRIN_TRY_VERIFY(listSettled(h));

        addFamily(QStringLiteral("Van Wyk"));

        QVERIFY(h.back());
        KESTRIN_TRY_COMPARE(h.location(), QStringLiteral("/families"));
        KESTRIN_TRY_VERIFY(pageShows(h, QStringLiteral("Van Wyk")));
        NO_WARNINGS(h);
    }

    // A family's page opened again shows its new name, debtor code and
    // parent count, changed elsewhere while the list stayed held.
    void familyPageShowsHeaderChangedElsewhere() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.go(QStringLiteral("/families")));
        QVERIFY(h.waitFor(QStringLiteral("familyCard-") + kKhumalo));
        QVERIFY(h.push(QStringLiteral("/families/") + kKhumalo));
        KESTRIN_TRY_COMPARE(countsLine(h), QStringLiteral("2 children · 2 parents"));
        KESTRIN_TRY_VERIFY(pageShows(h, QStringLiteral("DEB-0001")));
        KESTRIN_TRY_COMPARE(h.requestsTo(QStringLiteral("families")).size(), 2);
        KESTRIN_TRY_VERIFY(listSettled(h));
        QVERIFY(h.back());
        KESTRIN_TRY_COMPARE(h.location(), QStringLiteral("/families"));
        // The list, shown again, has read the backend before the change below.
        KESTRIN_TRY_COMPARE(h.requestsTo(QStringLiteral("families")).size(), 3);
        KESTRIN_TRY_VERIFY(listSettled(h));

        renameKhumalo(QStringLiteral("Khumalo-Zulu"));
        auto &store = ScreenHarness::server().store();
        store.exec(QStringLiteral("UPDATE families SET debtor_code = 'DEB-0042' WHERE id = ?"), {kKhumalo});
        store.insertRow(QStringLiteral("parent_records"), json{{"school_id", kSchool.toStdString()},
                                                               {"family_id", kKhumalo.toStdString()},
                                                               {"full_name", "Zanele Khumalo"},
                                                               {"relationship", "grandparent"}});

        QVERIFY(h.push(QStringLiteral("/families/") + kKhumalo));
        KESTRIN_TRY_COMPARE(countsLine(h), QStringLiteral("2 children · 3 parents"));
        KESTRIN_TRY_VERIFY(pageShows(h, QStringLiteral("Khumalo-Zulu")));
        KESTRIN_TRY_VERIFY(pageShows(h, QStringLiteral("DEB-0042")));
        KESTRIN_TRY_VERIFY(pageShows(h, QStringLiteral("Zanele Khumalo")));
        QVERIFY(!pageShows(h, QStringLiteral("DEB-0001")));
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestFamiliesReopened)
#include "tst_families_reopened.moc"
