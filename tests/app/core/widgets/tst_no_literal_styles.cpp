// Views take their colours, corner radii, type sizes and font families from
// KestrinTheme: no QML file of the project writes a colour, a radius, a font
// size or a font family as a number or a name of its own.
#include "qml_source_scan.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFloat16>
#include <QTest>

using namespace kestrin::test;

namespace {

// Whether a binding's expression is, or chooses between, plain numbers
// ("14", "extended ? 14 : 11"); a number that scales a role ("radius * 0.55")
// is not a literal style. With `zeroAllowed`, a plain 0 passes.
bool hasLiteralNumber(const QString &expression, bool zeroAllowed) {
    // A number counts when it follows the start of the expression, "?" or ":" and is followed by
    // the end, ":", ";" or "}". The closing mark is only looked at, not consumed, so in
    // "rail.extended ? 14 : 11" the ":" after 14 can still open the match for 11. In
    // "avatar.radius * 0.55" the number follows "*" and does not match.
    static const QRegularExpression branch(
        QLatin1String(R"((?:^|[?:])\s*(-?\d+(?:\.\d+)?)\s*(?=$|[:;}]))"));
    for (auto it = branch.globalMatch(expression); it.hasNext();) {
        const auto match = it.next();
        // The value is compared as a number, so "0.0" passes like "0". In "current ? 8 : 0" the 8
        // already decides, whatever the other branch holds.
        if (!(zeroAllowed && match.captured(1).toDouble() == 0))
            return true;
    }
    return false;
}

// What a line of QML (comments removed) writes as a literal style: "size",
// "radius", "colour", "font"; empty when it writes none. A family written as a
// name ("monospace", "Quicksand") is a font the machine may lack or map to
// one of its own.
QStringList literalStyles(const QString &line) {
    QStringList found;
    // The lower-case names need a word boundary before them, the capitalised ones do not, which is
    // how an alias such as "fontPixelSize" is caught.
    static const QRegularExpression size(QLatin1String(R"((?:\bpixelSize|\bpointSize|PixelSize|PointSize)\s*:(.*))"));
    // The capture stops at ";" so that a second radius on the same line gets a match of its own.
    static const QRegularExpression radius(QLatin1String(R"((?:\bradius|Radius)\s*:([^;]*))"));
    // The quote has to come straight after the colon, so a family bound to a role does not match.
    static const QRegularExpression family(QLatin1String("(?:\\bfamily|Family)\\s*:\\s*[\"']"));
    static const QRegularExpression colourCall(QLatin1String(R"(\bQt\s*\.\s*(?:rgba|hsla|hsva|color)\s*\()"));
    // A string literal in double or single quotes: its content in group 2.
    static const QRegularExpression string(QStringLiteral("([\"'])((?:\\\\.|(?!\\1).)*)\\1"));
    static const QRegularExpression hex(QLatin1String(R"(^#[0-9a-fA-F]{3,8}$)"));
    // "transparent" is taken out of Qt's colour names because it paints nothing and so needs no
    // role from the theme.
    static const QStringList names = [] {
        QStringList n = QColor::colorNames();
        n.removeAll(QStringLiteral("transparent"));
        return n;
    }();

    const auto sizeMatch = size.match(line);
    // The expression is cut at the first ";" to keep numbers of later bindings on the line out of
    // it. Zero is not allowed here, unlike for a radius.
    if (sizeMatch.hasMatch() && hasLiteralNumber(sizeMatch.captured(1).section(u';', 0, 0), false))
        found << QStringLiteral("size");
    for (auto it = radius.globalMatch(line); it.hasNext();) {
        if (hasLiteralNumber(it.next().captured(1), true)) {
            found << QStringLiteral("radius");
            break;
        }
    }
    bool colour = colourCall.match(line).hasMatch();
    // Every string on the line is tried, whatever it is bound to, because colours also reach
    // canvas calls and function arguments. The loop ends at the first colour found.
    for (auto it = string.globalMatch(line); !colour && it.hasNext();) {
        // The whole content of the string is compared, in lower case: "White" is a colour, while a
        // path ending in "white.svg" is not.
        const QString content = it.next().captured(2).trimmed();
        colour = hex.match(content).hasMatch() || names.contains(content.toLower());
    }
    if (colour)
        found << QStringLiteral("colour");
    if (family.match(line).hasMatch())
        found << QStringLiteral("font");
    // Each kind appears at most once and in the fixed order size, radius, colour, font; callers
    // that compare lists depend on that order.
    return found;
}

} // namespace

