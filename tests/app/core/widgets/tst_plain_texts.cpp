// Text from the school's data, the local store or a person is drawn as
// written, never as markup. Two checks:
//  - a reading of every QML file of the app: each label whose text is not a
//    fixed translated literal draws plain text (or is built from escaped
//    runs); fields, dialogs and toolkit controls that draw a given text with
//    a label of their own show it through a plain one;
//  - the shared components, given names full of markup, show them literally,
//    and the engine the app prepares fetches nothing a text or a source names.
#include "qml_test_environment.h"

#include "support/ui_network_guard.h"
#include "test_waits.h"
#include "widgets/plain_text.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QFloat16>
#include <QTest>
#include <QSignalSpy>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// ---- Reading QML sources -------------------------------------------------------

// `text` with comments blanked and the content of every string literal
// replaced by '_' (quotes, line breaks and positions kept), so that braces and
// colons inside either are not read as structure.
QString blanked(const QString &text, bool keepStrings = false) {
    // The copy keeps the length of `text`: characters are overwritten, not removed. qmlObjects()
    // and splitTopLevel() rely on this when they find an index in the blanked copy and cut the
    // original with it.
    QString out = text;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < n ? out.at(i + 1) : QChar();
        if (c == u'/' && next == u'/') {
            // The loop stops on the line break without touching it, so lines can still be counted
            // and statements still end there.
            while (i < n && out.at(i) != u'\n')
                out[i++] = u' ';
        } else if (c == u'/' && next == u'*') {
            for (; i < n && !(out.at(i) == u'*' && i + 1 < n && out.at(i + 1) == u'/'); ++i)
                if (out.at(i) != u'\n')
                    out[i] = u' ';
            // Here i stands on the "*" of the closing mark, or at the end of the text when the
            // comment is not closed; the bounds check covers the second case.
            if (i + 1 < n)
                out[i] = out[i + 1] = u' ';
            ++i;
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            qsizetype j = i + 1;
            for (; j < n && out.at(j) != c; ++j) {
                if (keepStrings) {
                    // Skips the escaped character, so that \" does not end the string.
                    if (out.at(j) == u'\\')
                        ++j;
                    continue;
                }
                // Both halves of an escape become "_": the backslash here, the character after it
                // below.
                if (out.at(j) == u'\\' && j + 1 < n)
                    out[j++] = u'_';
                if (out.at(j) != u'\n')
                    out[j] = u'_';
            }
            // Leaves i on the closing quote; the loop's own step then moves past it, so it does
            // not open another string.
            i = j;
        }
    }
    return out;
}

// One object declaration of a QML file, with the bindings written directly in
// it (not in its children): name → expression as written.
struct QmlObject {
    QString type;
    // Counted from 1, and taken at the object's opening brace.
    int line = 0;
    // When a name is bound twice in one object, the later expression replaces the earlier one.
    QHash<QString, QString> bindings;
};

