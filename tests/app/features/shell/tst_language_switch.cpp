// Switching the language while the app runs leaves no text of the old
// language behind: each screen, opened in Afrikaans and switched to English,
// shows exactly the texts it shows when opened in English (texts made in C++
// and kept in rows or properties included). And an age such as "5m ago"
// moves on with the app's clock.
#include "screen_harness.h"
#include "../../core/backend/task_wait.h"

#include "features/announcements/announcements_view_model.h"
#include "providers/theme_mode_provider.h"
#include "support/clock.h"
#include "test_waits.h"

#include <QFloat16>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <algorithm>

using namespace kestrin;
using namespace kestrin::test;
using ::testing::await;

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kOwner = QString::fromLatin1(standin::StandinServer::kDemoOwnerId);
const QString kKhumaloFamily = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f1");
const QString kAmahleTuition = QStringLiteral("5c4f2a10-0000-4000-8000-000000000401");

// Walks the item tree depth first and appends each text found. A hidden or fully transparent item
// cuts off everything beneath it, while an item without size only loses its own text: its children
// are still visited. Repeated texts are kept. A null item adds nothing, so callers may pass a
// failed lookup.
void textsUnder(QQuickItem *item, QStringList &out) {
    if (!item || !item->isVisible() || item->opacity() <= 0.0)
        return;
    // Read by property name, so any QML type with a string `text` counts, be it a label, a button
    // or a field; items without one give an invalid variant and are passed over.
    const QVariant text = item->property("text");
    if (text.isValid() && text.typeId() == QMetaType::QString && !text.toString().isEmpty() &&
        item->width() > 0 && item->height() > 0)
        out << text.toString();
    for (QQuickItem *child : item->childItems())
        textsUnder(child, out);
}

// The texts of the page on top and of the shell's navigation, sorted.
QStringList shownTexts(ScreenHarness &h) {
    QStringList texts;
    textsUnder(h.currentPage(), texts);
    // The banner is looked up by name apart from the page, and adds nothing when it is absent or
    // hidden.
    for (const QString &name : {QStringLiteral("syncPendingBanner")})
        if (QQuickItem *item = h.find(name))
            textsUnder(item, texts);
    // Sorting makes the comparison independent of where items sit in the tree, which may differ
    // between two runs.
    texts.sort();
    return texts;
}

// Waits until the page's texts stop changing (every source has answered).
QStringList settledTexts(ScreenHarness &h) {
    // Needs four equal readings in a row, 250 ms apart, so a page is read for at least a second. A
    // change on the fourth reading puts `calm` back to 0 and four more are needed. Once
    // kPatienceMs is used up the latest texts are returned without failing, and the caller's
    // comparison decides.
    QStringList last = shownTexts(h);
    for (int calm = 0, waited = 0; calm < 4 && waited < kPatienceMs; waited += 250) {
        h.settle(250);
        const QStringList now = shownTexts(h);
        calm = now == last ? calm + 1 : 0;
        last = now;
    }
    return last;
}

// Words the failure message only; the verdict comes from comparing the lists themselves. It goes
// by presence, not by count, so a text shown twice instead of once is in neither part.
QString difference(const QStringList &expected, const QStringList &actual) {
    QStringList missing, extra;
    for (const QString &t : expected)
        if (!actual.contains(t))
            missing << t;
    for (const QString &t : actual)
        if (!expected.contains(t))
            extra << t;
    return QStringLiteral("missing: [%1]\nleft over: [%2]").arg(missing.join(" | "), extra.join(" | "));
}

} // namespace

