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
#include "test_waits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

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
    // Without a user by then, the greeting the caller compares is the wrong one.
    static_cast<void>(QTest::qWaitFor([&] { return vm->hasUser(); }, kestrin::test::kPatienceMs));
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

    void choosesTheEmojiFamily_data() {
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("colour before black-and-white")
            << QStringList{"Quicksand", "Noto Emoji", "Noto Color Emoji"} << QStringLiteral("Noto Color Emoji");
        QTest::newRow("macOS") << QStringList{"Helvetica", "Apple Color Emoji"} << QStringLiteral("Apple Color Emoji");
        QTest::newRow("only black-and-white") << QStringList{"Quicksand", "Noto Emoji"} << QStringLiteral("Noto Emoji");
        QTest::newRow("none") << QStringList{"Quicksand", "DejaVu Sans"} << QString();
    }
    void choosesTheEmojiFamily() {
        QFETCH(QStringList, families);
        QFETCH(QString, chosen);
        QCOMPARE(emojiFamilyAmong(families), chosen);
    }

    // The faces of the moods, the nappy drop and others are drawn in colour
    // in the app's fonts (the theme's and the default), not as the black
    // outlines another fallback font holds.
    void facesAreDrawnInColour_data() {
        QTest::addColumn<QString>("emoji");
        QTest::newRow("happy") << QStringLiteral("\U0001F60A");
        QTest::newRow("tired") << QStringLiteral("\U0001F634");
        QTest::newRow("upset") << QStringLiteral("\U0001F622");
        QTest::newRow("unwell") << QStringLiteral("\U0001F912");
        QTest::newRow("wet") << QStringLiteral("\U0001F4A7");
        QTest::newRow("sun") << QStringLiteral("\u2600\uFE0F");
    }
    void facesAreDrawnInColour() {
        QFETCH(QString, emoji);
        QFont quicksand(QStringLiteral("Quicksand"));
        quicksand.setPixelSize(40);
        const QFont font = withFallbackFonts(quicksand);
        QVERIFY(font.families().contains(QStringLiteral("Noto Color Emoji")));
        QCOMPARE(font.families().first(), QStringLiteral("Quicksand"));
        // The text fallback the setup installs comes after the emoji font.
        QCOMPARE(font.families().last(), kTextFallbackFamily);
        QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(image.rect(), Qt::AlignCenter, emoji);
        }
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)).hsvSaturation() > 80)
                    ++coloured;
        QVERIFY2(coloured > 40, qPrintable(QStringLiteral("%1 coloured pixels").arg(coloured)));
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