QList<QmlObject> qmlObjects(const QString &source) {
    // Structure is read from `clean`, where strings cannot mislead, and values are cut from
    // `written` at the same positions, where their text is still there.
    const QString clean = blanked(source);
    const QString written = blanked(source, true); // comments out, strings kept
    // A capitalised, possibly dotted name before "{". The search goes on right after that brace,
    // so nested objects, objects given as property values and inline components each get an entry
    // of their own.
    static const QRegularExpression declaration(
        QStringLiteral(R"((?:^|(?<=[\s;:{]))([A-Z]\w*(?:\.[A-Z]\w*)*)\s*\{)"));
    // Tells a new statement from a continuation line. A line such as "? vm.name" or ":
    // qsTr(\"B\")" matches none of these forms and is joined to the statement before it.
    static const QRegularExpression statementStart(QStringLiteral(
        R"(^\s*(?:(?:readonly|required|default)\s+)*property\b|^\s*[A-Za-z_][\w.]*\s*:|^\s*signal\b|^\s*function\b|^\s*[A-Z][\w.]*\s*\{|^\s*component\b|^\s*enum\b)"));
    // The name must stand directly before the colon, so declarations such as "property string txt:
    // ..." or "component Row: ..." are not recorded as bindings.
    static const QRegularExpression binding(QStringLiteral(R"(^\s*([A-Za-z_][\w.]*)\s*:)"));
    static const QRegularExpression objectValue(QStringLiteral(R"(^\s*[A-Z][\w.]*\s*\{)"));

    QList<QmlObject> objects;
    for (auto it = declaration.globalMatch(clean); it.hasNext();) {
        const auto match = it.next();
        const qsizetype open = match.capturedEnd() - 1;
        qsizetype close = open;
        // Counts braces from the opening one until the depth is back at zero, which gives the
        // matching end however deep the children nest.
        for (int depth = 0; close < clean.size(); ++close) {
            if (clean.at(close) == u'{')
                ++depth;
            else if (clean.at(close) == u'}' && --depth == 0)
                break;
        }
        QmlObject object;
        object.type = match.captured(1);
        object.line = int(clean.left(open).count(u'\n')) + 1;

        // Statements at the object's own level, split at line ends and ';',
        // continuation lines joined to the statement they continue.
        QList<std::pair<qsizetype, qsizetype>> statements;
        // Depth is counted afresh from inside the object, so zero means its own level. Line breaks
        // within a child, a function body or an open bracket do not split a statement.
        qsizetype start = open + 1;
        int depth = 0;
        for (qsizetype k = open + 1; k <= close; ++k) {
            const QChar c = clean.at(k);
            if (c == u'{' || c == u'(' || c == u'[')
                ++depth;
            else if ((c == u'}' || c == u')' || c == u']') && k != close)
                --depth;
            // The object's closing brace also ends the last statement, which may have no line
            // break or ";" before it, as in "Label { text: x }". That brace is left out of the
            // depth count above for the same reason.
            if ((depth == 0 && (c == u'\n' || c == u';')) || k == close) {
                const QString piece = clean.mid(start, k - start);
                if (!piece.trimmed().isEmpty()) {
                    // For "text: vm.a", "? vm.name", ": qsTr(\"B\")" and "elide: Text.ElideRight"
                    // on four lines, the first opens a statement, the next two lengthen it and the
                    // last opens another.
                    if (statements.isEmpty() || statementStart.match(piece).hasMatch())
                        statements.append({start, k});
                    else
                        statements.last().second = k;
                }
                start = k + 1;
            }
        }
        for (const auto &[from, to] : statements) {
            const QString piece = clean.mid(from, to - from);
            const auto name = binding.match(piece);
            // Children, functions and signals are statements too, but have no name followed by a
            // colon and are dropped here.
            if (!name.hasMatch())
                continue;
            const QString rest = piece.mid(name.capturedEnd());
            // An object given as a value is stored as a mark, enough for callers that ask whether
            // a "contentItem" or "header" is set. What that object itself shows is judged through
            // its own entry in the list.
            object.bindings.insert(name.captured(1), objectValue.match(rest).hasMatch()
                                                         ? QStringLiteral("<object>")
                                                         : written.mid(from + name.capturedEnd(),
                                                                       to - from - name.capturedEnd()).trimmed());
        }
        objects.append(object);
    }
    return objects;
}

// Splits `expression` at its first top-level `separator` (outside strings and
// brackets): the parts before and after, or nothing.
std::optional<std::pair<QString, QString>> splitTopLevel(const QString &expression, QChar separator) {
    // Searching the blanked copy keeps a "?" or ":" inside a string from splitting the expression;
    // the parts returned come from the expression as written.
    const QString clean = blanked(expression);
    int depth = 0;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        const QChar c = clean.at(i);
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}')
            --depth;
        else if (depth == 0 && c == separator)
            return std::pair{expression.left(i), expression.mid(i + 1)};
    }
    return std::nullopt;
}

