// The shared fields as a user meets them: the dropdown keeps and shows a
// stored value outside its items and hands a choice to the screen; the text
// field shows its error and keeps a binding on its text while typed into;
// the search field hands on the raw text and clears; a text area in a sheet
// as high as its content shows and grows without a binding loop; the code
// text copies to the clipboard and says so; the busy button is disabled and
// keeps its width while busy.
#include "piece_fixture.h"
#include "test_waits.h"
#include "theme/kestrin_theme.h"
#include "viewmodel/choice_list_model.h"
#include "widgets/field_rules.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

// Each test builds a small piece of QML in a PieceFixture, finds the inner items by their object
// names and works them with real keys and clicks. Each ends by requiring that QML gave no
// warnings, which is how a broken binding or a binding loop makes a test fail.
class TestFieldPieces : public QObject {
    Q_OBJECT

private slots:
    void dropdownKeepsAndShowsAnUnknownValue() {
        PieceFixture f;
        ChoiceListModel grace;
        grace.setChoices({{0, QStringLiteral("None")}, {3, QStringLiteral("3 days")}, {7, QStringLiteral("7 days")}});
        QObject *field = f.make(QStringLiteral(
            "KestrinDropdownField {\n"
            "  width: 300\n"
            "  label: 'Grace Period'\n"
            "  value: 5\n"
            "  unknownLabel: '5 days'\n"
            "}\n"));
        QVERIFY2(field, qPrintable(f.warnings().join('\n')));
        // The model is a C++ object that the QML text above cannot name, so it is set afterwards.
        // Until then the field has its value of 5 but no choices.
        field->setProperty("model", QVariant::fromValue<QObject *>(&grace));
        f.env().settle(10);
        auto *shown = child(field, "dropdownText");
        auto *box = child(field, "dropdownBox");
        QVERIFY(shown && box);
        QCOMPARE(shown->property("text").toString(), QStringLiteral("5 days"));
        // The box has one entry more than the model: the stored value 5 is not among 0, 3 and 7,
        // so it gets an entry of its own at index 0, ahead of the three choices.
        QCOMPARE(box->property("count").toInt(), 4);
        QCOMPARE(box->property("currentIndex").toInt(), 0);
        QCOMPARE(field->property("value").toInt(), 5);

        // A choice goes to the screen; the field shows the value it is given.
        QSignalSpy activated(field, SIGNAL(activated(QVariant)));
        // A key press goes to the item with the focus, so the box must have it first. Down then
        // moves from the extra entry to "None", whose value is 0, and that is what the signal
        // carries.
        box->forceActiveFocus();
        QTest::keyClick(&f.window(), Qt::Key_Down);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toInt(), 0);
        // The field reports the choice but does not take it over. As nobody has changed value, it
        // still shows 5 days, and the box has to go back to index 0 instead of staying on the
        // entry that the key reached.
        QCOMPARE(shown->property("text").toString(), QStringLiteral("5 days"));
        QCOMPARE(box->property("currentIndex").toInt(), 0);

        // The value 3 is among the choices, so the extra entry goes away. Three entries remain,
        // and "3 days" is the second of them, at index 1.
        field->setProperty("value", 3);
        f.env().settle(10);
        QCOMPARE(shown->property("text").toString(), QStringLiteral("3 days"));
        QCOMPARE(box->property("count").toInt(), 3);
        QCOMPARE(box->property("currentIndex").toInt(), 1);

        // A value that arrives before its choices: kept, then found among them
        // when the view model's list fills.
        ChoiceListModel classes;
        field->setProperty("model", QVariant::fromValue<QObject *>(&classes));
        field->setProperty("value", QStringLiteral("class-2"));
        field->setProperty("unknownLabel", QString());
        f.env().settle(10);
        // With neither a matching choice nor a label for an unknown value, the raw value itself is
        // shown, so a stored value is never hidden from the user.
        QCOMPARE(shown->property("text").toString(), QStringLiteral("class-2"));
        // Only the model changes here; the value is not set again. The field has to look its value
        // up anew when the list fills, and then shows the label without an extra entry.
        classes.setChoices({{QStringLiteral("class-1"), QStringLiteral("Ducks")},
                            {QStringLiteral("class-2"), QStringLiteral("Owls")}});
        f.env().settle(10);
        QCOMPARE(shown->property("text").toString(), QStringLiteral("Owls"));
        QCOMPARE(box->property("count").toInt(), 2);