// Checks literalStyles() and the comment removal on small samples first, then applies both to the
// project's QML files, so a failure in the samples explains a surprising result in the last test.
class TestNoLiteralStyles : public QObject {
    Q_OBJECT
private slots:
    // The check itself.
    void detects_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected");
        const QStringList none, size{QStringLiteral("size")}, radius{QStringLiteral("radius")},
            colour{QStringLiteral("colour")};
        QTest::newRow("pixel size") << "font.pixelSize: 14" << size;
        QTest::newRow("point size") << "font.pointSize: 10.5" << size;
        QTest::newRow("size alias") << "fontPixelSize: 24" << size;
        QTest::newRow("size choice") << "font.pixelSize: rail.extended ? 14 : 11" << size;
        QTest::newRow("size role") << "font.pixelSize: KestrinTheme.text.bodyMedium.size" << none;
        QTest::newRow("scaled size") << "font.pixelSize: Math.max(1, avatar.radius * 0.55)" << none;
        QTest::newRow("radius") << "radius: 16" << radius;
        QTest::newRow("radius after others") << "width: 96; height: 96; radius: 48" << radius;
        QTest::newRow("radius property") << "property real cornerRadius: 14" << radius;
        QTest::newRow("radius choice") << "radius: current ? 8 : 0" << radius;
        QTest::newRow("radius zero") << "radius: 0" << none;
        QTest::newRow("radius from size") << "radius: width / 2" << none;
        QTest::newRow("radius role") << "radius: KestrinTheme.radius.card" << none;
        QTest::newRow("hex") << "color: \"#9DC49C\"" << colour;
        QTest::newRow("hex in a call") << "color: KestrinTheme.withOpacity('#9DC49C', 0.08)" << colour;
        QTest::newRow("name") << "border.color: \"white\"" << colour;
        QTest::newRow("name assigned") << "ctx.strokeStyle = \"White\"" << colour;
        QTest::newRow("rgba") << "color: Qt.rgba(1, 1, 1, 0.12)" << colour;
        QTest::newRow("hsla") << "color: Qt.hsla(0.3, 0.5, 0.5, 1)" << colour;
        QTest::newRow("transparent") << "color: \"transparent\"" << none;
        QTest::newRow("role") << "color: KestrinTheme.adaptive.textPrimary" << none;
        QTest::newRow("text") << "text: qsTr(\"Sign in\")" << none;
        QTest::newRow("path") << "source: \"qrc:/Kestrin/App/assets/icons/white.svg\"" << none;
        // The expected list is joined in the order literalStyles() reports, radius before colour.
        QTest::newRow("two") << "radius: 12; color: \"black\"" << (radius + colour);
        const QStringList font{QStringLiteral("font")};
        QTest::newRow("generic family") << "font.family: \"monospace\"" << font;
        QTest::newRow("family property") << "fontFamily: 'Quicksand'" << font;
        QTest::newRow("family role") << "font.family: KestrinTheme.codeFontFamily" << none;
        QTest::newRow("family text") << "text: qsTr(\"Family\")" << none;
    }
    void detects() {
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        QCOMPARE(literalStyles(line), expected);
    }

    void commentsDoNotCount() {
        const QString text = QStringLiteral("radius: 4 // was 8\n/* color: \"red\"\n radius: 3 */ x: 1\n"
                                            "source: \"qrc://a/b\" // \"red\"\n");
        const QStringList lines = withoutComments(text).split(u'\n');
        // The sample ends with a line break, so the split gives four lines and an empty fifth. The
        // count also shows that removing a block comment keeps its line breaks, on which reported
        // line numbers rest.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(literalStyles(lines[0]), QStringList{QStringLiteral("radius")});
        QVERIFY(literalStyles(lines[1]).isEmpty());
        QVERIFY(literalStyles(lines[2]).isEmpty());
        QVERIFY(lines[2].contains(QStringLiteral("x: 1")));
        // The "//" inside the quoted address must not start a comment, while the one after it
        // must.
        QVERIFY(literalStyles(lines[3]).isEmpty());
        QVERIFY(lines[3].contains(QStringLiteral("qrc://a/b")));
    }

    void noQmlFileWritesLiteralStyles() {
        QStringList unreadable;
        const auto sources = projectQmlSourceLines(&unreadable);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u'\n')));
        // A scan that found no files would report no offences, so a minimum number of files is
        // required before the result means anything.
        QVERIFY(sources.size() >= 20);
        QStringList offences;
        for (const auto &[relative, lines] : sources) {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QStringList kinds = literalStyles(lines[i]);
                if (kinds.isEmpty())
                    continue;
                // The kinds and the source line go in through one arg() call, the last one, so a
                // "%1" in the QML line is not taken for a placeholder.
                offences << QStringLiteral("%1:%2: literal %3: %4")
                                .arg(relative)
                                .arg(i + 1)
                                .arg(kinds.join(u'/'), lines[i].trimmed());
            }
        }
        QVERIFY2(offences.isEmpty(), qPrintable(QStringLiteral("use KestrinTheme's roles:\n") + offences.join(u'\n')));
    }
};

// Q_OBJECT stands in a .cpp file here, so the moc output has to be included at the end of it.
QTEST_MAIN(TestNoLiteralStyles)
#include "tst_no_literal_styles.moc"
