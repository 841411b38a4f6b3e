#include "theme/kestrin_theme.h"

#include <QtTest>

using namespace kestrin;

static QColor argb(QRgb v) { return QColor::fromRgba(v); }

class TestKestrinTheme : public QObject {
    Q_OBJECT
private slots:
    // Values that differ between the themes, or stay the same where one might
    // expect them to follow the scheme.
    void lightAndDark_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        auto row = [](const char *path, QRgb l, QRgb d) { QTest::newRow(path) << QString::fromLatin1(path) << argb(l) << argb(d); };
        row("scheme.primary", 0xFF9DC49C, 0xFFC5DCC0);
        row("scheme.onPrimary", 0xFF1A3A1A, 0xFF003A00);
        row("scheme.error", 0xFFE79A9A, 0xFFFFB4AB);
        row("scheme.surface", 0xFFFFFFFF, 0xFF2A2A2A);
        row("scheme.outlineVariant", 0xFFE8E4DE, 0xFF2A2A2A);
        row("scheme.background", 0xFFFFFFFF, 0xFF121212);
        row("page", 0xFFFAF8F4, 0xFF1A1A1A);
        row("divider.color", 0xFFE8E4DE, 0xFF2A2A2A);
        row("icon.color", 0xFF6B7C6D, 0xFFB5B5B5);
        row("adaptive.successTint", 0xFFE8F5E8, 0xFF2D4A2D);
        row("adaptive.primaryTint", 0xFFE8F5E8, 0xFF1F2E1F);
        row("adaptive.outlineVariant", 0xFFE8E4DE, 0xFF2F2F2F);
        row("adaptive.surfaceVariant", 0xFFE8E3D8, 0xFF333333);
        // The same in both themes: only the scheme's primary changes.
        row("textButton.foreground", 0xFF9DC49C, 0xFF9DC49C);
        row("filledButton.background", 0xFF9DC49C, 0xFF9DC49C);
        row("filledButton.foreground", 0xFF1A3A1A, 0xFF1A3A1A);
        row("navigationBar.indicator", 0xD99DC49C, 0xD99DC49C);
        row("navigationBar.selectedIcon", 0xFF1A3A1A, 0xFF1A3A1A);
        row("navigationBar.selectedLabel.color", 0xFF6B9E6A, 0xFF9DC49C);
        row("syncBanner.pendingBackground", 0xFFF5C430, 0xFFF5C430);
        row("syncBanner.pendingForeground", 0xFF1A1200, 0xFF1A1200);
        row("syncBanner.offlineBackground", 0xFFE0E0E0, 0xFFE0E0E0);
        row("syncBanner.offlineForeground", 0xFF212121, 0xFF212121);
        row("appBar.shadowColor", 0xFFE8E4DE, 0x73000000);
        row("input.focusedBorderColor", 0xFF9DC49C, 0xFFC5DCC0);
        row("input.hintStyle.color", 0xFF9EAB9F, 0xFF7A7A7A);
        row("text.bodySmall.color", 0xFF6B7C6D, 0xFFB5B5B5);
        row("text.displayLarge.color", 0xFF2D3A2E, 0xFFEDEDED);
    }
    void lightAndDark() {
        QFETCH(QString, path);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        QCOMPARE(at(KestrinTheme::light().toVariantMap(), path).value<QColor>().rgba(), light.rgba());
        QCOMPARE(at(KestrinTheme::dark().toVariantMap(), path).value<QColor>().rgba(), dark.rgba());
    }

    // The typed groups read the theme in force: the banner's colours and
    // texts, the rail's texts.
    void typedGroups() {
        KestrinTheme theme(nullptr);
        for (bool dark : {false, true}) {
            theme.setDark(dark, false);
            const KestrinSyncBannerStyle banner = theme.syncBanner();
            QCOMPARE(banner.pendingBackground.rgba(), 0xFFF5C430u);
            QCOMPARE(banner.offlineForeground.rgba(), 0xFF212121u);
            QCOMPARE(banner.messageFont.pixelSize(), 13);
            QCOMPARE(banner.messageFont.weight(), QFont::Bold);
            QCOMPARE(banner.trailingFont.pixelSize(), 11);
            const KestrinNavigationRailStyle rail = theme.navigationRail();
            QCOMPARE(rail.productNameFont.pixelSize(), 20);
            QVERIFY(rail.productNameFont.weight() >= QFont::Bold);
            QCOMPARE(rail.labelFont.pixelSize(), 11);
            QCOMPARE(rail.selectedLabelFont.weight(), QFont::Bold);
            QCOMPARE(rail.extendedLabelFont.pixelSize(), 14);
            QCOMPARE(rail.extendedSelectedLabelFont.pixelSize(), 14);
            QCOMPARE(rail.labelFont.family(), QStringLiteral("Quicksand"));
        }
    }

    void shadowSetOnlyInLight() {
        QVERIFY(KestrinTheme::light().scheme.shadow.has_value());
        QVERIFY(!KestrinTheme::dark().scheme.shadow.has_value());
    }

    void textTheme_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<qreal>("spacing");
        QTest::newRow("displayLarge") << "displayLarge" << 32.0 << 800 << -0.5;
        QTest::newRow("headlineSmall") << "headlineSmall" << 18.0 << 600 << 0.0;
        QTest::newRow("bodyMedium") << "bodyMedium" << 14.0 << 500 << 0.0;
        QTest::newRow("labelLarge") << "labelLarge" << 14.0 << 700 << 0.2;
        QTest::newRow("labelSmall") << "labelSmall" << 10.0 << 600 << 0.5;
    }
    void textTheme() {
        QFETCH(QString, role);
        QFETCH(qreal, size);
        QFETCH(int, weight);
        QFETCH(qreal, spacing);
        for (const auto &theme : {KestrinTheme::light(), KestrinTheme::dark()}) {
            QCOMPARE(theme.text.size(), 15);
            const TextStyle style = theme.text.value(role);
            QCOMPARE(style.size, size);
            QCOMPARE(style.weight, weight);
            QCOMPARE(style.letterSpacing.value_or(0), spacing);
            QCOMPARE(style.font().family(), QStringLiteral("Quicksand"));
        }
    }

    void nearestWeight_data() {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("used");
        QTest::newRow("present") << 500 << 500;
        QTest::newRow("semibold goes bold") << 600 << 700;
        QTest::newRow("extrabold goes bold") << 800 << 700;
        QTest::newRow("thin goes light") << 100 << 300;
        QTest::newRow("black goes bold") << 900 << 700;
    }
    void nearestWeight() {
        QFETCH(int, wanted);
        QFETCH(int, used);
        QCOMPARE(nearestAvailableWeight(wanted, {300, 400, 500, 700}), used);
    }

    void adaptiveSets() {
        const auto &l = KestrinAdaptiveColors::light();
        const auto &d = KestrinAdaptiveColors::dark();
        QCOMPARE(KestrinAdaptiveColors::fieldNames().size(), 12);
        QCOMPARE(l.textMuted.rgba(), 0xFF9EAB9Fu);
        QCOMPARE(d.warningTint.rgba(), 0xFF2E2A14u);
        QCOMPARE(&KestrinAdaptiveColors::of(KestrinTheme::dark()) != nullptr, true);
        QCOMPARE(KestrinAdaptiveColors::of(KestrinTheme::dark()), d);
    }

    void lerp() {
        const auto &l = KestrinAdaptiveColors::light();
        const auto &d = KestrinAdaptiveColors::dark();
        QCOMPARE(l.lerp(nullptr, 0.7), l);
        QCOMPARE(l.lerp(&d, 0.0), l);
        QCOMPARE(l.lerp(&d, 1.0), d);
        const auto mid = l.lerp(&d, 0.5);
        QVERIFY(mid.background.red() < l.background.red() && mid.background.red() > d.background.red());
        // Alpha moves too.
        QCOMPARE(lerpColor(QColor(0, 0, 0, 0), QColor(0, 0, 0, 255), 0.5).alpha(), 127);
    }

    // The theme in force moves every colour over 200 ms.
    void animatedSwitch() {
        KestrinTheme theme(nullptr);
        QVERIFY(!theme.isDark());
        QSignalSpy spy(&theme, &KestrinTheme::changed);
        theme.setDark(true);
        QVERIFY(theme.isDark());
        QVERIFY(theme.isAnimating());
        QTRY_VERIFY(spy.count() >= 3);
        if (theme.isAnimating()) {
            const QColor page = theme.page();
            QVERIFY(page != argb(0xFFFAF8F4) || page != argb(0xFF1A1A1A));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!theme.isAnimating(), 1000);
        QCOMPARE(theme.values(), KestrinTheme::dark().toVariantMap());
        QCOMPARE(theme.adaptiveColors(), KestrinAdaptiveColors::dark());
        theme.setDark(false, false);
        QCOMPARE(theme.values(), KestrinTheme::light().toVariantMap());
    }

private:
    static QVariant at(const QVariantMap &map, const QString &path) {
        QVariant v = map;
        for (const QString &part : path.split('.'))
            v = v.toMap().value(part);
        return v;
    }
};

QTEST_MAIN(TestKestrinTheme)
#include "tst_kestrin_theme.moc"
