// A child's profile through the real window: the headmaster opens Amahle's
// profile, taps "Edit", types her medical notes and saves; the stand-in keeps
// the notes and nothing else of hers changes. Its buttons lead on and back.
#include "screen_harness.h"
#include "test_waits.h"

#include <QFloat16>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");

json amahle() {
    return ScreenHarness::server().store().query(QStringLiteral("SELECT * FROM children WHERE id = ?"), {kAmahle}).first();
}

} // namespace

class TestChildProfileActions : public QObject {
    Q_OBJECT

private slots:
    void saveAField() {
        json before = amahle();
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/child/") + kAmahle));
        QVERIFY(h.waitFor(QStringLiteral("childProfileScreen")));
        QVERIFY(h.click(h.waitFor(QStringLiteral("editChild"))));
        QVERIFY(h.waitFor(QStringLiteral("medicalNotesField")));
        h.settle(300); // the sheet's opening transition
        QVERIFY(h.scrollTo(QStringLiteral("medicalNotesField")));
        QVERIFY(h.typeInto(QStringLiteral("medicalNotesField"), QStringLiteral("Mild asthma; pump in her bag")));
        h.clearRequests();
        QVERIFY(h.click(QStringLiteral("saveChild")));
        KESTRIN_TRY_VERIFY(!h.requestsTo(QStringLiteral("children")).isEmpty());
        KESTRIN_TRY_COMPARE(QString::fromStdString(amahle()["medical_notes"].is_string()
                                                       ? amahle()["medical_notes"].get<std::string>()
                                                       : std::string()),
                            QStringLiteral("Mild asthma; pump in her bag"));
        json after = amahle();
        for (const char *kept : {"first_name", "last_name", "date_of_birth", "gender", "class_id", "family_id",
                                 "dietary_notes", "photo_consent"})
            QVERIFY2(after[kept] == before[kept], kept);
        // Saved, the sheet closes and the profile shows the notes.
        KESTRIN_TRY_VERIFY(!h.find(QStringLiteral("saveChild")) || !h.find(QStringLiteral("saveChild"))->isVisible());
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Mild asthma; pump in her bag")));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // The profile's buttons lead where they say: a quick action opens the
    // child's daily log, the back button returns, and the Family tab, once
    // chosen, is kept while the Details tab shows.
    void theProfileLeadsOnAndBack() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.go(QStringLiteral("/home")));
        QVERIFY(h.push(QStringLiteral("/child/") + kAmahle));
        QQuickItem *back = h.waitFor(QStringLiteral("childBack"));
        QVERIFY(back);
        KESTRIN_TRY_VERIFY(back->isVisible());
        QVERIFY(h.click(back));
        KESTRIN_TRY_COMPARE(h.location(), QStringLiteral("/home"));

        QVERIFY(h.push(QStringLiteral("/child/") + kAmahle));
        QVERIFY(h.click(h.waitFor(QStringLiteral("familyTabButton"))));
        QQuickItem *family = h.waitFor(QStringLiteral("familyTab"));
        QVERIFY(family);
        QVERIFY(h.click(QStringLiteral("detailsTabButton")));
        QQuickItem *action = h.waitFor(QStringLiteral("dailyLogAction"));
        KESTRIN_TRY_VERIFY(action->isVisible());
        QCOMPARE(h.find(QStringLiteral("familyTab")), family);
        QVERIFY(h.click(action));
        KESTRIN_TRY_VERIFY(h.location().startsWith(QStringLiteral("/daily-log/")));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestChildProfileActions)
#include "tst_child_profile_actions.moc"
