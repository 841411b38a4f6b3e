// The confirm dialog (yes, no, no answer when dismissed; the red confirm of
// a destructive action) and the text-input dialog (prefilled and focused,
// the text as typed, nothing while blank, no answer on cancel, and the form
// that stays open while its save runs).
#include "overlay_test_support.h"
#include "test_waits.h"
#include "theme/kestrin_theme.h"
#include "widgets/pointer_shapes.h"
#include "widgets/text_input_rule.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QStyleHints>
#include <QTest>

#include <memory>
#include <optional>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QByteArray kPage = R"(
import QtQuick
import QtQuick.Controls
import Kestrin.Shared

Item {
    id: page
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    property var yes: []
    property var texts: []
    property var submittedTexts: []

    function askDelete() { return confirm.ask(answer => page.yes.push(answer)); }
    function askPlain() { return plain.ask(); }
    function askCode(initial) { return textDialog.ask(text => page.texts.push(text), initial); }
    function askKept(initial) { return keptOpen.ask(undefined, initial); }

    KestrinConfirmDialog {
        id: confirm
        objectName: "confirm"
        title: "Delete Photo"
        text: "Delete this photo? Parents will no longer see it."
        confirmLabel: "Delete"
        destructive: true
    }
    KestrinConfirmDialog {
        id: plain
        objectName: "plain"
        title: "Regenerate Code?"
        text: "A new code replaces the old one."
        confirmLabel: "Regenerate"
        dismissOnOutsideClick: false
    }
    KestrinTextInputDialog {
        id: textDialog
        objectName: "textDialog"
        title: "Edit Debtor Code"
        label: "Debtor code"
        placeholderText: "e.g. 1001"
    }
    KestrinTextInputDialog {
        id: keptOpen
        objectName: "keptOpen"
        title: "Edit Debtor Code"
        closeOnConfirm: false
        onSubmitted: text => page.submittedTexts.push(text)
    }
}
)";

} // namespace

class TestOverlayDialogs : public QObject {
    Q_OBJECT

    OverlayPage m;

