// The answer of a sheet to its opener (SheetRequest: awaited in C++, or a QML
// callback), and the bottom sheet in a window: its heights, its answer on a
// choice, and no answer when it is dragged away, clicked outside, closed with
// Esc or destroyed while open.
#include "overlay_test_support.h"

#include "core/desktop/app_startup.h"
#include "test_waits.h"

#include <QGuiApplication>
#include <QMutex>
#include <QQuickWindow>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStyleHints>
#include <QTest>

#include <atomic>

#include <algorithm>
#include <memory>
#include <optional>

using namespace kestrin;
using namespace kestrin::test;

namespace {

std::shared_ptr<bool> catchYes(const SheetRequest *request, bool *arrived) {
    auto yes = std::make_shared<bool>(false);
    whenDone<bool>(
        request->confirmed(),
        [yes, arrived](bool value) {
            *yes = value;
            *arrived = true;
        },
        [arrived](std::exception_ptr) { *arrived = true; });
    return yes;
}

const QByteArray kPage = R"(
import QtQuick
import QtQuick.Controls
import Kestrin.Shared

Item {
    id: page
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    property var answers: []
    property int built: 0
    property int gone: 0
    property int keptBuilt: 0
    property int keptGone: 0

    function openDraggable() {
        return draggable.show((value, answered) => page.answers.push({ value: value, answered: answered }));
    }
    function openContent() { return contentSized.show(); }
    function openKept() { return kept.show(); }
    // Opens the kept sheet, set up for `name` once its first frame is on its way.
    property var setUps: []
    function openKeptFor(name) {
        return kept.showThen(content => {
            page.setUps.push(name);
            content.shownFor = name;
        });
    }

    KestrinBottomSheet {
        id: draggable
        objectName: "draggable"
        sizing: SheetController.Draggable
        initialFraction: 0.70
        minFraction: 0.40
        maxFraction: 0.95
        sheetContent: Component {
            Rectangle {
                objectName: "body"
                property KestrinBottomSheet sheet
                implicitHeight: 200
                color: KestrinTheme.overlay.sheetBackground
                Component.onCompleted: page.built++
                Component.onDestruction: page.gone++
                Button {
                    objectName: "pick"
                    text: "Pick"
                    onClicked: parent.sheet.finish("child-7")
                }
            }
        }
    }

    KestrinBottomSheet {
        id: kept
        objectName: "kept"
        keepContent: true
        sheetContent: Component {
            Item {
                objectName: "keptBody"
                property string shownFor
                implicitHeight: 240
                Component.onCompleted: page.keptBuilt++
                Component.onDestruction: page.keptGone++
            }
        }
    }

    KestrinBottomSheet {
        id: contentSized
        objectName: "contentSized"
        dismissOnOutsideClick: false
        sheetContent: Component {
            Item { implicitHeight: 240 }
        }
    }
}
)";

} // namespace

class TestBottomSheet : public QObject {
    Q_OBJECT

    OverlayPage m;

    QObject *sheet(const char *name) { return m.named(name); }
    static bool isOpen(QObject *popup) { return popup->property("opened").toBool(); }
    static bool isClosed(QObject *popup) { return !popup->property("visible").toBool(); }
    QVariantList answers() { return m.list("answers"); }

private slots:
    // C++: the first answer counts, waiters resume from the event loop, a
    // request deleted unanswered answers "no result".
    void requestAwaited() {
        {
            SheetRequest request;
            auto caught = catchAnswer(&request);
            request.finish(QStringLiteral("family-2"));
            request.dismiss();
            request.finish(QStringLiteral("family-3"));
            QVERIFY(!caught->arrived); // not inside finish()
            KESTRIN_TRY_VERIFY(caught->arrived);
            QCOMPARE(caught->answer, std::optional<QVariant>(QStringLiteral("family-2")));
            QVERIFY(request.isDone() && request.isAnswered());
            // Awaited after the answer: at once.
            auto late = catchAnswer(&request);
            QVERIFY(late->arrived);
            QCOMPARE(late->answer, std::optional<QVariant>(QStringLiteral("family-2")));
        }
        {
            SheetRequest request;
            auto caught = catchAnswer(&request);
            request.dismiss();
            KESTRIN_TRY_VERIFY(caught->arrived);
            QVERIFY(!caught->answer.has_value());
            QVERIFY(request.isDone() && !request.isAnswered());
        }
        {
            auto *request = new SheetRequest;
            auto caught = catchAnswer(request);
            delete request;
            KESTRIN_TRY_VERIFY(caught->arrived);
            QVERIFY(!caught->answer.has_value());
        }
    }

