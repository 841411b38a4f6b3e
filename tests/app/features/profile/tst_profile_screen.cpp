// The profile screen signed in as the demo teacher, in both looks and both
// languages: it loads without a QML warning, shows the teacher, opens the
// change-password sheet, and switches the theme from its card. With
// KESTRIN_SCREENSHOT_DIR set it leaves pictures of itself there (the top,
// the appearance cards, and the password sheet).
#include "screen_harness.h"

#include "core/backend/supabase_client.h"
#include "features/profile/profile_view_model.h"
#include "features/shell/kestrin_staff_app.h"
#include "test_waits.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// The profile screen, signed in as the demo teacher with the given date of
// birth ("" for none), theme and language.
struct Profile {
    std::unique_ptr<ScreenHarness> h;
    QQuickItem *item = nullptr;
    ProfileViewModel *vm = nullptr;

    bool open(const QString &theme, const QString &locale, int width, const QString &birthday) {
        ScreenHarness::server().store().exec("UPDATE user_profiles SET date_of_birth = ? WHERE id = ?",
                                             {birthday.isEmpty() ? QVariant() : QVariant(birthday),
                                              demoUserId(DemoUser::Teacher)});
        h = std::make_unique<ScreenHarness>(
            ScreenOptions{.language = locale, .dark = theme == QLatin1String("dark"), .size = QSize(width, 900)});
        if (!h->signInQuickly(DemoUser::Teacher) || !h->go(QStringLiteral("/profile")))
            return false;
        item = h->waitFor(QStringLiteral("profileScreen"));
        vm = item ? item->findChild<ProfileViewModel *>() : nullptr;
        return vm && QTest::qWaitFor([this] { return vm->hasUser() && !vm->loadingBirthday(); }, kPatienceMs);
    }
};

} // namespace