// A fixed text: a translated literal (no arguments filled in), a string
// literal, or a choice between such texts.
bool isFixedText(const QString &expression) {
    // The pattern is anchored at both ends and its string bodies cannot run over an unescaped
    // quote. So qsTr("Hi %1").arg(vm.name) and "x" + y fail, while qsTr("May", "month") passes.
    static const char pattern[] =
        R"re(^(?:qsTr\(\s*"(?:[^"\\]|\\.)*"\s*(?:,\s*"(?:[^"\\]|\\.)*"\s*)?\)|qsTranslate\(\s*"(?:[^"\\]|\\.)*"\s*,\s*"(?:[^"\\]|\\.)*"\s*\)|"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*')$)re";
    static const QRegularExpression literal(QString::fromLatin1(pattern));
    const QString e = expression.trimmed();
    if (literal.match(e).hasMatch())
        return true;
    // Only the two results of a choice are tested, since the condition is not shown. For 'a ? "x"
    // : b ? "y" : "z"' the first branch is "x" and the rest is split again by the recursion.
    const auto question = splitTopLevel(e, u'?');
    if (!question)
        return false;
    const auto branches = splitTopLevel(question->second, u':');
    return branches && isFixedText(branches->first) && isFixedText(branches->second);
}

// Toolkit controls that draw their `text` with a label of their own, which
// reads markup and takes "&" for a shortcut marker.
bool drawsOwnLabel(const QString &type) {
    // Names are compared in full and without a module prefix, which markupFaults() strips first. A
    // toolkit control added to the app's views has to be added here to be checked.
    static const QStringList types{
        QStringLiteral("Button"),       QStringLiteral("ToolButton"),     QStringLiteral("RoundButton"),
        QStringLiteral("ItemDelegate"), QStringLiteral("MenuItem"),       QStringLiteral("TabButton"),
        QStringLiteral("CheckBox"),     QStringLiteral("RadioButton"),    QStringLiteral("Switch"),
        QStringLiteral("SwitchDelegate"), QStringLiteral("CheckDelegate"), QStringLiteral("RadioDelegate"),
        QStringLiteral("DelayButton"),  QStringLiteral("MenuBarItem")};
    return types.contains(type);
}

// What is wrong with the way `source` shows texts: "line: type: why" per fault.
QStringList markupFaults(const QString &source) {
    QStringList faults;
    for (const QmlObject &object : qmlObjects(source)) {
        // Drops a qualifier, so "Controls.Label" is judged as "Label"; the message below still
        // gives the type as written.
        const QString type = object.type.section(u'.', -1);
        const QString text = object.bindings.value(QStringLiteral("text"));
        // Presence is kept apart from the value, because an absent text and a bound one lead to
        // different results below.
        const bool hasText = object.bindings.contains(QStringLiteral("text"));
        const QString format = object.bindings.value(QStringLiteral("textFormat"));
        QString why;
        if (type == QLatin1String("Label") || type == QLatin1String("Text")) {
            // Plain text settles it: whatever the label is given, it cannot be read as markup, so
            // the text is not examined.
            if (format.contains(QLatin1String("PlainText")))
                continue;
            if (!format.isEmpty()) {
                // Styled on purpose: only from runs whose text is escaped.
                if (!text.startsWith(QLatin1String("KestrinText.runs(")))
                    why = QStringLiteral("%1 not built with KestrinText.runs").arg(format);
            } else if (!hasText || !isFixedText(text)) {
                // A label with no text binding is reported as well, since its text may be set from
                // elsewhere, where this reading does not see it.
                why = QStringLiteral("shows a text that is not fixed without textFormat: Text.PlainText");
            }
        } else if (type == QLatin1String("TextEdit") || type == QLatin1String("TextArea")) {
            // The format is asked for even when no text is bound, because the content of an editor
            // changes while it is used.
            if (!format.contains(QLatin1String("PlainText")))
                why = QStringLiteral("edits text without textFormat: TextEdit.PlainText");
        } else if (drawsOwnLabel(type)) {
            // A contentItem takes the place of the toolkit's label, so its presence clears the
            // control. Without one, even a fixed text fails when it holds "&", which would be
            // taken for a shortcut marker.
            if (hasText && !object.bindings.contains(QStringLiteral("contentItem")) &&
                (!isFixedText(text) || text.contains(u'&')))
                why = QStringLiteral("draws its text with the toolkit's label (markup, \"&\" shortcuts): "
                                     "give it a plain contentItem or use a shared component");
        } else if (type == QLatin1String("Dialog")) {
            const QString title = object.bindings.value(QStringLiteral("title"));
            // An absent title gives an empty string and passes. A header of its own replaces the
            // one that draws the title, as a contentItem does for a button.
            if (!title.isEmpty() && !isFixedText(title) && !object.bindings.contains(QStringLiteral("header")))
                why = QStringLiteral("draws its title with the toolkit's label: give it a plain header");
        }
        if (!why.isEmpty())
            faults << QStringLiteral("%1: %2: %3").arg(object.line).arg(object.type, why);
    }
    return faults;
}

// ---- Showing texts -------------------------------------------------------------

const QString kMarker = QStringLiteral("Zq");

// Names full of what markup would read, each carrying the marker; `port` is
// a listening server that no view may contact.
QStringList hostileTexts(quint16 port) {
    // The first two texts name an address on the listening server, so drawing the picture as
    // markup could show up there as a connection. The last two test formatting, entities and a
    // bare "&".
    return {QStringLiteral("Zq<img src=\"http://127.0.0.1:%1/px\">Sam").arg(port),
            QStringLiteral("Zq<a href=\"http://127.0.0.1:%1/go\">Tap</a>").arg(port),
            QStringLiteral("Zq<b>Bold</b> &lt; & Dirty"), QStringLiteral("Zq<i>abc</i>")};
}

// Every text item under `root` whose text carries the marker, and what is
// wrong with how it draws it ("" when it is drawn as written).
QStringList drawnAsMarkup(QQuickItem *root, QStringList *seen = nullptr) {
    QStringList faults;
    if (!root)
        return faults;
    const QList<QQuickItem *> children = root->childItems();
    // Tests the C++ classes behind Text and TextEdit, so that Label and TextArea, which derive
    // from them, are covered too.
    if (root->inherits("QQuickText") || root->inherits("QQuickTextEdit")) {
        const QString text = root->property("text").toString();
        if (text.contains(kMarker)) {
            // Records each marked text, right or wrong, so the caller can tell "all drawn plainly"
            // from "nothing found".
            if (seen)
                *seen << text;
            // 0 is the value of PlainText for both kinds of item; any other format, including the
            // automatic one, is a fault.
            if (root->property("textFormat").toInt() != 0)
                faults << QStringLiteral("%1 \"%2\" has format %3")
                              .arg(QString::fromLatin1(root->metaObject()->className()), text)
                              .arg(root->property("textFormat").toInt());
        }
    }
    for (QQuickItem *child : children)
        faults << drawnAsMarkup(child, seen);
    return faults;
}

// A loopback server that counts the connections made to it.
class Listener : public QTcpServer {
public:
    Listener() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so all of them are taken until
            // none is left.
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++connections;
                socket->deleteLater();
            }
        });
        // Port 0 lets the system pick a free port, so tests running side by side do not collide.
        // Callers read it from serverPort() and check isListening() first.
        listen(QHostAddress::LocalHost, 0);
    }
    // Raised from a signal handler, so it is up to date only after events have been processed;
    // tests let the environment settle before reading it.
    int connections = 0;
};