    void confirmedAnswers_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << QVariant(true) << false << true;
        QTest::newRow("no") << QVariant(false) << false << false;
        QTest::newRow("dismissed") << QVariant() << true << false;
        QTest::newRow("a value that is not a yes") << QVariant(QStringLiteral("true")) << false << false;
        QTest::newRow("a number is not a yes") << QVariant(1) << false << false;
    }
    void confirmedAnswers() {
        QFETCH(QVariant, answer);
        QFETCH(bool, dismissed);
        QFETCH(bool, yes);
        SheetRequest request;
        bool arrived = false;
        auto got = catchYes(&request, &arrived);
        if (dismissed)
            request.dismiss();
        else
            request.finish(answer);
        KESTRIN_TRY_VERIFY(arrived);
        QCOMPARE(*got, yes);
    }

    // A QML callback gets (value, true), or (undefined, false) when dismissed;
    // one given after the answer is called at once.
    void requestCallback() {
        QQmlEngine engine;
        auto *request = new SheetRequest;
        engine.newQObject(request); // the engine now owns it, as for a QML-made request
        QJSValue log = engine.newArray();
        engine.globalObject().setProperty(QStringLiteral("log"), log);
        const QJSValue callback =
            engine.evaluate(QStringLiteral("(function (value, answered) { log.push([value, answered]); })"));
        QMetaObject::invokeMethod(request, "then", Q_ARG(QJSValue, callback));
        request->finish(QVariantMap{{QStringLiteral("id"), QStringLiteral("c1")}});
        QCOMPARE(engine.evaluate(QStringLiteral("log.length")).toInt(), 1);
        QCOMPARE(engine.evaluate(QStringLiteral("log[0][0].id")).toString(), QStringLiteral("c1"));
        QCOMPARE(engine.evaluate(QStringLiteral("log[0][1]")).toBool(), true);

        auto *dismissed = new SheetRequest;
        engine.newQObject(dismissed);
        dismissed->dismiss();
        QMetaObject::invokeMethod(dismissed, "then", Q_ARG(QJSValue, callback));
        QCOMPARE(engine.evaluate(QStringLiteral("log.length")).toInt(), 2);
        QVERIFY(engine.evaluate(QStringLiteral("log[1][0] === undefined")).toBool());
        QCOMPARE(engine.evaluate(QStringLiteral("log[1][1]")).toBool(), false);
    }

    void init() { QVERIFY2(m.load(kPage), qPrintable(m.env().warnings().join('\n'))); }
    void cleanup() {
        QVERIFY2(m.env().warnings().isEmpty(), qPrintable(m.env().warnings().join('\n')));
        m.reset();
    }

    // A choice in the sheet answers both the QML callback and C++, closes the
    // sheet and destroys its content; the next opening builds it afresh.
    void answersWithAChoice() {
        SheetRequest *request = m.call("openDraggable");
        QVERIFY(request);
        auto caught = catchAnswer(request);
        QObject *popup = sheet("draggable");
        KESTRIN_TRY_VERIFY(isOpen(popup));
        // 70 % of the window, at the bottom, at most the sheet width wide.
        const double windowHeight = m.window().height();
        QCOMPARE(popup->property("height").toDouble(), 0.70 * windowHeight);
        QCOMPARE(popup->property("y").toDouble(), windowHeight - 0.70 * windowHeight);
        QCOMPARE(popup->property("width").toDouble(), 640.0);
        QCOMPARE(m.page()->property("built").toInt(), 1);

        auto *pick = qobject_cast<QQuickItem *>(named(popup, QStringLiteral("pick")));
        QVERIFY(pick);
        click(m.window(), pick);
        KESTRIN_TRY_VERIFY(caught->arrived);
        QCOMPARE(caught->answer, std::optional<QVariant>(QStringLiteral("child-7")));
        QCOMPARE(answers().size(), 1);
        QCOMPARE(answers().at(0).toMap().value("value").toString(), QStringLiteral("child-7"));
        QCOMPARE(answers().at(0).toMap().value("answered").toBool(), true);
        KESTRIN_TRY_VERIFY(isClosed(popup));
        KESTRIN_TRY_COMPARE(m.page()->property("gone").toInt(), 1);

        SheetRequest *again = m.call("openDraggable");
        QVERIFY(again && again != request);
        KESTRIN_TRY_VERIFY(isOpen(popup));
        QCOMPARE(m.page()->property("built").toInt(), 2);
        QVERIFY(!again->isDone());
    }

    // A kept content is made once, in the background between frames when
    // prepared, and stays with the sheet between openings.
    void keptContentMadeInTheBackground() {
        incubateBetweenFrames(&m.env().engine(), &m.window());
        QObject *popup = sheet("kept");
        QVERIFY(!popup->property("contentObject").value<QObject *>());
        QVERIFY(QMetaObject::invokeMethod(popup, "prepare"));
        QCOMPARE(m.page()->property("keptBuilt").toInt(), 0);
        KESTRIN_TRY_COMPARE(m.page()->property("keptBuilt").toInt(), 1);
        QObject *content = popup->property("contentObject").value<QObject *>();
        QVERIFY(content);
        QVERIFY(isClosed(popup));
        for (int opening = 0; opening < 2; ++opening) {
            SheetRequest *request = m.call("openKept");
            QVERIFY(request);
            auto caught = catchAnswer(request);
            KESTRIN_TRY_VERIFY(isOpen(popup));
            QCOMPARE(popup->property("contentObject").value<QObject *>(), content);
            QTest::keyClick(&m.window(), Qt::Key_Escape);
            KESTRIN_TRY_VERIFY(caught->arrived);
            KESTRIN_TRY_VERIFY(isClosed(popup));
            m.env().settle(50);
            QCOMPARE(popup->property("contentObject").value<QObject *>(), content);
        }
        QCOMPARE(m.page()->property("keptBuilt").toInt(), 1);
        QCOMPARE(m.page()->property("keptGone").toInt(), 0);
        // Preparing again makes nothing new.
        QVERIFY(QMetaObject::invokeMethod(popup, "prepare"));
        m.env().settle(50);
        QCOMPARE(m.page()->property("keptBuilt").toInt(), 1);
    }

    // Between openings a kept content waits in the sheet's window, hidden,
    // in a focus scope of its own: what draws it stays set up, and it takes
    // no focus from the page. Made in the background, it is drawn there once
    // off the window (so that its first drawing is not paid for in the frame
    // after the tap that opens it), and hidden again once a frame has shown
    // it, or at once when the sheet opens.
    void keptContentWaitsInTheWindow() {
        // Where the content waits, looked at once it has been set up (it may
        // be hidden again within the next frame).
        struct Place {
            QPointer<QQuickItem> item;
            bool holdsContent = false;
            QRectF placed;
            bool visible = false;
        };
        QList<Place> places;
        QMetaObject::Connection watch;
        const auto watchWindow = [&] {
            places.clear();
            disconnect(watch);
            QQuickItem *root = m.window().contentItem();
            const QList<QQuickItem *> before = root->childItems();
            watch = connect(root, &QQuickItem::childrenChanged, this, [&places, before, root, this] {
                for (QQuickItem *child : root->childItems()) {
                    if (before.contains(child) ||
                        std::any_of(places.cbegin(), places.cend(), [child](const Place &p) { return p.item == child; }))
                        continue;
                    places << Place{child};
                    const qsizetype at = places.size() - 1;
                    QMetaObject::invokeMethod(this, [&places, at] {
                        Place &p = places[at];
                        if (!p.item)
                            return;
                        p.holdsContent = !p.item->childItems().isEmpty();
                        p.placed = p.item->mapRectToScene(p.item->boundingRect());
                        p.visible = p.item->isVisible();
                    }, Qt::QueuedConnection);
                }
            });
        };
        const auto content = [this](QObject *popup) { return popup->property("contentObject").value<QQuickItem *>(); };
        const auto inSheet = [](QObject *popup, QQuickItem *item) {
            return popup->property("contentItem").value<QQuickItem *>()->isAncestorOf(item);
        };

        incubateBetweenFrames(&m.env().engine(), &m.window());
        watchWindow();
        QObject *popup = sheet("kept");
        QVERIFY(QMetaObject::invokeMethod(popup, "prepare"));
        KESTRIN_TRY_COMPARE(m.page()->property("keptBuilt").toInt(), 1);
        KESTRIN_TRY_VERIFY(places.size() == 1 && places.first().holdsContent);
        const Place place = places.first();
        QVERIFY(place.visible);
        QVERIFY2(place.placed.right() < 0, "drawn where nobody sees it");
        QCOMPARE(place.placed.size(), content(popup)->size());
        QCOMPARE(content(popup)->window(), &m.window());
        KESTRIN_TRY_VERIFY(!place.item->isVisible());
        QCOMPARE(content(popup)->parentItem(), place.item.data());

        // Opened and closed: in the sheet while open, back in its place after.
        for (int opening = 0; opening < 2; ++opening) {
            m.window().contentItem()->forceActiveFocus();
            QQuickItem *focusedBefore = m.window().activeFocusItem();
            SheetRequest *request = m.call("openKept");
            QVERIFY(request);
            QVERIFY(inSheet(popup, content(popup)));
            KESTRIN_TRY_VERIFY(isOpen(popup));
            QCOMPARE(content(popup)->window(), &m.window());
            // The content takes the focus in the sheet.
            QVERIFY(QMetaObject::invokeMethod(content(popup), "forceActiveFocus"));
            QVERIFY(content(popup)->hasActiveFocus());
            QTest::keyClick(&m.window(), Qt::Key_Escape);
            KESTRIN_TRY_VERIFY(isClosed(popup));
            QCOMPARE(content(popup)->parentItem(), place.item.data());
            QCOMPARE(content(popup)->window(), &m.window());
            QVERIFY(!content(popup)->isVisible());
            QVERIFY(!content(popup)->hasActiveFocus());
            QCOMPARE(m.window().activeFocusItem(), focusedBefore);
        }
        QCOMPARE(places.size(), 1);
        QCOMPARE(m.page()->property("keptBuilt").toInt(), 1);

        // Opened while it is still shown off the window: hidden, in the sheet.
        disconnect(watch);
        m.reset();
        QVERIFY(m.load(kPage));
        incubateBetweenFrames(&m.env().engine(), &m.window());
        watchWindow();
        popup = sheet("kept");
        QVERIFY(QMetaObject::invokeMethod(popup, "prepare"));
        KESTRIN_TRY_COMPARE(m.page()->property("keptBuilt").toInt(), 1);
        QCOMPARE(places.size(), 1);
        QVERIFY(m.call("openKept"));
        QVERIFY(!places.first().item->isVisible());
        QVERIFY(inSheet(popup, content(popup)));
        KESTRIN_TRY_VERIFY(isOpen(popup));
        QCOMPARE(m.page()->property("keptBuilt").toInt(), 1);
        disconnect(watch);
    }

    // showThen(): the tap opens the sheet while its kept content waits where
    // it waited while closed; the content comes into the sheet and is set up
    // once the slide's first frame is synced, and shows from a later frame. An open sheet sets up at once, one closed before
    // its first frame sets nothing up, a window that draws nothing gets it a
    // moment later.
    void keptContentSetUpAfterTheFirstFrame() {
        incubateBetweenFrames(&m.env().engine(), &m.window());
        QObject *popup = sheet("kept");
        QVERIFY(QMetaObject::invokeMethod(popup, "prepare"));
        KESTRIN_TRY_COMPARE(m.page()->property("keptBuilt").toInt(), 1);
        auto *content = popup->property("contentObject").value<QQuickItem *>();
        QVERIFY(content);
        KESTRIN_TRY_VERIFY(!content->isVisible());
        const auto setUps = [this] { return m.page()->property("setUps").toStringList(); };
        const auto shownFor = [content, popup] {
            return content->isVisible() && popup->property("contentItem").value<QQuickItem *>()->isAncestorOf(content)
                       ? content->property("shownFor").toString()
                       : QStringLiteral("(hidden)");
        };
        // What each frame shows once the sheet is in it (read as the scene is
        // synced, with this thread blocked).
        QMutex lock;
        QStringList frames;
        const auto watch = connect(&m.window(), &QQuickWindow::beforeSynchronizing, &m.window(), [&] {
            if (!popup->property("visible").toBool())
                return;
            QMutexLocker held(&lock);
            frames << shownFor();
        }, Qt::DirectConnection);
        const auto framesSeen = [&] {
            QMutexLocker held(&lock);
            return frames;
        };

        QVERIFY(m.call("openKeptFor", QStringLiteral("a")));
        QVERIFY(popup->property("visible").toBool());
        QVERIFY(setUps().isEmpty());
        QCOMPARE(shownFor(), QStringLiteral("(hidden)"));
        KESTRIN_TRY_COMPARE(setUps(), QStringList{QStringLiteral("a")});
        KESTRIN_TRY_VERIFY(framesSeen().contains(QStringLiteral("a")));
        const QStringList seen = framesSeen();
        QCOMPARE(seen.first(), QStringLiteral("(hidden)"));
        QCOMPARE(seen.mid(seen.indexOf(QStringLiteral("a"))),
                 QStringList(seen.size() - seen.indexOf(QStringLiteral("a")), QStringLiteral("a")));
        KESTRIN_TRY_VERIFY(isOpen(popup));
        // Open: at once.
        QVERIFY(m.call("openKeptFor", QStringLiteral("b")));
        QCOMPARE(setUps(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(shownFor(), QStringLiteral("b"));
        // Opened again while it slides out: the last opening's content is
        // not shown meanwhile.
        QTest::keyClick(&m.window(), Qt::Key_Escape);
        QVERIFY(popup->property("visible").toBool());
        QVERIFY(m.call("openKeptFor", QStringLiteral("b2")));
        QCOMPARE(shownFor(), QStringLiteral("(hidden)"));
        KESTRIN_TRY_COMPARE(shownFor(), QStringLiteral("b2"));
        QTest::keyClick(&m.window(), Qt::Key_Escape);
        KESTRIN_TRY_VERIFY(isClosed(popup));

        // Closed before its first frame: nothing set up, and the next opening
        // shows its own.
        std::atomic<int> swapped{0};
        connect(&m.window(), &QQuickWindow::frameSwapped, &m.window(), [&swapped] { ++swapped; },
                Qt::DirectConnection);
        QVERIFY(m.call("openKeptFor", QStringLiteral("c")));
        QVERIFY(QMetaObject::invokeMethod(popup, "dismiss"));
        QCOMPARE(shownFor(), QStringLiteral("(hidden)"));
        KESTRIN_TRY_VERIFY(isClosed(popup));
        const int closedAt = swapped;
        m.window().update();
        KESTRIN_TRY_VERIFY(swapped >= closedAt + 2 || (m.window().update(), false));
        QCOMPARE(setUps().size(), 3);
        QVERIFY(m.call("openKeptFor", QStringLiteral("d")));
        KESTRIN_TRY_COMPARE(shownFor(), QStringLiteral("d"));
        QCOMPARE(setUps().last(), QStringLiteral("d"));
        QCOMPARE(setUps().size(), 4);
        QVERIFY(QMetaObject::invokeMethod(popup, "dismiss"));
        KESTRIN_TRY_VERIFY(isClosed(popup));
        disconnect(watch);

        // No frames: a moment later all the same.
        m.window().hide();
        QVERIFY(m.call("openKeptFor", QStringLiteral("e")));
        KESTRIN_TRY_COMPARE(setUps().last(), QStringLiteral("e"));
        QCOMPARE(content->property("shownFor").toString(), QStringLiteral("e"));
        QCOMPARE(m.page()->property("keptBuilt").toInt(), 1);
    }

    // A sheet that goes while its content waits in the window takes the
    // content and its place with it.
    void aSheetThatGoesTakesItsWaitingContent() {
        incubateBetweenFrames(&m.env().engine(), &m.window());
        m.window().hide();
        QQmlComponent component(&m.env().engine());
        component.setData("import QtQuick\nimport Kestrin.Shared\n"
                          "Item { property alias sheet: kept\n"
                          "  KestrinBottomSheet { id: kept; keepContent: true\n"
                          "    sheetContent: Component { Item { implicitHeight: 240 } } } }",
                          QUrl(QStringLiteral("file:///test/Gone.qml")));
        std::unique_ptr<QQuickItem> holder(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(holder, qPrintable(component.errorString()));
        QQuickItem *root = m.window().contentItem();
        holder->setParentItem(root);
        QObject *sheet = holder->property("sheet").value<QObject *>();
        QVERIFY(QMetaObject::invokeMethod(sheet, "prepare"));
        KESTRIN_TRY_VERIFY(sheet->property("contentObject").value<QObject *>());
        QPointer<QQuickItem> content = sheet->property("contentObject").value<QQuickItem *>();
        QPointer<QQuickItem> place = content->parentItem();
        QVERIFY(place && root->childItems().contains(place.data()));
        holder.reset();
        KESTRIN_TRY_VERIFY(place.isNull() && content.isNull());
    }

    // Asked for while it is still being made (or never prepared), the kept
    // content is there at once: an opening never waits for a later frame.
    void keptContentFinishedWhenNeeded() {
        incubateBetweenFrames(&m.env().engine(), &m.window());
        QObject *popup = sheet("kept");
        QVERIFY(QMetaObject::invokeMethod(popup, "prepare"));
        QVariant content;
        QVERIFY(QMetaObject::invokeMethod(popup, "preparedContent", Q_RETURN_ARG(QVariant, content)));
        QVERIFY(content.value<QObject *>());
        QCOMPARE(content.value<QObject *>()->objectName(), QStringLiteral("keptBody"));
        QCOMPARE(m.page()->property("keptBuilt").toInt(), 1);
        m.reset();
        QVERIFY(m.load(kPage));
        popup = sheet("kept");
        SheetRequest *request = m.call("openKept");
        QVERIFY(request);
        QVERIFY(popup->property("contentObject").value<QObject *>());
        QCOMPARE(m.page()->property("keptBuilt").toInt(), 1);
        KESTRIN_TRY_VERIFY(isOpen(popup));
    }

    void escDismisses() {
        SheetRequest *request = m.call("openDraggable");
        auto caught = catchAnswer(request);
        QObject *popup = sheet("draggable");
        KESTRIN_TRY_VERIFY(isOpen(popup));
        QTest::keyClick(&m.window(), Qt::Key_Escape);
        KESTRIN_TRY_VERIFY(caught->arrived);
        QVERIFY(!caught->answer.has_value());
        QCOMPARE(answers().size(), 1);
        QCOMPARE(answers().at(0).toMap().value("answered").toBool(), false);
        QVERIFY(!answers().at(0).toMap().value("value").isValid());
    }

    // A click on the dim dismisses, unless the sheet switched that off.
    void outsideClick() {
        SheetRequest *request = m.call("openDraggable");
        auto caught = catchAnswer(request);
        QObject *popup = sheet("draggable");
        KESTRIN_TRY_VERIFY(isOpen(popup));
        // (A click within a double click's time of the opening is the opening
        // click's second, which leaves the sheet open.)
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        QTest::mouseClick(&m.window(), Qt::LeftButton, {}, QPoint(20, 20));
        KESTRIN_TRY_VERIFY(caught->arrived);
        QVERIFY(!caught->answer.has_value());
        KESTRIN_TRY_VERIFY(isClosed(popup));

        SheetRequest *kept = m.call("openContent");
        QObject *content = sheet("contentSized");
        KESTRIN_TRY_VERIFY(isOpen(content));
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        QTest::mouseClick(&m.window(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::qWait(100);
        QVERIFY(isOpen(content));
        QVERIFY(!kept->isDone());
        QTest::keyClick(&m.window(), Qt::Key_Escape);
        KESTRIN_TRY_VERIFY(kept->isDone());
        QVERIFY(!kept->isAnswered());
    }

    // A content-sized sheet is as high as the handle and its content.
    void contentSizedHeight() {
        m.call("openContent");
        QObject *popup = sheet("contentSized");
        KESTRIN_TRY_VERIFY(isOpen(popup));
        QCOMPARE(popup->property("height").toDouble(), 24.0 + 240.0);
        QCOMPARE(popup->property("y").toDouble(), m.window().height() - 264.0);
    }

    // Dragged by its handle: a small slow pull springs back, a long one
    // dismisses; a drag up grows a draggable sheet, at most to its maximum.
    void dragging() {
        SheetRequest *request = m.call("openDraggable");
        auto caught = catchAnswer(request);
        QObject *popup = sheet("draggable");
        KESTRIN_TRY_VERIFY(isOpen(popup));
        auto *handle = qobject_cast<QQuickItem *>(named(popup, QStringLiteral("sheetDragArea")));
        QVERIFY(handle);
        const double windowHeight = m.window().height();

        drag(m.window(), centreOf(handle), -100, 5, 20, 150);
        KESTRIN_TRY_COMPARE(popup->property("height").toDouble(), 0.70 * windowHeight + 100);
        drag(m.window(), centreOf(handle), -800, 5, 20, 150);
        KESTRIN_TRY_COMPARE(popup->property("height").toDouble(), 0.95 * windowHeight);

        drag(m.window(), centreOf(handle), qRound(0.60 * windowHeight), 6, 20, 150);
        KESTRIN_TRY_COMPARE(popup->property("height").toDouble(), 0.40 * windowHeight);
        KESTRIN_TRY_COMPARE(popup->property("y").toDouble(), 0.60 * windowHeight);
        QVERIFY(!request->isDone());

        drag(m.window(), centreOf(handle), qRound(0.30 * windowHeight), 6, 20, 150);
        KESTRIN_TRY_VERIFY(caught->arrived);
        QVERIFY(!caught->answer.has_value());
        KESTRIN_TRY_VERIFY(isClosed(popup));
    }

    // A sheet destroyed while open (its screen closed) answers C++ waiters
    // with no result and calls no QML callback.
    void destroyedWhileOpen() {
        SheetRequest *request = m.call("openDraggable");
        auto caught = catchAnswer(request);
        QPointer<SheetRequest> guard(request);
        KESTRIN_TRY_VERIFY(isOpen(sheet("draggable")));
        delete sheet("draggable");
        QVERIFY(guard.isNull());
        KESTRIN_TRY_VERIFY(caught->arrived);
        QVERIFY(!caught->answer.has_value());
        QCOMPARE(answers().size(), 0);
    }
};

QTEST_MAIN(TestBottomSheet)
#include "tst_bottom_sheet.moc"
