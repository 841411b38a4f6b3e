// A child's record edited through the real window: the headmaster opens
// Amahle's profile, taps "Edit", types her medical notes and saves; the
// stand-in keeps the notes and nothing else of hers changes.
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
};

QTEST_MAIN(TestChildProfileActions)
#include "tst_child_profile_actions.moc"