// The two switch tests hold no expected wording: a first harness opened in English supplies it,
// and a second, opened in Afrikaans and then switched, must match it. New screens or sheets
// therefore need only a data row. The age test instead drives a clock of its own.
class TestLanguageSwitch : public QObject {
    Q_OBJECT

private slots:
    // Each location is opened by the owner, so a new row must be one that user can reach.
    void screenAfterSwitch_data() {
        QTest::addColumn<QString>("location");
        QTest::newRow("home") << "/home";
        QTest::newRow("classes") << "/classes";
        QTest::newRow("class detail") << "/classes/" + kButterflies;
        QTest::newRow("announcements") << "/announcements";
        QTest::newRow("calendar") << "/calendar";
        QTest::newRow("messages") << "/messages";
        QTest::newRow("families") << "/families";
        QTest::newRow("admin") << "/admin";
        QTest::newRow("profile") << "/profile";
        QTest::newRow("daily log") << "/daily-log/" + kButterflies;
        QTest::newRow("incidents register") << "/admin/incidents";
        QTest::newRow("child profile") << "/child/5c4f2a10-0000-4000-8000-0000000000d1";
        QTest::newRow("weekly plan") << "/weekly-content/" + kButterflies;
        QTest::newRow("billing") << "/billing";
        QTest::newRow("invoices") << "/billing/invoices";
        QTest::newRow("overdue") << "/billing/overdue";
        QTest::newRow("fee templates") << "/billing/templates";
        QTest::newRow("manage children") << "/admin/children";
        QTest::newRow("manage classes") << "/admin/classes";
        QTest::newRow("staff") << "/admin/staff";
        QTest::newRow("audit log") << "/admin/audit";
        QTest::newRow("invite codes") << "/admin/invite-codes";
        QTest::newRow("school settings") << "/admin/school-settings";
    }
    void screenAfterSwitch() {
        QFETCH(QString, location);
        // Declared outside the block so that it outlives the English harness, which is gone before
        // the Afrikaans one starts.
        QStringList english;
        {
            ScreenHarness h({.language = QStringLiteral("en")});
            QVERIFY(h.signInQuickly(DemoUser::Owner));
            QVERIFY(h.go(location));
            english = settledTexts(h);
            // Two empty pages would compare equal, so an empty reference fails here.
            QVERIFY(!english.isEmpty());
        }
        ScreenHarness h({.language = QStringLiteral("af")});
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.go(location));
        const QStringList afrikaans = settledTexts(h);
        // Shows that the page really opened in Afrikaans; without it, a page that ignored the
        // language setting would pass.
        QVERIFY(afrikaans != english);
        // Changes the language of the running app and waits for that to finish. Nothing navigates
        // afterwards, so the texts read next belong to the page that was opened in Afrikaans.
        await(h.container().notifier(localeProvider).setLocale(QStringLiteral("en")));
        const QStringList switched = settledTexts(h);
        QVERIFY2(switched == english, qPrintable(difference(english, switched)));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }

    // A sheet open while the language changes: its chips and the errors it
    // shows follow the switch as its fixed texts do.
    void sheetAfterSwitch_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("emptied"); // a field emptied before the sheet's action is pressed
        QTest::addColumn<QString>("action");
        // Here the amount is emptied before the button is pressed. Rows with "" for `emptied`
        // press the action on the sheet just as it opened.
        QTest::newRow("record payment") << "/billing/invoices/" + kAmahleTuition << "recordPaymentAction"
                                        << "recordPaymentSheet" << "amountField" << "recordPaymentButton";
        QTest::newRow("add parent") << "/families/" + kKhumaloFamily << "parentsSectionAction"
                                    << "parentSheetContent" << "" << "saveParentButton";
        QTest::newRow("edit family") << "/families/" + kKhumaloFamily << "editFamily" << "editFamilyContent"
                                     << "familyNameField" << "saveFamilyButton";
        QTest::newRow("new family") << "/families" << "addFamily" << "createFamilyContent" << ""
                                    << "createFamilyButton";
    }
    void sheetAfterSwitch() {
        QFETCH(QString, location);
        QFETCH(QString, opener);
        QFETCH(QString, content);
        QFETCH(QString, emptied);
        QFETCH(QString, action);
        // Brings a sheet to the state under test, the same way in both languages: open it, empty
        // the field if one is named, then press the action so that errors show. Emptying must come
        // before the press. Any failed step gives nullptr, which the callers check.
        auto openSheet = [&](ScreenHarness &h) -> QQuickItem * {
            if (!h.signInQuickly(DemoUser::Owner) || !h.go(location) || !h.scrollTo(opener) || !h.click(opener))
                return nullptr;
            QQuickItem *sheet = h.waitFor(content);
            if (!sheet || (!emptied.isEmpty() && !h.typeInto(emptied, QString())) || !h.click(action))
                return nullptr;
            h.settle(250);
            return sheet;
        };
        // Reads the sheet alone, so texts of the page behind it play no part.
        auto textsOf = [](QQuickItem *sheet) {
            QStringList texts;
            textsUnder(sheet, texts);
            texts.sort();
            return texts;
        };
        QStringList english;
        {
            ScreenHarness h({.language = QStringLiteral("en")});
            QQuickItem *sheet = openSheet(h);
            QVERIFY(sheet);
            english = textsOf(sheet);
            QVERIFY(!english.isEmpty());
        }
        ScreenHarness h({.language = QStringLiteral("af")});
        QQuickItem *sheet = openSheet(h);
        QVERIFY(sheet);
        QVERIFY(textsOf(sheet) != english);
        // The sheet stays open and is not pressed again, so errors already on show must change
        // language by themselves.
        await(h.container().notifier(localeProvider).setLocale(QStringLiteral("en")));
        h.settle(250);
        // Tried repeatedly, as the sheet's texts may follow the switch a little later.
        KESTRIN_TRY_VERIFY2(textsOf(sheet) == english, qPrintable(difference(english, textsOf(sheet))));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }

    // An announcement posted a minute ago says so, and nine minutes later says
    // "9m ago" without anything being reloaded.
    void ageMovesOnWithTheClock() {
        const QDateTime posted = QDateTime::currentDateTime().addSecs(-60);
        // The four placeholders are school, sent_at, created_at and author. ISODate drops
        // milliseconds, so the stored time can be up to a second earlier than `posted`.
        ScreenHarness::server().store().query(
            "INSERT INTO announcements (school_id, title, body, sent_at, created_at, created_by, created_by_name) "
            "VALUES (?, 'Water play today', 'Bring a towel.', ?, ?, ?, 'The Owner')",
            {kSchool, posted.toUTC().toString(Qt::ISODate), posted.toUTC().toString(Qt::ISODate), kOwner});
        // The app's time is fixed at 30 seconds after posting, whatever the real time, so the age
        // starts at "0m ago". The test keeps its own pointer to move the clock later.
        auto clock = std::make_shared<FixedClock>(posted.addSecs(30));
        ScreenHarness h({.clock = clock});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.go(QStringLiteral("/announcements")));
        QQuickItem *screen = h.waitFor(QStringLiteral("announcementsScreen"));
        QVERIFY(screen);
        QPointer<AnnouncementsViewModel> vm = screen->findChild<AnnouncementsViewModel *>();
        QVERIFY(vm);
        // Finds the row by title, since other announcements may surround it, and turns role names
        // into role numbers through the model. Until the row has loaded it gives an empty text,
        // which the retrying comparisons below wait out.
        auto ageOf = [&vm]() -> QString {
            const QAbstractItemModel *m = vm->active();
            for (int i = 0; i < m->rowCount(); ++i)
                if (m->data(m->index(i, 0), m->roleNames().key("title")).toString() == QLatin1String("Water play today"))
                    return m->data(m->index(i, 0), m->roleNames().key("age")).toString();
            return {};
        };
        KESTRIN_TRY_COMPARE(ageOf(), QStringLiteral("0m ago"));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("0m ago")));
        // Forgets the requests made while loading, so the check further down sees only those made
        // after the clock moves.
        h.clearRequests();
        // 545 seconds is nine whole minutes with five to spare, so the lost milliseconds cannot
        // tip the age to 8 or 10.
        clock->set(posted.addSecs(9 * 60 + 5));
        KESTRIN_TRY_COMPARE(ageOf(), QStringLiteral("9m ago"));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("9m ago")));
        // No request for announcements means the new age was worked out from the row already held.
        QVERIFY(h.requestsTo(QStringLiteral("announcements")).isEmpty());
        // The row sits in the server's store, not in the harness, so it is removed by its title.
        ScreenHarness::server().store().query("DELETE FROM announcements WHERE title = 'Water play today'");
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }
};

QTEST_MAIN(TestLanguageSwitch)
#include "tst_language_switch.moc"