// Builds an object from QML source and puts it into the test window when it is a visual item.
// Returns null, with the errors logged, when the source does not load. The caller deletes the
// object, and must do so while `env` and its engine still exist.
QObject *createInline(QmlTestEnvironment &env, const QByteArray &qml) {
    QQmlComponent component(&env.engine());
    component.setData(qml, QUrl(QStringLiteral("qrc:/inline/Probe.qml")));
    QObject *object = component.create();
    if (!object) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    // The visual parent places the item in the window's scene but does not own it.
    if (auto *item = qobject_cast<QQuickItem *>(object))
        item->setParentItem(env.window().contentItem());
    return object;
}

} // namespace

// Works in three stages: the source reader is tried on samples, then run over the app's QML files,
// and finally real components and the real engine are watched at work. Each test that shows
// something builds its own environment and deletes its objects before that environment goes.
class TestPlainTexts : public QObject {
    Q_OBJECT
private slots:
    // ---- The reading itself.
    void findsFaults_data() {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<int>("faults");
        QTest::newRow("translated literal") << "Label { text: qsTr(\"Children\") }" << 0;
        QTest::newRow("translated with disambiguation") << "Label { text: qsTr(\"May\", \"month\") }" << 0;
        QTest::newRow("string literal") << "Label { text: \"🎂\" }" << 0;
        QTest::newRow("choice of literals") << "Label { text: vm.closed ? qsTr(\"A\") : qsTr(\"B\") }" << 0;
        QTest::newRow("data") << "Label { text: vm.childName }" << 1;
        QTest::newRow("literal filled with data") << "Label { text: qsTr(\"Hi %1\").arg(vm.name) }" << 1;
        QTest::newRow("literal joined with data") << "Label { text: qsTr(\"Hi \") + vm.name }" << 1;
        QTest::newRow("choice with data") << "Label { text: vm.a ? vm.name : qsTr(\"B\") }" << 1;
        // Counts as a fault because nothing in the declaration shows what the label will hold.
        QTest::newRow("no text (set elsewhere)") << "Label { id: x }" << 1;
        QTest::newRow("data, plain") << "Label {\n    text: vm.childName\n    textFormat: Text.PlainText\n}" << 0;
        QTest::newRow("data, plain first") << "Label { textFormat: Text.PlainText; text: vm.childName }" << 0;
        QTest::newRow("data, rich") << "Text { text: vm.childName; textFormat: Text.RichText }" << 1;
        QTest::newRow("data, styled") << "Text { text: vm.childName; textFormat: Text.StyledText }" << 1;
        QTest::newRow("styled from escaped runs")
            << "Label { textFormat: Text.StyledText; text: KestrinText.runs([vm.label, {text: vm.value, bold: true}]) }"
            << 0;
        QTest::newRow("qualified type") << "Controls.Label { text: vm.name }" << 1;
        // Would pass wrongly if the reader took the first line alone, or lost the branch that
        // shows data.
        QTest::newRow("multi-line binding")
            << "Label {\n    text: vm.a\n        ? vm.name\n        : qsTr(\"B\")\n    elide: Text.ElideRight\n}" << 1;
        // The button has no text of its own; the one fault comes from the label inside it, read as
        // a separate object.
        QTest::newRow("as a property value") << "Button { contentItem: Label { text: parent.text } }" << 1;
        QTest::newRow("inline component") << "Item {\n component Row: Label { text: \"x\" + y }\n}" << 1;
        QTest::newRow("nested: only the inner label")
            << "Label {\n    text: qsTr(\"A\")\n    Label { text: vm.name }\n}" << 1;
        // The brace in the comment must not end the object, and the label written in the comment
        // must not be read.
        QTest::newRow("braces in strings and comments")
            << "Label { text: qsTr(\"{ a }\") // } Label { text: x }\n}" << 0;
        QTest::newRow("text edit") << "TextArea { text: vm.notes }" << 1;
        QTest::newRow("text edit, plain") << "TextArea { textFormat: TextEdit.PlainText }" << 0;
        QTest::newRow("button, fixed") << "Button { text: qsTr(\"Save\") }" << 0;
        QTest::newRow("button, fixed choice") << "ToolButton { text: vm.saving ? \"\" : qsTr(\"Save\") }" << 0;
        QTest::newRow("button, data") << "Button { text: line.text }" << 1;
        QTest::newRow("button, ampersand") << "MenuItem { text: qsTr(\"Wet & Dirty\") }" << 1;
        QTest::newRow("delegate, data") << "ItemDelegate { text: emoji + label }" << 1;
        // Passes for two reasons: the contentItem clears the button, and KestrinPlainLabel is not
        // among the types that are judged.
        QTest::newRow("button, own label")
            << "Button { text: line.text\n contentItem: KestrinPlainLabel { text: parent.text } }" << 0;
        QTest::newRow("shared plain label") << "KestrinPlainLabel { text: vm.name }" << 0;
        QTest::newRow("dialog, data title") << "Dialog { title: vm.title }" << 1;
        QTest::newRow("dialog, data title, own header")
            << "Dialog { title: vm.title\n header: KestrinPlainLabel { text: parent.title } }" << 0;
        QTest::newRow("dialog, fixed title") << "Dialog { title: qsTr(\"Hello\") }" << 0;
    }
    void findsFaults() {
        QFETCH(QString, qml);
        QFETCH(int, faults);
        const QStringList found = markupFaults(qml);
        // Compares the number of faults and prints their wording on failure, which shows the label
        // that was misread.
        QVERIFY2(found.size() == faults, qPrintable(found.join(u'\n')));
    }

