// Texts whose look the screens name without giving its colours read on what
// they stand on (4.5:1), in light and in dark: the sign-up screen's failure
// banner, a staff invite code just generated on its green panel, and the
// label of the child log editor's sunscreen switch in its sheet. With
// KESTRIN_SCREENSHOT_DIR set, each leaves a picture of what it checked.
#include "screen_harness.h"
#include "school_days.h"

#include "standin_server.h"
#include "support/clock.h"
#include "test_waits.h"
#include "theme/contrast.h"

#include <QFloat16>
#include <QQuickItem>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");

// The nearest item at or above `item` that paints a fill (a Rectangle's colour).
QColor groundOf(const QQuickItem *item) {
    for (const QQuickItem *up = item; up; up = up->parentItem()) {
        if (up->inherits("QQuickRectangle")) {
            const QColor fill = up->property("color").value<QColor>();
            if (fill.isValid() && fill.alpha() == 255)
                return fill;
        }
        // A popup draws its fill as its background.
        if (up->inherits("QQuickPopupItem") || up->inherits("QQuickControl")) {
            auto *background = up->property("background").value<QQuickItem *>();
            if (background && background->inherits("QQuickRectangle")) {
                const QColor fill = background->property("color").value<QColor>();
                if (fill.isValid() && fill.alpha() == 255)
                    return fill;
            }
        }
    }
    return {};
}

QString describe(const QColor &ink, const QColor &ground) {
    return QStringLiteral("%1 on %2: %3:1")
        .arg(ink.name(QColor::HexArgb), ground.name(QColor::HexArgb))
        .arg(contrastRatio(ink, ground), 0, 'f', 2);
}

#define READS(ink, ground)                                                                                             \
    QVERIFY2((ground).isValid() && contrastRatio((ink), (ground)) >= kReadableContrast, qPrintable(describe((ink), (ground))))
#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

class TestReadableTexts : public QObject {
    Q_OBJECT

private slots:
    void init() { ScreenHarness::resetServer(); }
    void cleanupTestCase() { ScreenHarness::resetServer(); }

    void looks_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // A code that is no code: the failure shows above the form, on its red tint.
    void signUpFailureBanner_data() { looks_data(); }
    void signUpFailureBanner() {
        QFETCH(bool, dark);
        ScreenHarness h({.dark = dark});
        h.settle(500);
        QVERIFY(h.click(h.waitFor(QStringLiteral("signUpButton"))));
        QVERIFY(h.waitFor(QStringLiteral("signUpScreen")));
        h.settle(500);
        QVERIFY(h.typeInto(QStringLiteral("inviteCodeField"), QStringLiteral("WRNG-1234")));
        QVERIFY(h.typeInto(QStringLiteral("firstNameField"), QStringLiteral("Thandi")));
        QVERIFY(h.typeInto(QStringLiteral("surnameField"), QStringLiteral("Mokoena")));
        QVERIFY(h.typeInto(QStringLiteral("emailField"), QStringLiteral("new.teacher@demo.kestrin.test")));
        QVERIFY(h.typeInto(QStringLiteral("passwordField"), QStringLiteral("a long enough password")));
        QVERIFY(h.click(QStringLiteral("createAccountButton")));
        QQuickItem *text = nullptr;
        KESTRIN_TRY_VERIFY((text = h.find(QStringLiteral("errorBannerText"))) && text->isVisible()
                           && !text->property("text").toString().isEmpty());
        h.settle(400); // the theme's animation
        h.saveScreenshot(QStringLiteral("readable_signup_banner_") + QString::fromLatin1(QTest::currentDataTag()));
        READS(text->property("color").value<QColor>(), groundOf(text));
        NO_WARNINGS(h);
    }

    // The dialog of a new staff invite code: the code on its pale green panel.
    void newStaffInviteCode_data() { looks_data(); }
    void newStaffInviteCode() {
        QFETCH(bool, dark);
        ScreenHarness h({.dark = dark});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/staff")));
        QVERIFY(h.click(h.waitFor(QStringLiteral("inviteRole_teacher"))));
        QVERIFY(h.click(QStringLiteral("generateInviteButton")));
        QQuickItem *code = h.waitFor(QStringLiteral("dialogInviteCode"));
        QVERIFY(code);
        KESTRIN_TRY_VERIFY(!code->property("text").toString().isEmpty());
        h.settle(400);
        h.saveScreenshot(QStringLiteral("readable_invite_code_") + QString::fromLatin1(QTest::currentDataTag()));
        READS(code->property("color").value<QColor>(), groundOf(code->parentItem()));
        NO_WARNINGS(h);
    }

    // The sunscreen switch of a class that tracks it, in the log editor's sheet.
    void sunscreenSwitch_data() { looks_data(); }
    void sunscreenSwitch() {
        QFETCH(bool, dark);
        ScreenHarness::server().store().exec(
            QStringLiteral("UPDATE class_daily_log_config SET track_sunscreen = 1 WHERE class_id = ?"), {kButterflies});
        const QDate day = schoolDayAtOrBefore(QDate::currentDate());
        ScreenHarness h({.dark = dark, .clock = std::make_shared<FixedClock>(QDateTime(day, QTime(10, 0)))});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/daily-log/") + kButterflies));
        QVERIFY(h.click(h.waitFor(QStringLiteral("tile_") + kAmahle)));
        QQuickItem *toggle = h.scrollTo(QStringLiteral("sunscreenSwitch"));
        QVERIFY(toggle);
        auto *label = toggle->property("contentItem").value<QQuickItem *>();
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QStringLiteral("Sunscreen applied"));
        h.settle(400);
        h.saveScreenshot(QStringLiteral("readable_sunscreen_") + QString::fromLatin1(QTest::currentDataTag()));
        READS(label->property("color").value<QColor>(), groundOf(toggle->parentItem()));
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestReadableTexts)
#include "tst_readable_texts.moc"
