// Emoji where the screens give them: the project's setup installs a colour
// emoji font, so this machine has one; on a machine without any, the two
// places that carry an emoji as decoration (the greeting's emoji of the hour,
// the language flags) leave it out instead of drawing a box.
#include "auth/auth_fixture.h"

#include "features/dashboard/dashboard_decisions.h"
#include "features/dashboard/dashboard_view_model.h"
#include "features/profile/profile_view_model.h"
#include "support/clock.h"
#include "support/emoji_font.h"
#include "providers/shared_preferences.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QtTest>

using namespace kestrin;
using namespace ::testing;

namespace {

// Undoes an override when the test ends.
struct EmojiFont {
    explicit EmojiFont(std::optional<bool> installed) { overrideEmojiFontInstalled(installed); }
    ~EmojiFont() { overrideEmojiFontInstalled(std::nullopt); }
};

QString greetingAt(int hour, bool fontInstalled) {
    EmojiFont font(fontInstalled);
    const QDateTime moment(QDate(2026, 3, 2), QTime(hour, 10));
    QTemporaryDir prefsDir;
    auto prefs = FilePreferencesStore::open(prefsDir.filePath(QStringLiteral("preferences.json")));
    AuthFixture f{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<FixedClock>(moment))),
                   sharedPreferencesProvider.overrideWithValue(std::shared_ptr<SharedPreferences>(prefs))}};
    await(f.container->notifier(authNotifierProvider).signInWithEmail(kTeacher, f.server.demoPassword()));
    auto vm = makeViewModel<DashboardViewModel>(*f.container);
    QTest::qWaitFor([&] { return vm->hasUser(); }, 5000);
    return vm->greeting();
}

} // namespace

class TestEmojiFallbacks : public QObject {
    Q_OBJECT
private slots:
    void recognisesEmojiFamilies_data() {
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<bool>("emoji");
        QTest::newRow("Debian's colour emoji") << QStringList{"Quicksand", "Noto Color Emoji"} << true;
        QTest::newRow("macOS") << QStringList{"Apple Color Emoji"} << true;
        QTest::newRow("lower case") << QStringList{"twemoji"} << true;
        QTest::newRow("none") << QStringList{"Quicksand", "DejaVu Sans", "Material Icons"} << false;
        QTest::newRow("empty") << QStringList{} << false;
    }
    void recognisesEmojiFamilies() {
        QFETCH(QStringList, families);
        QFETCH(bool, emoji);
        QCOMPARE(hasEmojiFamily(families), emoji);
    }

    // The machine the tests run on was set up by scripts/setup.sh.
    void thisMachineHasTheEmojiFont() {
        QVERIFY2(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")),
                 "run scripts/setup.sh: the colour emoji font (fonts-noto-color-emoji) is missing");
        QVERIFY(emojiFontInstalled());
        // And it draws the moods and nappies the daily log shows.
        const QFont font(QStringLiteral("Noto Color Emoji"));
        const QFontMetrics metrics(font);
        for (const char32_t emoji : {U'\U0001F60A', U'\U0001F634', U'\U0001F622', U'\U0001F912', U'\U0001F4A7',
                                     U'\U0001F4A9', U'\U0001FA72', U'\u2705', U'\U0001F334', U'\U0001F382'})
            QVERIFY2(metrics.inFontUcs4(emoji), qPrintable(QString::number(emoji, 16)));
    }

    void greetingCarriesTheEmojiOfTheHour_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<bool>("fontInstalled");
        QTest::addColumn<QString>("expected");
        for (int hour : {3, 8, 11, 15, 20}) {
            QTest::addRow("%02d h, with the font", hour)
                << hour << true << dashboard::greeting(hour) + u' ' + dashboard::greetingEmoji(hour);
            QTest::addRow("%02d h, without", hour) << hour << false << dashboard::greeting(hour);
        }
    }
    void greetingCarriesTheEmojiOfTheHour() {
        QFETCH(int, hour);
        QFETCH(bool, fontInstalled);
        QFETCH(QString, expected);
        QCOMPARE(greetingAt(hour, fontInstalled), expected);
    }

    void languageFlagsNeedTheFont() {
        {
            EmojiFont font(true);
            QVERIFY(ProfileViewModel::showsFlags());
        }
        {
            EmojiFont font(false);
            QVERIFY(!ProfileViewModel::showsFlags());
        }
        QCOMPARE(ProfileViewModel::showsFlags(), hasEmojiFamily(QFontDatabase::families()));
    }
};

QTEST_MAIN(TestEmojiFallbacks)
#include "tst_emoji_fallbacks.moc"
