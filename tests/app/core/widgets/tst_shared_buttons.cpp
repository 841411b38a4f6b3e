// Buttons of one kind look alike: screens take their buttons from the shared
// components (filled, outlined, text), never a plain toolkit Button, whose
// Material style draws its label in capitals; and no shared button's label is
// upper-cased.
#include "qml_source_scan.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

using namespace kestrin::test;

namespace {

// Whether a line of QML (comments removed) declares a plain toolkit Button
// (as an object or as a file's root); ToolButton, RoundButton and the shared
// Kestrin…Button are other types.
bool declaresPlainButton(const QString &line) {
    static const QRegularExpression plain(QLatin1String(R"((?:^|[^\w.])(?:\w+\.)?Button\s*\{)"));
    return plain.match(line).hasMatch();
}

// Plain buttons a screen keeps on purpose, as "file:objectName", each with why.
const QStringList kAllowed = {
    // The round send button of a conversation: an icon that turns into a
    // spinner while sending; no shared button draws an icon alone.
    QStringLiteral("app/features/messages/ThreadContent.qml:sendMessage"),
};

// The objectName given within the few lines after `line` (the button's own),
// or an empty string.
QString objectNameAfter(const QStringList &lines, qsizetype line) {
    static const QRegularExpression name(QLatin1String(R"(^\s*objectName\s*:\s*"([^"]*)\")"));
    for (qsizetype i = line + 1; i < lines.size() && i <= line + 4; ++i) {
        const auto m = name.match(lines[i]);
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
}

} // namespace

class TestSharedButtons : public QObject {
    Q_OBJECT
private slots:
    // The scan itself.
    void detects_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("plain");
        QTest::newRow("object") << "                Button {" << true;
        QTest::newRow("root") << "Button {" << true;
        QTest::newRow("no space") << "Button{ text: qsTr(\"Save\") }" << true;
        QTest::newRow("after colon") << "delegate: Button { text: name }" << true;
        QTest::newRow("qualified") << "T.Button {" << true;
        QTest::newRow("tool") << "ToolButton {" << false;
        QTest::newRow("round") << "RoundButton {" << false;
        QTest::newRow("filled") << "KestrinFilledButton {" << false;
        QTest::newRow("text") << "KestrinTextButton {" << false;
        QTest::newRow("outlined") << "KestrinOutlinedButton {" << false;
        QTest::newRow("busy") << "KestrinBusyButton {" << false;
        QTest::newRow("property") << "property Button target" << false;
        QTest::newRow("attached") << "DialogButtonBox.buttonRole: DialogButtonBox.RejectRole" << false;
        QTest::newRow("string") << "text: qsTr(\"Button {\")" << false;
    }
    void detects() {
        QFETCH(QString, line);
        QFETCH(bool, plain);
        // A quoted "Button {" is text, not a declaration.
        static const QRegularExpression strings(QStringLiteral("\"(?:\\\\.|[^\"\\\\])*\""));
        QString code = line;
        code.replace(strings, QStringLiteral("\"\""));
        QCOMPARE(declaresPlainButton(code), plain);
    }

    void screensUseSharedButtons() {
        QStringList unreadable;
        const auto sources = projectQmlSourceLines(&unreadable);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u'\n')));
        QVERIFY(sources.size() >= 20);
        static const QRegularExpression strings(QStringLiteral("\"(?:\\\\.|[^\"\\\\])*\""));
        QStringList offences;
        int screens = 0;
        for (const auto &[relative, lines] : sources) {
            // The shared components themselves are built on the toolkit's.
            if (!relative.startsWith(QLatin1String("app/")))
                continue;
            ++screens;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                QString code = lines[i];
                code.replace(strings, QStringLiteral("\"\""));
                if (!declaresPlainButton(code))
                    continue;
                const QString key = relative + u':' + objectNameAfter(lines, i);
                if (kAllowed.contains(key))
                    continue;
                offences << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines[i].trimmed());
            }
        }
        QVERIFY(screens >= 20);
        QVERIFY2(offences.isEmpty(),
                 qPrintable(QStringLiteral("use KestrinFilledButton, KestrinOutlinedButton or KestrinTextButton:\n")
                            + offences.join(u'\n')));
    }

    // Every shared button draws its label as written ("Save", never "SAVE"),
    // in the app's controls style, in either language.
    void sharedButtonsKeepTheirCase_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("button");        // objectName of the toolkit button inside, or empty for the root
        QTest::addColumn<QString>("textProperty");  // where the label's text is given
        QTest::addColumn<bool>("flat");
        QTest::newRow("filled") << "KestrinFilledButton.qml" << "" << "text" << false;
        QTest::newRow("outlined") << "KestrinOutlinedButton.qml" << "" << "text" << false;
        QTest::newRow("text") << "KestrinTextButton.qml" << "" << "text" << false;
        QTest::newRow("busy") << "KestrinBusyButton.qml" << "busyButton" << "text" << false;
        QTest::newRow("busy flat") << "KestrinBusyButton.qml" << "busyButton" << "text" << true;
        QTest::newRow("extended fab") << "KestrinExtendedFab.qml" << "" << "text" << false;
        QTest::newRow("dialog cancel") << "KestrinDialogActions.qml" << "dialogCancelButton" << "cancelLabel" << false;
        QTest::newRow("dialog confirm") << "KestrinDialogActions.qml" << "dialogConfirmButton" << "confirmLabel" << false;
        QTest::newRow("section action") << "KestrinSectionLabel.qml" << "sectionAction" << "actionText" << false;
    }
    void sharedButtonsKeepTheirCase() {
        QFETCH(QString, file);
        QFETCH(QString, button);
        QFETCH(QString, textProperty);
        QFETCH(bool, flat);
        QmlTestEnvironment env;
        QVariantMap props{{textProperty, QStringLiteral("Save changes")}};
        if (flat)
            props.insert(QStringLiteral("flat"), true);
        auto *root = qobject_cast<QQuickItem *>(
            env.create(QUrl(QStringLiteral("qrc:/Kestrin/Shared/src/widgets/") + file), props));
        QVERIFY2(root, qPrintable(env.warnings().join(u'\n')));
        env.settle();
        QObject *control = button.isEmpty() ? root : root->findChild<QObject *>(button);
        QVERIFY(control);
        const QFont font = control->property("font").value<QFont>();
        QCOMPARE(font.capitalization(), QFont::MixedCase);
        // The label drawn shows the text as given, in a font that keeps its case.
        bool labelFound = false;
        for (QQuickItem *item : root->findChildren<QQuickItem *>()) {
            if (item->property("text").toString() != QLatin1String("Save changes") || item == root
                || item == control || item->inherits("QQuickAbstractButton") || !item->property("font").isValid())
                continue;
            labelFound = true;
            QCOMPARE(item->property("font").value<QFont>().capitalization(), QFont::MixedCase);
        }
        QVERIFY(labelFound);
        QVERIFY2(env.warnings().isEmpty(), qPrintable(env.warnings().join(u'\n')));
    }

    // A text button's natural width is its label's (and icon's), whatever
    // width a layout gave it before: squeezed once, it asks for its full
    // width again, so a row that grows shows the whole label.
    void textButtonKeepsItsNaturalWidth_data() {
        QTest::addColumn<QString>("iconName");
        QTest::newRow("label") << QString();
        QTest::newRow("icon and label") << QStringLiteral("photo_library");
    }
    void textButtonKeepsItsNaturalWidth() {
        QFETCH(QString, iconName);
        QmlTestEnvironment env;
        auto *button = qobject_cast<QQuickItem *>(
            env.create(QUrl(QStringLiteral("qrc:/Kestrin/Shared/src/widgets/KestrinTextButton.qml")),
                       {{QStringLiteral("text"), QStringLiteral("Select every photo of the day")},
                        {QStringLiteral("iconName"), iconName}}));
        QVERIFY2(button, qPrintable(env.warnings().join(u'\n')));
        env.settle();
        const qreal natural = button->implicitWidth();
        QVERIFY(natural > 150);
        button->setWidth(60);
        env.settle();
        QCOMPARE(button->implicitWidth(), natural);
        button->setWidth(natural);
        env.settle();
        QCOMPARE(button->implicitWidth(), natural);
        QVERIFY2(env.warnings().isEmpty(), qPrintable(env.warnings().join(u'\n')));
    }
};

QTEST_MAIN(TestSharedButtons)
#include "tst_shared_buttons.moc"
