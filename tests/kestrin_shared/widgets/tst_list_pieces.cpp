// The shared list and layout pieces as a user meets them: a swipe past the
// threshold runs the row's action and a short one springs back; pulling a
// short list down refreshes and the spinner stays while the screen
// refreshes; the three-dot menu runs its entries, the destructive one in
// red; badges read "99+"; the scaffold's back button goes back and its
// floating button sits at the bottom right; an info card's rows keep their
// icon, label and value on their own line.
#include "item_reach.h"
#include "piece_fixture.h"
#include "test_waits.h"
#include "theme/kestrin_theme.h"

#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

// Builds small QML scenes from text, works them with mouse events and checks what the user would
// see: property values, visibility and positions in scene coordinates. Each test makes its own
// PieceFixture, so nothing carries over from one to the next. The path is the same throughout:
// make the scene and stop with the fixture's warnings if that failed, find pieces by objectName,
// act, then compare. Changes that take time are waited for or given time to settle before they are
// read. Each test ends by requiring that the fixture gathered no warnings, so a QML complaint
// fails it even when the picture is right.
class TestListPieces : public QObject {
    Q_OBJECT

private slots:
    // Rows of an info card, each on its own line: the icon beside its own
    // label, the label and the value's first line on one baseline, a long
    // value wrapping within its row, rows shown later or hidden taking their
    // place, and the emphasised total as well.
    void infoRowsKeepTheirPiecesOnTheirLine() {
        PieceFixture f;
        // The column starts hidden and row2 starts without a value, so the rows are first built
        // unseen. The two property changes further down then force two separate layouts.
        QObject *root = f.make(QStringLiteral(
            "import QtQuick.Layouts\n"
            "Item {\n"
            "  width: 420; height: 480\n"
            "  property string family\n"
            "  property bool loaded: false\n"
            "  ColumnLayout {\n"
            "    visible: parent.loaded\n"
            "    anchors { left: parent.left; right: parent.right; top: parent.top }\n"
            "    KestrinInfoCard {\n"
            "      Layout.fillWidth: true\n"
            "      title: 'Child'\n"
            "      KestrinInfoRow { objectName: 'row1'; iconName: 'child_care'; label: 'Child'; value: 'Naledi Khumalo' }\n"
            "      KestrinInfoRow { objectName: 'row2'; visible: family !== ''; iconName: 'family_restroom'; label: 'Family'; value: family }\n"
            "      KestrinInfoRow { objectName: 'row3'; iconName: 'receipt'; label: 'Fee'\n"
            "                       value: 'Tuition for November 2026, with the aftercare and the transport of the month as well' }\n"
            "      KestrinInfoRow { objectName: 'row4'; iconName: 'event'; label: 'Due date'; value: '7 November 2026' }\n"
            "      KestrinInfoRow { objectName: 'row5'; label: 'Total due'; value: 'R3 500,00'; emphasis: true }\n"
            "    }\n"
            "  }\n"
            "}\n"));
        QVERIFY2(root, qPrintable(f.warnings().join('\n')));
        // Showing the column places rows 1, 3, 4 and 5. Setting the family afterwards puts row2
        // between rows that already have their places, so the later ones must move down. The
        // settle in between keeps the two changes from merging into one layout.
        root->setProperty("loaded", true);
        f.env().settle(50);
        root->setProperty("family", QStringLiteral("Khumalo-Dlamini"));
        f.env().settle(100);

        auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        // Starts below zero so that the first row may sit at the very top of the scene. After that
        // each row's top is held against the bottom of the one before, and touching is allowed.
        qreal previousBottom = -1;
        for (const char *name : {"row1", "row2", "row3", "row4", "row5"}) {
            auto *row = child(root, name);
            QVERIFY2(row && row->isVisible(), name);
            auto *label = child(row, "infoRowLabel");
            auto *value = child(row, "infoRowValue");
            QVERIFY(label && value);
            const QRectF rowRect = sceneRect(row);
            // A row of no height would still pass the order check below, since its top and bottom
            // would coincide.
            QVERIFY2(rowRect.height() > 0, name);
            QVERIFY2(rowRect.top() >= previousBottom, name);
            previousBottom = rowRect.bottom();
            // Label and value inside their row, on one baseline.
            for (QQuickItem *piece : {label, value})
                QVERIFY2(rowRect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(piece)), name);
            // Each baselineOffset counts from its own item's top, so both are mapped to the scene
            // before they are compared. For wrapped text it is the first line's baseline, which is
            // why row3 can pass too.
            QCOMPARE(label->mapToScene(QPointF(0, label->baselineOffset())).y(),
                     value->mapToScene(QPointF(0, value->baselineOffset())).y());
            QVERIFY2(sceneRect(value).left() >= sceneRect(label).right(), name);
            // The icon beside its own label.
            auto *icon = child(row, "infoRowIcon");
            QVERIFY(icon);
            // Row5 names no icon. The icon item must still be found there, but its place is
            // checked only where it is shown.
            if (icon->isVisible()) {
                const QRectF iconRect = sceneRect(icon);
                QVERIFY2(rowRect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(iconRect), name);
                // Measured against the label and not the row: row3 grows with its wrapped value,
                // so the row's middle lies lower than its label's.
                QVERIFY2(qAbs(iconRect.center().y() - sceneRect(label).center().y()) <= 1, name);
                QVERIFY2(iconRect.right() <= sceneRect(label).left(), name);
            }
        }
        // The long value wraps within its row.
        auto *longValue = child(child(root, "row3"), "infoRowValue");
        // Makes sure the text really is long enough to wrap at this width; on a single line the
        // checks above would prove nothing about wrapping.
        QVERIFY(longValue->property("lineCount").toInt() >= 2);
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    void swipeRunsItsActionPastTheThreshold() {
        PieceFixture f;
        QObject *root = f.make(QStringLiteral(
            "Item {\n"
            "  id: top\n"
            "  width: 500; height: 200\n"
            "  property int actions: 0\n"
            "  property int taps: 0\n"
            "  KestrinSwipeRow {\n"
            "    objectName: 'row'; width: 400; height: 60; actionText: 'Clear'\n"
            "    onAction: top.actions++\n"
            "    Button { anchors.fill: parent; text: 'Notice'; onClicked: top.taps++ }\n"
            "  }\n"
            "}\n"));
        QVERIFY2(root, qPrintable(f.warnings().join('\n')));
        auto *row = child(root, "row");
        auto *content = child(row, "swipeContent");
        QVERIFY(row && content);
        // Taken from the row, which stays put while its content slides, so the one point serves
        // every gesture below.
        const QPointF centre = centreOf(row);

        // Short of 40 % of the width: springs back, no action.
        drag(f.window(), centre, {-100, 0});
        // The spring back takes time, so its end is waited for. This also has the content at rest
        // before the next gesture begins.
        KESTRIN_TRY_COMPARE(content->x(), 0.0);
        QCOMPARE(root->property("actions").toInt(), 0);

        // The wrong way: the row does not move.
        QTest::mousePress(&f.window(), Qt::LeftButton, {}, centre.toPoint());
        // Ten moves of 12 points, 16 ms apart, take the pointer 120 to the right with the button
        // still down.
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(&f.window(), (centre + QPointF(12 * i, 0)).toPoint(), 16);
        // Read before the release, because a row that had wrongly followed the pointer could
        // spring back afterwards and hide it.
        QCOMPARE(content->x(), 0.0);
        QTest::mouseRelease(&f.window(), Qt::LeftButton, {}, (centre + QPointF(120, 0)).toPoint(), 16);
        QCOMPARE(root->property("actions").toInt(), 0);

        // Past it: the action runs once and the row springs back.
        drag(f.window(), centre, {-220, 0});
        // Compared at once, without waiting: the action must have run by the time the drag of 220
        // out of 400 (55 % of the width) is over. The earlier drag of 100 was only 25 %.
        QCOMPARE(root->property("actions").toInt(), 1);
        KESTRIN_TRY_COMPARE(content->x(), 0.0);

        // A tap still reaches the row.
        const int tapsBefore = root->property("taps").toInt();
        // Held against the count taken just before, so the result does not depend on whether the
        // drags over the button counted as clicks.
        QTest::mouseClick(&f.window(), Qt::LeftButton, {}, centre.toPoint());
        QCOMPARE(root->property("taps").toInt(), tapsBefore + 1);
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    void pullingAShortListRefreshes() {
        PieceFixture f;
        // Two rows of 40 fill only 80 of the 400, so the list has nothing to scroll and the pull
        // has to work without that. The handler only counts; it does not set refreshing.
        QObject *pull = f.make(QStringLiteral(
            "KestrinPullToRefresh {\n"
            "  width: 400; height: 400\n"
            "  property int refreshes: 0\n"
            "  onRefresh: refreshes++\n"
            "  ListView { anchors.fill: parent; model: 2\n"
            "             delegate: Label { height: 40; text: 'Row ' + index } }\n"
            "}\n"));
        QVERIFY2(pull, qPrintable(f.warnings().join('\n')));
        auto *indicator = child(pull, "pullIndicator");
        auto *spinner = child(pull, "pullSpinner");
        QVERIFY(indicator && spinner);
        // The middle of the first row, near the top edge, which leaves room for a pull of 250
        // within the height of 400.
        const QPointF top = qobject_cast<QQuickItem *>(pull)->mapToScene(QPointF(200, 20));

        drag(f.window(), top, {0, 40});
        // A count that should stay at 0 gives nothing to wait for, so a late refresh is given 100
        // ms to show itself.
        QTest::qWait(100);
        QCOMPARE(pull->property("refreshes").toInt(), 0);

        drag(f.window(), top, {0, 250});
        KESTRIN_TRY_COMPARE(pull->property("refreshes").toInt(), 1);
        // Nothing has set refreshing yet, so once the pull has run back to 0 the spinner must be
        // gone.
        KESTRIN_TRY_COMPARE(pull->property("pullDistance").toReal(), 0.0);
        QVERIFY(!spinner->isVisible());

        // The screen refreshes: the spinner stays at the top until it is done.
        pull->setProperty("refreshing", true);
        f.env().settle(250);
        QVERIFY(spinner->isVisible());
        // At 0 or more the indicator's top is not above the piece's top edge. After the refresh
        // its bottom must be at or above that edge, which puts it wholly out of view.
        QVERIFY(indicator->y() >= 0);
        drag(f.window(), top, {0, 250});
        QTest::qWait(100);
        // A full pull during a refresh must not ask for another, so the count stays at 1.
        QCOMPARE(pull->property("refreshes").toInt(), 1);
        pull->setProperty("refreshing", false);
        f.env().settle(250);
        QVERIFY(!spinner->isVisible());
        QVERIFY(indicator->y() + indicator->height() <= 0);
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    void menuRunsItsEntries() {
        PieceFixture f;
        QObject *root = f.make(QStringLiteral(
            "Item {\n"
            "  id: top\n"
            "  width: 500; height: 400\n"
            "  property string done\n"
            "  KestrinOverflowMenu {\n"
            "    objectName: 'menuButton'; x: 400\n"
            "    KestrinMenuEntry { objectName: 'edit'; text: 'Edit'; iconName: 'edit'; onTriggered: top.done = 'edit' }\n"
            "    KestrinMenuEntry { objectName: 'delete'; text: 'Delete'; iconName: 'delete'; destructive: true\n"
            "                       onTriggered: top.done = 'delete' }\n"
            "  }\n"
            "}\n"));
        QVERIFY2(root, qPrintable(f.warnings().join('\n')));
        auto *button = child(root, "menuButton");
        QVERIFY(button);
        click(f.window(), button);
        auto *menu = button->findChild<QObject *>(QStringLiteral("overflowMenu"));
        QVERIFY(menu);
        // The entries are looked up and clicked only once the menu reports itself open, not
        // straight after the click on the button.
        KESTRIN_TRY_VERIFY(menu->property("opened").toBool());
        auto *remove = child(root, "delete");
        auto *edit = child(root, "edit");
        QVERIFY(remove && edit);
        // Both colours are read from the theme and not written out here, so a change of palette
        // does not break the test. The edit entry is the counterpart: without the destructive flag
        // it keeps the ordinary text colour.
        QCOMPARE(remove->property("tone").value<QColor>(), KestrinTheme::instance()->pieces()->destructive());
        QCOMPARE(edit->property("tone").value<QColor>(), KestrinTheme::instance()->adaptive()->textPrimary());
        click(f.window(), remove);
        QCOMPARE(root->property("done").toString(), QStringLiteral("delete"));
        KESTRIN_TRY_VERIFY(!menu->property("visible").toBool());
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    void badges() {
        PieceFixture f;
        QObject *root = f.make(QStringLiteral(
            "Column {\n"
            "  width: 400\n"
            "  KestrinNavTile { objectName: 'overdue'; width: 400; title: 'Overdue'; iconName: 'warning'; count: 120 }\n"
            "  KestrinNavTile { objectName: 'invoices'; width: 400; title: 'Invoices'; iconName: 'receipt' }\n"
            "  KestrinStatCard { objectName: 'stat'; width: 200; label: 'Messages'; value: '3'; badgeText: '3 new' }\n"
            "}\n"));
        QVERIFY2(root, qPrintable(f.warnings().join('\n')));
        // Both tiles' badges carry the same objectName, so each is looked up inside its own tile.
        auto *overdue = child(child(root, "overdue"), "navTileBadge");
        auto *none = child(child(root, "invoices"), "navTileBadge");
        QCOMPARE(overdue->property("text").toString(), QStringLiteral("99+"));
        QVERIFY(overdue->isVisible());
        // A tile given no count still has its badge item, only hidden.
        QVERIFY(!none->isVisible());
        auto *stat = child(root, "stat");
        QCOMPARE(child(stat, "statBadge")->property("text").toString(), QStringLiteral("3 new"));
        QCOMPARE(child(stat, "statValue")->property("text").toString(), QStringLiteral("3"));
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    // A stat card's badge stays on its card, whole: beside the icon where
    // it fits, on a line of its own under it where it does not (a count of
    // thousands on one of Home's three cards in the smallest window).
    void statCardKeepsItsBadge_data() {
        // The last column is the expected place: true for beside the icon, false for below it. The
        // same "2946 accts" is expected beside at 240 and below at 140, so there the width alone
        // decides.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("beside");
        QTest::newRow("short, narrow") << 150 << "3 new" << true;
        QTest::newRow("thousands, wide") << 240 << "2946 accts" << true;
        QTest::newRow("thousands, narrow") << 140 << "2946 accts" << false;
        QTest::newRow("thousands, narrow, Afrikaans") << 140 << "2946 rekn." << false;
        QTest::newRow("thousands, narrowest") << 100 << "2946 accts" << false;
    }
    void statCardKeepsItsBadge() {
        QFETCH(int, width);
        QFETCH(QString, badge);
        QFETCH(bool, beside);
        PieceFixture f;
        QObject *root = f.make(QStringLiteral("KestrinStatCard { x: 8; y: 8; width: %1; iconName: 'payments'; "
                                              "label: 'Overdue'; value: 'R 294 600'; badgeText: '%2' }")
                                   .arg(width)
                                   .arg(badge));
        QVERIFY2(root, qPrintable(f.warnings().join('\n')));
        auto *card = qobject_cast<QQuickItem *>(root);
        f.env().settle(50);
        // A card that grew to fit its badge would pass the checks below without having been tested
        // at the width asked for.
        QVERIFY(card->width() == width);
        const QStringList outside = outsideCard(card, &f.window());
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u'\n')));
        auto *pill = child<QQuickItem>(root, "statBadge");
        auto *text = child<QQuickItem>(pill, "badgeText");
        // The text property keeps the full string even when the drawn text is cut short, so this
        // shows only that the right badge arrived; the truncated check below covers the rest.
        QCOMPARE(text->property("text").toString(), badge);
        // Inside the card's padding, its text inside the pill; cut short
        // only where the card is narrower than the badge itself.
        const qreal padding = card->property("padding").toReal();
        // Draws the card in by its padding on each side, with half a point of slack. A padding of
        // 16, for example, would move the left and top edges in by 15.5 and the right and bottom
        // by -15.5.
        const QRectF content = sceneRect(card).adjusted(padding - 0.5, padding - 0.5, 0.5 - padding, 0.5 - padding);
        QVERIFY2(content.contains(sceneRect(pill)), qPrintable(rectText(sceneRect(pill))));
        const QRectF drawn = text->mapRectToScene(text->boundingRect());
        QVERIFY2(sceneRect(pill).adjusted(-0.5, -0.5, 0.5, 0.5).contains(drawn), qPrintable(rectText(drawn)));
        // Compares the width the pill asks for with the room the card has. With a padding of 16, a
        // card of 100 would leave 68, so a pill wanting 80 would have to be cut. The check works
        // both ways: cutting a badge that fits fails as well.
        const bool whole = pill->implicitWidth() <= card->width() - 2 * padding;
        QCOMPARE(!text->property("truncated").toBool(), whole);
        // Beside the icon (36 high under the card's padding), or below it.
        const qreal iconBottom = sceneRect(card).top() + padding + 36;
        // A pill whose top lies above the icon's bottom edge counts as beside it; one starting
        // exactly at that edge counts as below.
        QCOMPARE(sceneRect(pill).top() < iconBottom, beside);
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    void scaffoldGoesBackAndHoldsItsButton() {
        PieceFixture f;
        QObject *root = f.make(QStringLiteral(
            "StackView {\n"
            "  width: 600; height: 500\n"
            "  Component.onCompleted: { push(first); push(second) }\n"
            "  Component { id: first; KestrinScaffold { objectName: 'first'; title: 'First' } }\n"
            "  Component { id: second\n"
            "    KestrinScaffold { objectName: 'second'; title: 'Second'\n"
            "      fab: KestrinExtendedFab { objectName: 'fab'; text: 'New' }\n"
            "      Label { text: 'Body' } } }\n"
            "}\n"));
        QVERIFY2(root, qPrintable(f.warnings().join('\n')));
        // Lets the pushed page come to rest, since the button's position is read in scene
        // coordinates further down.
        f.env().settle(400);
        auto *view = qobject_cast<QQuickItem *>(root);
        QCOMPARE(view->property("depth").toInt(), 2);
        auto *second = child(root, "second");
        QVERIFY(second);
        QCOMPARE(child(second, "scaffoldTitle")->property("text").toString(), QStringLiteral("Second"));
        auto *fab = child(second, "fab");
        QVERIFY(fab && fab->isVisible());
        const QPointF fabEnd = fab->mapToScene(QPointF(fab->width(), fab->height()));
        // The button's bottom right corner must lie within 40 points of the view's corner and not
        // past it: x over 560 and up to 600, y over 460 and up to 500. These bounds hold only
        // while the view sits at the scene's origin.
        QVERIFY(fabEnd.x() > 600 - 40 && fabEnd.x() <= 600);
        QVERIFY(fabEnd.y() > 500 - 40 && fabEnd.y() <= 500);

        auto *back = child(second, "scaffoldBack");
        QVERIFY(back && back->isVisible());
        click(f.window(), back);
        KESTRIN_TRY_COMPARE(view->property("depth").toInt(), 1);
        auto *first = child(root, "first");
        // The first page is now the only one in the stack. Its back button still exists but must
        // be hidden, as there is nowhere to go back to.
        QVERIFY(!child(first, "scaffoldBack")->isVisible());
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }
};

// Supplies main() with the application object the window needs. The class with Q_OBJECT is defined
// in this source file and not in a header, so its moc output has to be included after it.
QTEST_MAIN(TestListPieces)
#include "tst_list_pieces.moc"