    QObject *dialog(const char *name) { return m.named(name); }
    // An item of the dialog's header, content or footer.
    QQuickItem *part(QObject *dialog, const char *name) {
        for (const char *slot : {"header", "contentItem", "footer"}) {
            auto *item = qobject_cast<QQuickItem *>(dialog->property(slot).value<QObject *>());
            if (!item)
                continue;
            if (item->objectName() == QLatin1String(name))
                return item;
            if (auto *found = item->findChild<QQuickItem *>(QLatin1String(name)))
                return found;
        }
        return nullptr;
    }
    QVariantList list(const char *name) { return m.list(name); }

private slots:
    void textRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("requireText");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("code") << "1001" << true << true;
        QTest::newRow("empty") << "" << true << false;
        QTest::newRow("blanks only") << " \t " << true << false;
        QTest::newRow("blanks around") << "  1001 " << true << true;
        QTest::newRow("empty allowed") << "" << false << true;
    }
    void textRule() {
        QFETCH(QString, text);
        QFETCH(bool, requireText);
        QFETCH(bool, acceptable);
        QCOMPARE(textInputAcceptable(text, requireText), acceptable);
    }

    void init() { QVERIFY2(m.load(kPage), qPrintable(m.env().warnings().join('\n'))); }
    void cleanup() {
        QVERIFY2(m.env().warnings().isEmpty(), qPrintable(m.env().warnings().join('\n')));
        m.reset();
    }

    // Confirm answers true, cancel false; both reach C++ and the callback.
    // The dims' arrow is read beforehand only while the window shows the
    // arrow anyway: a shape an item set stays as it is.
    void pointerShapesReadAtRest() {
        QQuickWindow *window = &m.window();
        QVERIFY(preparePointerShapes(window));
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
        window->setCursor(Qt::IBeamCursor);
        QVERIFY(!preparePointerShapes(window));
        QCOMPARE(window->cursor().shape(), Qt::IBeamCursor);
        window->unsetCursor();
        QVERIFY(!preparePointerShapes(nullptr));
    }

    void confirmAndCancel_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("yes");
        QTest::newRow("confirm") << "dialogConfirmButton" << true;
        QTest::newRow("cancel") << "dialogCancelButton" << false;
    }
    void confirmAndCancel() {
        QFETCH(QString, button);
        QFETCH(bool, yes);
        SheetRequest *request = m.call("askDelete");
        QVERIFY(request);
        auto caught = catchAnswer(request);
        QObject *confirm = dialog("confirm");
        KESTRIN_TRY_VERIFY(confirm->property("opened").toBool());
        QQuickItem *target = part(confirm, qPrintable(button));
        QVERIFY(target);
        click(m.window(), target);
        KESTRIN_TRY_VERIFY(caught->arrived);
        QCOMPARE(caught->answer, std::optional<QVariant>(yes));
        QCOMPARE(list("yes"), QVariantList{yes});
        KESTRIN_TRY_VERIFY(!confirm->property("visible").toBool());
    }

    // Esc and a click outside give no answer: the callback hears no, C++
    // sees no value, and confirmed() is false.
    void dismissIsNo() {
        SheetRequest *request = m.call("askDelete");
        auto caught = catchAnswer(request);
        KESTRIN_TRY_VERIFY(dialog("confirm")->property("opened").toBool());
        QTest::keyClick(&m.window(), Qt::Key_Escape);
        KESTRIN_TRY_VERIFY(caught->arrived);
        QVERIFY(!caught->answer.has_value());
        QCOMPARE(list("yes"), QVariantList{false});

        SheetRequest *second = m.call("askDelete");
        QVERIFY(second != request);
        bool arrived = false;
        bool yes = true;
        whenDone<bool>(second->confirmed(), [&](bool v) { yes = v; arrived = true; }, [&](std::exception_ptr) { arrived = true; });
        KESTRIN_TRY_VERIFY(dialog("confirm")->property("opened").toBool());
        // (A click within a double click's time of the asking is the asking
        // click's second, which leaves the question open.)
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        QTest::mouseClick(&m.window(), Qt::LeftButton, {}, QPoint(10, 10));
        KESTRIN_TRY_VERIFY(arrived);
        QVERIFY(!yes);
        QVERIFY(!second->isAnswered());

        // A dialog that a click outside does not close.
        SheetRequest *plain = m.call("askPlain");
        KESTRIN_TRY_VERIFY(dialog("plain")->property("opened").toBool());
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        QTest::mouseClick(&m.window(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::qWait(100);
        QVERIFY(dialog("plain")->property("opened").toBool());
        QVERIFY(!plain->isDone());
        QTest::keyClick(&m.window(), Qt::Key_Escape);
        KESTRIN_TRY_VERIFY(plain->isDone());
    }

    // The destructive confirm is filled red; the plain one with the theme's
    // filled button colour.
    void destructiveLook() {
        m.call("askDelete");
        m.call("askPlain");
        KESTRIN_TRY_VERIFY(dialog("plain")->property("opened").toBool());
        auto fill = [&](const char *name) {
            QQuickItem *button = part(dialog(name), "dialogConfirmButton");
            return button->property("fill").value<QColor>();
        };
        QCOMPARE(fill("confirm"), KestrinTheme::instance()->overlay()->destructive());
        QCOMPARE(fill("plain"), KestrinTheme::instance()->filledButton()->background());
        QCOMPARE(part(dialog("confirm"), "dialogTitle")->property("text").toString(), QStringLiteral("Delete Photo"));
        QCOMPARE(part(dialog("plain"), "dialogConfirmButton")->property("text").toString(), QStringLiteral("Regenerate"));
    }

    // Prefilled and focused with the cursor at the end; answers the text as typed.
    void textInput() {
        SheetRequest *request = m.call("askCode", QStringLiteral("1001"));
        auto caught = catchAnswer(request);
        QObject *input = dialog("textDialog");
        KESTRIN_TRY_VERIFY(input->property("opened").toBool());
        auto *field = qobject_cast<QQuickItem *>(named(input, QStringLiteral("dialogTextField")));
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QStringLiteral("1001"));
        KESTRIN_TRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("cursorPosition").toInt(), 4);
        for (char c : {'5', ' '})
            QTest::keyClick(&m.window(), c);
        QTest::keyClick(&m.window(), Qt::Key_Return);
        KESTRIN_TRY_VERIFY(caught->arrived);
        QCOMPARE(caught->answer, std::optional<QVariant>(QStringLiteral("10015 ")));
        QCOMPARE(list("texts"), QVariantList{QStringLiteral("10015 ")});
    }

    // Blank: the confirm button is off and Return does nothing; cancel gives no answer.
    void blankAndCancel() {
        SheetRequest *request = m.call("askCode", QStringLiteral("   "));
        QObject *input = dialog("textDialog");
        KESTRIN_TRY_VERIFY(input->property("opened").toBool());
        QQuickItem *confirm = part(input, "dialogConfirmButton");
        QVERIFY(!confirm->isEnabled());
        click(m.window(), confirm);
        QTest::keyClick(&m.window(), Qt::Key_Return);
        QTest::qWait(50);
        QVERIFY(!request->isDone());
        QVERIFY(input->property("opened").toBool());

        click(m.window(), part(input, "dialogCancelButton"));
        KESTRIN_TRY_VERIFY(request->isDone());
        QVERIFY(!request->isAnswered());
        QCOMPARE(list("texts").size(), 1);
        QVERIFY(!list("texts").at(0).isValid());

        // Opened again: the new text, not what was typed before.
        m.call("askCode", QStringLiteral("2002"));
        KESTRIN_TRY_VERIFY(input->property("opened").toBool());
        QCOMPARE(named(input, QStringLiteral("dialogTextField"))->property("text").toString(), QStringLiteral("2002"));
    }

    // With closeOnConfirm off the dialog stays open on confirm and tells the
    // text; its opener then closes it with the answer.
    void staysOpenWhileSaving() {
        SheetRequest *request = m.call("askKept", QStringLiteral("77"));
        auto caught = catchAnswer(request);
        QObject *input = dialog("keptOpen");
        KESTRIN_TRY_VERIFY(input->property("opened").toBool());
        click(m.window(), part(input, "dialogConfirmButton"));
        QCOMPARE(list("submittedTexts"), QVariantList{QStringLiteral("77")});
        QTest::qWait(50);
        QVERIFY(input->property("opened").toBool());
        QVERIFY(!request->isDone());
        QMetaObject::invokeMethod(input, "finish", Q_ARG(QVariant, QStringLiteral("77")));
        KESTRIN_TRY_VERIFY(caught->arrived);
        QCOMPARE(caught->answer, std::optional<QVariant>(QStringLiteral("77")));
        KESTRIN_TRY_VERIFY(!input->property("visible").toBool());
    }
};

QTEST_MAIN(TestOverlayDialogs)
#include "tst_overlay_dialogs.moc"