        // Nothing chosen: the label stands in the box, no entry is current.
        field->setProperty("value", QVariant());
        f.env().settle(10);
        QCOMPARE(shown->property("text").toString(), QString());
        QCOMPARE(box->property("currentIndex").toInt(), -1);
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    // A list written in QML (the component gallery's) serves as well.
    void dropdownTakesAListModelOfQml() {
        PieceFixture f;
        // The roles of the list elements must be called value and label, the names by which the
        // field finds what to store and what to show.
        QObject *field = f.make(QStringLiteral(
            "KestrinDropdownField {\n"
            "  width: 300\n"
            "  model: ListModel {\n"
            "    ListElement { value: 'b'; label: 'Butterflies' }\n"
            "    ListElement { value: 'l'; label: 'Lions' }\n"
            "  }\n"
            "  value: 'l'\n"
            "}\n"));
        QVERIFY2(field, qPrintable(f.warnings().join('\n')));
        f.env().settle(10);
        QCOMPARE(child(field, "dropdownText")->property("text").toString(), QStringLiteral("Lions"));
        QCOMPARE(child(field, "dropdownBox")->property("count").toInt(), 2);
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    void textFieldErrorAndBinding() {
        PieceFixture f;
        // The text is bound to a property of the parent, as a screen would bind it to its view
        // model, and the parent counts the edits. Both are needed for the typing check further
        // down.
        QObject *root = f.make(QStringLiteral(
            "Item {\n"
            "  width: 400; height: 200\n"
            "  property string source: 'R'\n"
            "  property int edits: 0\n"
            "  KestrinTextField { objectName: 'amount'; width: 300; prefix: 'R '; label: 'Amount'\n"
            "                     text: parent.source; onTextEdited: parent.edits++ }\n"
            "}\n"));
        QVERIFY2(root, qPrintable(f.warnings().join('\n')));
        auto *field = child(root, "amount");
        auto *editor = child(field, "fieldEditor");
        auto *background = child(field, "fieldBackground");
        auto *error = child(field, "fieldError");
        QVERIFY(field && editor && background && error);

        // At rest: no border, no error line.
        QCOMPARE(background->property("border").value<QObject *>()->property("width").toReal(), 0.0);
        QVERIFY(!error->isVisible());

        // Focused: the accent border; an error: red, its text below.
        editor->forceActiveFocus();
        f.env().settle(10);
        // The border of a QML Rectangle is an object of its own. The pointer is read once and then
        // serves for both the width and the colour, since its properties change while the object
        // stays.
        auto *border = background->property("border").value<QObject *>();
        QCOMPARE(border->property("width").toReal(), 2.0);
        field->setProperty("errorText", QStringLiteral("Required"));
        f.env().settle(10);
        QVERIFY(error->isVisible());
        QCOMPARE(error->property("text").toString(), QStringLiteral("Required"));
        // The expected colour is read from the theme and not written out, so a change of the
        // palette does not break the test.
        QCOMPARE(border->property("color").value<QColor>(), KestrinTheme::instance()->input()->errorBorderColor());

        // Typing keeps the screen's binding on the text.
        type(f.window(), QStringLiteral("50"));
        // The two characters are added after the "R" that the binding supplied, and each counts as
        // one edit.
        QCOMPARE(field->property("text").toString(), QStringLiteral("R50"));
        QCOMPARE(root->property("edits").toInt(), 2);
        // An assignment to text from inside the field while typing would remove the binding, and
        // this change of source would no longer arrive. "R50" giving way to "100" shows that the
        // binding is still there.
        root->setProperty("source", QStringLiteral("100"));
        f.env().settle(10);
        QCOMPARE(field->property("text").toString(), QStringLiteral("100"));
        QVERIFY(child(field, "fieldPrefix")->isVisible());
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    void searchFieldHandsOnRawTextAndClears() {
        PieceFixture f;
        QObject *field = f.make(QStringLiteral("KestrinSearchField { width: 300; autoFocus: true }\n"));
        QVERIFY2(field, qPrintable(f.warnings().join('\n')));
        // The signal is declared in QML, so there is no C++ member function to point to, and the
        // spy has to be given its signature as text.
        QSignalSpy searched(field, SIGNAL(searched(QString)));
        auto *clear = child(field, "trailingButton");
        QVERIFY(clear);
        QVERIFY(!clear->isVisible());

        type(f.window(), QStringLiteral(" An"));
        // The signal comes once for every character typed, so the space, the "A" and the "n" make
        // three. No click is needed before typing because the field asks for the focus itself.
        QCOMPARE(searched.count(), 3);
        QCOMPARE(searched.last().at(0).toString(), QStringLiteral(" An")); // as typed: not trimmed, not lower-cased
        QVERIFY(clear->isVisible());

        click(f.window(), clear);
        QCOMPARE(field->property("text").toString(), QString());
        // Clearing also has to be reported, with an empty text; otherwise the screen would go on
        // showing the results of the old search.
        QCOMPARE(searched.last().at(0).toString(), QString());
        QVERIFY(!clear->isVisible());
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    void codeTextCopies() {
        PieceFixture f;
        // Other text is put on the clipboard first, so that finding the code there later proves
        // that the click copied it.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        QObject *code = f.make(QStringLiteral("KestrinCodeText { width: 300; text: 'KST-4821' }\n"));
        QVERIFY2(code, qPrintable(f.warnings().join('\n')));
        QSignalSpy copied(code, SIGNAL(copied(QString)));
        auto *button = child(code, "copyButton");
        QVERIFY(button);
        click(f.window(), button);
        QCOMPARE(copied.count(), 1);
        QCOMPARE(copied.at(0).at(0).toString(), QStringLiteral("KST-4821"));
        QCOMPARE(clipboardText(), QStringLiteral("KST-4821"));
        QCOMPARE(code->property("copiedMessage").toString(), QStringLiteral("Copied!"));
        QCOMPARE(child(code, "codeText")->property("font").value<QFont>().letterSpacing(),
                 KestrinTheme::instance()->pieces()->codeLetterSpacing());
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    // A text area in a sheet whose content is as high as its fields (the
    // school details sheet): shown, typed into and grown without a warning.
    void textAreaInASheet_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("one line") << QStringLiteral("12 Acacia Street");
        QTest::newRow("wrapping") << QStringLiteral("12 Acacia Street, Rondebosch, Cape Town, 7700, Western Cape, "
                                                   "South Africa, on the corner of the long road by the river");
    }
    void textAreaInASheet() {
        QFETCH(QString, text);
        PieceFixture f;
        // The height goes round in a circle here: the sheet is as high as its content, the content
        // as high as its column, and the column grows with the text area, whose line count depends
        // on the width it gets. A binding loop in that chain would appear as a QML warning, which
        // the last check catches.
        QObject *root = f.make(QStringLiteral(
            "import QtQuick.Layouts\n"
            "Item {\n"
            "  anchors.fill: parent\n"
            "  property string text\n"
            "  property alias sheet: sheet\n"
            "  function open() { sheet.show() }\n"
            "  KestrinBottomSheet {\n"
            "    id: sheet\n"
            "    sheetContent: Component {\n"
            "      Item {\n"
            "        implicitHeight: column.implicitHeight + KestrinTheme.spacing.xl * 2\n"
            "        implicitWidth: 520\n"
            "        ColumnLayout {\n"
            "          id: column\n"
            "          anchors { left: parent.left; right: parent.right; top: parent.top; margins: KestrinTheme.spacing.xl }\n"
            "          KestrinTextField { Layout.fillWidth: true; label: 'Name'; iconName: 'school' }\n"
            "          KestrinTextArea { objectName: 'area'; Layout.fillWidth: true; label: 'Address'\n"
            "                            iconName: 'location_on'; maxLines: 2; text: sheet.parent ? root.text : '' }\n"
            "        }\n"
            "      }\n"
            "    }\n"
            "  }\n"
            "  id: root\n"
            "}\n"));
        QVERIFY2(root, qPrintable(f.warnings().join('\n')));
        // The text is set before the sheet opens, so the area has it from its first layout on.
        root->setProperty("text", text);
        auto *sheet = root->property("sheet").value<QObject *>();
        QVERIFY(sheet);
        QMetaObject::invokeMethod(root, "open");
        KESTRIN_TRY_VERIFY(sheet->property("opened").toBool());
        f.env().settle(300);
        // The content comes from a Component that the sheet creates, so it is looked up only once
        // the sheet reports that it is open.
        auto *content = qobject_cast<QQuickItem *>(sheet->property("contentObject").value<QObject *>());
        QVERIFY(content);
        auto *area = content->findChild<QQuickItem *>(QStringLiteral("area"));
        QVERIFY(area);
        QVERIFY(area->width() > 0);
        // Typing into it grows it up to its two lines.
        click(f.window(), area);
        type(f.window(), QStringLiteral(" and more words to make it wrap onto another line or two, as an address with "
                                        "a building, a street, a suburb, a town and a code would in a narrow sheet"));
        f.env().settle(300);
        // Whatever text the row began with, the added words need more than two lines, and maxLines
        // holds the shown lines at two.
        QCOMPARE(area->property("shownLines").toInt(), 2);
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    void busyButtonIsDisabledAndKeepsItsWidth() {
        PieceFixture f;
        QObject *root = f.make(QStringLiteral(
            "Row {\n"
            "  property int clicks: 0\n"
            "  KestrinBusyButton { objectName: 'save'; text: 'Save Changes'; onClicked: parent.clicks++ }\n"
            "}\n"));
        QVERIFY2(root, qPrintable(f.warnings().join('\n')));
        auto *save = child(root, "save");
        // The outer item carries the properties that a screen sets, and the inner control does the
        // pressing. Busy shows in the enabled state of the inner one, so that is the one checked
        // below.
        auto *control = child(save, "busyButton");
        QVERIFY(save && control);
        // No spinner is made until the button is busy.
        QVERIFY(!child(save, "busyButtonSpinner"));
        // The width is kept from before the busy state, so that the check below shows the spinner
        // neither widens nor shrinks the button; otherwise its neighbours in a row would jump.
        const qreal width = save->width();
        QVERIFY(width > 0);
        click(f.window(), save);
        QCOMPARE(root->property("clicks").toInt(), 1);

        save->setProperty("busy", true);
        f.env().settle(10);
        QVERIFY(!control->isEnabled());
        auto *spinner = child(save, "busyButtonSpinner");
        QVERIFY(spinner && spinner->isVisible());
        QCOMPARE(save->width(), width);
        // A second click while busy must not count: the number stays at 1, so a save cannot be
        // started twice.
        click(f.window(), save);
        QCOMPARE(root->property("clicks").toInt(), 1);

        // The screen's own rule and busy both hold.
        save->setProperty("busy", false);
        // Busy has ended, but the screen's own enabled is false and must still hold the control
        // back. Only when neither stands in the way does the control come back to life, as the
        // last step shows.
        save->setProperty("enabled", false);
        f.env().settle(10);
        QVERIFY(!control->isEnabled());
        // The spinner is gone altogether after the busy state and not merely hidden, since no item
        // of that name can be found any more.
        QVERIFY(!child(save, "busyButtonSpinner"));
        save->setProperty("enabled", true);
        f.env().settle(10);
        QVERIFY(control->isEnabled());
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }
};

QTEST_MAIN(TestFieldPieces)
#include "tst_field_pieces.moc"