    void faultsNameTheirLine() {
        const QStringList found =
            markupFaults(QStringLiteral("Item {\n    Label { text: qsTr(\"A\") }\n\n    Label {\n        text: vm.b\n    }\n}\n"));
        // The faulty label opens on the fourth line, after the item, a correct label and a blank
        // line; its text binding is one line further down and must not be the line reported.
        QCOMPARE(found.size(), 1);
        QVERIFY2(found.first().startsWith(QLatin1String("4: Label:")), qPrintable(found.first()));
    }

    // ---- The app's QML files.
    void noQmlFileShowsDataAsMarkup() {
        const QDir root(QStringLiteral(KESTRIN_SOURCE_DIR));
        const QStringList files = QmlTestEnvironment::projectQmlSources();
        // Guards against a search that finds nothing and so reports no faults.
        QVERIFY(files.size() >= 20);
        QStringList faults;
        int labels = 0;
        for (const QString &path : files) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString source = QString::fromUtf8(file.readAll());
            // A plain count over the source, which also includes types whose names end in "Label".
            // It serves as a rough measure that real views were read, not as an exact number of
            // labels.
            labels += int(source.count(QLatin1String("Label {")));
            for (const QString &fault : markupFaults(source))
                faults << root.relativeFilePath(path) + u':' + fault;
        }
        QVERIFY(labels > 100); // the reading found the app's labels
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("texts that could be read as markup:\n") + faults.join(u'\n')));
    }

    // ---- Escaped runs and literal ampersands.
    void runsEscapeTheirText() {
        // The markup around a run is added after its text has been escaped: the <b> stays a tag
        // while the "<" of the data becomes "&lt;".
        QCOMPARE(styledRuns({{QStringLiteral("Reported by: ")},
                             {QStringLiteral("<img src=\"http://x/\"> & Sam"), true}}),
                 QStringLiteral("Reported by: <b>&lt;img src=&quot;http://x/&quot;&gt; &amp; Sam</b>"));
        // Tags nest with the colour outside and the italics inside, and a line break in the data
        // becomes <br>, as styled text would otherwise run the lines together.
        QCOMPARE(styledRuns({{QStringLiteral("a\nb"), false, true, QColor(0x11, 0x22, 0x33)}}),
                 QStringLiteral("<font color=\"#112233\"><i>a<br>b</i></font>"));
        // An empty run leaves nothing behind, not even empty tags.
        QCOMPARE(styledRuns({{QString()}, {QStringLiteral("'x'")}}), QStringLiteral("&#39;x&#39;"));
        // Each "&" is doubled on its own, so an existing pair becomes four and is shown as two
        // again.
        QCOMPARE(literalAmpersands(QStringLiteral("Wet & Dirty && more")), QStringLiteral("Wet && Dirty &&&& more"));
    }

    void styledRunsShowTheirDataLiterally() {
        QmlTestEnvironment env;
        QObject *object = createInline(env, R"(
            import QtQuick
            import Kestrin.Shared
            Text {
                textFormat: Text.StyledText
                text: KestrinText.runs(["Name: ", { text: "<i>Sam</i> & Co", bold: true }])
            })");
        QVERIFY(object);
        // The text the label lays out: the data's characters, bold, nothing in italics.
        auto *item = qobject_cast<QQuickItem *>(object);
        // A width above zero shows that the label laid out some text.
        QVERIFY(item->implicitWidth() > 0);
        QCOMPARE(object->property("text").toString(),
                 QStringLiteral("Name: <b>&lt;i&gt;Sam&lt;/i&gt; &amp; Co</b>"));
        delete object;
    }

    // ---- The shared components, given hostile names.
    void sharedComponentsShowDataAsWritten() {
        // Declared before the environment and so destroyed after it: the server is still counting
        // while the views are taken down.
        Listener listener;
        QVERIFY(listener.isListening());
        QmlTestEnvironment env;
        const QStringList texts = hostileTexts(listener.serverPort());
        QStringList seen;
        QStringList faults;
        for (const QString &text : texts) {
            // The text is handed over as a property rather than pasted into the source, so its
            // quotes cannot break the QML. Initial properties are set before Component.onCompleted
            // runs, where the dropdown fills its model from `txt`.
            QVariantMap properties{{QStringLiteral("txt"), text}};
            QQmlComponent component(&env.engine());
            // One column holds the shared components with the same text in each place that takes
            // one. The dialogs and the dropdown are opened at the end, because their contents are
            // to be looked at as well.
            component.setData(R"(
                import QtQuick
                import QtQuick.Controls
                import Kestrin.Shared
                import Kestrin.App
                Column {
                    property string txt
                    width: 600
                    KestrinPlainLabel { text: txt }
                    KestrinListEntry { width: 300; text: txt }
                    KestrinMenuEntry { text: txt }
                    KestrinSectionLabel { text: txt; actionText: txt }
                    KestrinChip { text: txt; secondaryText: txt }
                    KestrinInfoRow { label: txt; value: txt }
                    KestrinBusyButton { text: txt }
                    KestrinFilledButton { text: txt }
                    KestrinTextField { width: 300; label: txt; text: txt; prefix: txt; suffix: txt; helperText: txt }
                    KestrinTextField { width: 300; placeholderText: txt }
                    KestrinTextArea { width: 300; label: txt; text: txt; errorText: txt }
                    KestrinTextArea { width: 300; placeholderText: txt }
                    KestrinDropdownField { id: drop; width: 300; label: txt; value: 1; model: ListModel { Component.onCompleted: append({ value: 1, label: txt }) } }
                    KestrinCodeText { text: txt }
                    KestrinEmptyState { title: txt; subtitle: txt; actionLabel: txt; action: function() {} }
                    KestrinInfoCard { title: txt }
                    KestrinNavTile { title: txt; subtitle: txt }
                    KestrinStatCard { label: txt; value: txt; badgeText: txt }
                    KestrinConfirmDialog { id: confirm; title: txt; text: txt; confirmLabel: txt }
                    KestrinTextInputDialog { id: input; title: txt; label: txt; placeholderText: txt }
                    Component.onCompleted: { confirm.open(); input.open(); drop.popup.open() }
                })",
                              QUrl(QStringLiteral("qrc:/inline/Shared.qml")));
            // A component that is renamed or loses a property used here fails at this point, with
            // the reason, rather than dropping out of the check.
            QVERIFY2(component.isReady(), qPrintable(component.errorString()));
            QObject *object = component.createWithInitialProperties(properties);
            QVERIFY2(object, qPrintable(component.errorString()));
            auto *item = qobject_cast<QQuickItem *>(object);
            item->setParentItem(env.window().contentItem());
            // Gives bindings, popups and any picture request time to take effect before the items
            // are inspected.
            env.settle(200);
            // Popups (dialogs, the dropdown's list) draw in the window's overlay.
            faults << drawnAsMarkup(env.window().contentItem(), &seen);
            delete object;
            env.settle(20);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // Asks for at least 20 marked items per text on average, 80 for the four texts, so the
        // empty fault list above cannot come from components that drew nothing.
        QVERIFY2(seen.size() >= texts.size() * 20, qPrintable(QString::number(seen.size())));
        QCOMPARE(listener.connections, 0);
    }

    // The nappy sheet's "Wet & Dirty" keeps its "&".
    void listEntriesKeepTheirAmpersand() {
        QmlTestEnvironment env;
        QObject *object = createInline(env, R"(
            import QtQuick
            import Kestrin.Shared
            KestrinListEntry { width: 300; text: "💧💩  Wet & Dirty" })");
        QVERIFY(object);
        auto *label = object->findChild<QQuickItem *>(QStringLiteral("listEntryText"));
        QVERIFY(label);
        // The property still has the single "&" and the format is plain, so no doubling as in
        // literalAmpersands() is needed or wanted here.
        QCOMPARE(label->property("text").toString(), QStringLiteral("💧💩  Wet & Dirty"));
        QCOMPARE(label->property("textFormat").toInt(), 0);
        delete object;
    }

    // ---- The engine reaches no address a view names.
    void engineRefusesTheNetwork_data() {
        QTest::addColumn<QString>("qml");
        // In each row "%1" is replaced by the port of a server started for that run.
        QTest::newRow("image") << R"(import QtQuick
            Image { source: "http://127.0.0.1:%1/px.png" })";
        QTest::newRow("rich text picture") << R"(import QtQuick
            Text { textFormat: Text.RichText; text: '<img src="http://127.0.0.1:%1/px.png">' })";
        QTest::newRow("automatic text picture") << R"(import QtQuick
            Text { text: '<img src="http://127.0.0.1:%1/px.png"> hello' })";
        QTest::newRow("component") << R"(import QtQuick
            Loader { source: "http://127.0.0.1:%1/Evil.qml" })";
        // The server speaks no TLS, but it would count the connection before any handshake, so an
        // attempt over https is noticed too.
        QTest::newRow("https image") << R"(import QtQuick
            Image { source: "https://127.0.0.1:%1/px.png" })";
    }
    void engineRefusesTheNetwork() {
        QFETCH(QString, qml);
        Listener listener;
        QVERIFY(listener.isListening());
        QmlTestEnvironment env; // prepared as the app prepares its engine
        // Checks that the refusing factory is the one installed, so a pass does not rest on the
        // requests failing for some other reason.
        QVERIFY(dynamic_cast<RefusingNetworkAccessFactory *>(env.engine().networkAccessManagerFactory()));
        // The counter is static and carries over from earlier rows and tests, so the difference is
        // what counts.
        const int refusedBefore = RefusingNetworkAccessManager::refusals();
        QObject *object = createInline(env, qml.arg(listener.serverPort()).toUtf8());
        QVERIFY(object);
        env.settle(300);
        QCOMPARE(listener.connections, 0);
        // Proves that the view did ask for the address and was refused; without it, zero
        // connections could also mean that no request was made.
        QVERIFY(RefusingNetworkAccessManager::refusals() > refusedBefore);
        // Of the rows, only the images are checked for their status. The loader has a property of
        // that name too, but is left out by the class test.
        if (object->metaObject()->indexOfProperty("status") >= 0 && qobject_cast<QQuickItem *>(object) &&
            object->inherits("QQuickImage"))
            QCOMPARE(object->property("status").toInt(), 3); // Image.Error
        delete object;
    }

    void guardAllowsOnlyTheAppsOwnResources_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("resource") << QUrl(QStringLiteral("qrc:/Kestrin/App/Main.qml")) << true;
        // Inline data carries its content within the URL, so allowing it reaches nothing outside
        // the app.
        QTest::newRow("inline data") << QUrl(QStringLiteral("data:text/plain,hi")) << true;
        QTest::newRow("http") << QUrl(QStringLiteral("http://example.org/a.png")) << false;
        QTest::newRow("https") << QUrl(QStringLiteral("https://example.org/a.png")) << false;
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://example.org/a")) << false;
        // Local files are refused along with network addresses: a text must not be able to name a
        // file on the machine.
        QTest::newRow("file") << QUrl(QStringLiteral("file:///etc/passwd")) << false;
        // An address that starts with "//" has no scheme of its own and must not pass merely
        // because none of the known ones is named.
        QTest::newRow("no scheme") << QUrl(QStringLiteral("//example.org/a")) << false;
    }
    void guardAllowsOnlyTheAppsOwnResources() {
        QFETCH(QUrl, url);
        QFETCH(bool, allowed);
        QCOMPARE(RefusingNetworkAccessManager::allows(url), allowed);
    }

    void refusedRequestsFailAtOnce() {
        Listener listener;
        RefusingNetworkAccessManager manager;
        QNetworkReply *reply =
            manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(listener.serverPort()))));
        // The spy is attached after get() has returned, so the reply has to report its end later,
        // from the event loop; a signal sent within get() would be missed and the wait would time
        // out.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(kPatienceMs));
        // This exact error tells a refusal from a failed connection, which would give a different
        // code.
        QCOMPARE(reply->error(), QNetworkReply::ContentAccessDenied);
        QVERIFY(reply->readAll().isEmpty());
        QCOMPARE(listener.connections, 0);
        // The reply belongs to the caller, and is deleted here before the manager that made it
        // goes out of scope.
        delete reply;
    }
};

QTEST_MAIN(TestPlainTexts)
#include "tst_plain_texts.moc"