class TestProfileScreen : public QObject {
    Q_OBJECT

private slots:
    void screen_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        for (const char *theme : {"light", "dark"})
            for (const char *locale : {"en", "af"})
                for (int width : {1280, 760})
                    QTest::addRow("%s %s %d", theme, locale, width) << theme << locale << width;
    }
    void screen() {
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        QFETCH(int, width);

        Profile p;
        QVERIFY(p.open(theme, locale, width, QStringLiteral("1988-04-12")));
        ScreenHarness &h = *p.h;
        QQuickItem *item = p.item;
        ProfileViewModel *vm = p.vm;
        KestrinStaffApp &app = h.app();
        KESTRIN_TRY_VERIFY(h.showsText(item, vm->fullName()));
        KESTRIN_TRY_VERIFY(h.showsText(item, QStringLiteral("12 April 1988")));
        if (locale == QLatin1String("en")) {
            QVERIFY(h.showsText(item, QStringLiteral("Personal Information")));
            QVERIFY(h.showsText(item, QStringLiteral("Teacher")));
        }
        QCOMPARE(vm->themeOption(), theme);
        QCOMPARE(vm->languageOption(), locale);
        const QString name = QStringLiteral("profile_%1_%2_%3").arg(theme, locale).arg(width);
        h.saveScreenshot(name);

        // The appearance cards.
        auto *list = item->findChild<QObject *>(QStringLiteral("profileList"));
        auto *card = item->findChild<QQuickItem *>(QStringLiteral("themeSelectorCard"));
        QVERIFY(list && card);
        list->setProperty("contentY", card->mapToItem(list->property("contentItem").value<QQuickItem *>(), QPointF()).y() -
                                          120);
        QTest::qWait(200);
        h.saveScreenshot(QStringLiteral("profile_appearance_%1_%2_%3").arg(theme, locale).arg(width));

        // The password sheet.
        auto *sheet = item->findChild<QObject *>(QStringLiteral("passwordSheet"));
        QVERIFY(sheet);
        QMetaObject::invokeMethod(sheet, "show", Q_ARG(QVariant, QVariant()));
        KESTRIN_TRY_VERIFY(sheet->property("contentObject").value<QObject *>());
        QCOMPARE(sheet->property("contentObject").value<QObject *>()->objectName(), QStringLiteral("changePasswordSheet"));
        QTest::qWait(500);
        h.saveScreenshot(QStringLiteral("profile_password_%1_%2_%3").arg(theme, locale).arg(width));
        QMetaObject::invokeMethod(sheet, "dismiss");
        QTest::qWait(400);

        // A tap on the other look switches the whole app at once.
        auto *other = item->findChild<QQuickItem *>(theme == QLatin1String("light") ? QStringLiteral("themeDark")
                                                                                    : QStringLiteral("themeLight"));
        QVERIFY(other);
        QVERIFY(h.click(other));
        KESTRIN_TRY_COMPARE(app.isDark(), theme == QLatin1String("light"));
        QTest::qWait(300);

        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }

    // Through the screen itself: the name editor, the birthday picker opened
    // on the stored date, and the dialogs that do nothing when cancelled.
    void interactions() {
        Profile p;
        QVERIFY(p.open(QStringLiteral("light"), QStringLiteral("en"), 1280, QString()));
        ScreenHarness &h = *p.h;
        QQuickItem *item = p.item;
        ProfileViewModel *vm = p.vm;
        h.clearRequests();

        // The pencil opens the editor with the name; the field edits the draft.
        auto *edit = item->findChild<QQuickItem *>(QStringLiteral("profileEditName"));
        QVERIFY(edit);
        QVERIFY(h.click(edit));
        KESTRIN_TRY_VERIFY(vm->editingName());
        auto *field = item->findChild<QQuickItem *>(QStringLiteral("profileNameField"));
        QVERIFY(field && field->isVisible());
        QCOMPARE(field->property("text").toString(), vm->fullName());
        auto *cancel = item->findChild<QQuickItem *>(QStringLiteral("profileCancelName"));
        QVERIFY(h.click(cancel));
        KESTRIN_TRY_VERIFY(!vm->editingName());

        // The birthday picker opens on 1 January 1990 without a stored date,
        // between 1 January 1940 and today; cancelling writes nothing.
        auto *picker = item->findChild<QObject *>(QStringLiteral("birthdayPicker"));
        QVERIFY(picker);
        QCOMPARE(picker->property("initialDate").toDate(), QDate(1990, 1, 1));
        QCOMPARE(picker->property("firstDate").toDate(), QDate(1940, 1, 1));
        QCOMPARE(picker->property("lastDate").toDate(), QDate::currentDate());
        auto *birthday = item->findChild<QQuickItem *>(QStringLiteral("birthdayButton"));
        QVERIFY(birthday && birthday->isEnabled());
        QVERIFY(h.click(birthday));
        KESTRIN_TRY_VERIFY(picker->property("opened").toBool());
        QMetaObject::invokeMethod(picker, "finish", Q_ARG(QVariant, false));
        KESTRIN_TRY_VERIFY(!picker->property("visible").toBool());

        // Cancelling the sign-out and the deletion does nothing.
        for (const char *name : {"confirmSignOut", "confirmDelete"}) {
            auto *button = item->findChild<QQuickItem *>(QLatin1String(name) == QLatin1String("confirmSignOut")
                                                             ? QStringLiteral("signOutButton")
                                                             : QStringLiteral("deleteAccountButton"));
            auto *dialog = item->findChild<QObject *>(QLatin1String(name));
            QVERIFY(button && dialog);
            QVERIFY(h.click(button));
            KESTRIN_TRY_VERIFY(dialog->property("opened").toBool());
            h.key(Qt::Key_Escape); // declines
            KESTRIN_TRY_VERIFY(!dialog->property("visible").toBool());
        }
        QTest::qWait(200);
        QVERIFY(vm->hasUser());
        QVERIFY(h.client().auth().currentSession());
        QVERIFY(h.requestsUnder(QStringLiteral("/functions/v1/delete-account")).isEmpty());
        QVERIFY(h.requestsTo(QStringLiteral("user_profiles")).isEmpty());
        QVERIFY(h.requestsUnder(QStringLiteral("/auth/v1/logout")).isEmpty());
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }
};

QTEST_MAIN(TestProfileScreen)
#include "tst_profile_screen.moc"
