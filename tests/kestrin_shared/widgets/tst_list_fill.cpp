// A long list's rows that come all at once are made a few each frame: the
// steps of the fill (how far the view is open after each, the display margin
// that opens it that far) and the shared list filling in a window, with rows
// that take a while to make: the rows in view come over several frames, all
// of them in the end, the list's own margin back; a list emptied and given
// rows again fills again, a hidden one once it shows; a list told not to
// makes its rows at once.
#include "item_reach.h"
#include "piece_fixture.h"
#include "test_waits.h"
#include "widgets/list_fill.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// A list of 100 rows of 40 points in a view of 400 (ten rows in view),
// each row taking about 3 ms to make, as a rich row takes. No rows are made
// ahead beyond the view (the view's own making of them between frames would
// blur what is measured here).
const char *kSlowRows = R"(
Item {
  width: 400; height: 400
  property int made: 0
  property alias rowModel: rowModel
  function addRows(n) { for (let i = 0; i < n; ++i) rowModel.append({}) }
  Component.onCompleted: addRows(100)
  ListModel { id: rowModel }
  KestrinListView {
    objectName: 'list'
    anchors.fill: parent
    cacheBuffer: 0
    displayMarginEnd: %1
    fillsInSteps: %2
    model: rowModel
    delegate: Item {
      width: ListView.view.width; height: 40
      required property int index
      objectName: 'row' + index
      Component.onCompleted: {
        const start = Date.now();
        while (Date.now() - start < 3) {}
        ++parent.parent.parent.made;
      }
    }
  }
}
)";

QString slowRows(int margin = 0, bool inSteps = true) {
    return QString::fromLatin1(kSlowRows).arg(margin).arg(inSteps ? "true" : "false");
}

// Whether every row in view (the first ten) is made.
bool rowsInViewMade(QObject *root) {
    for (int i = 0; i < 10; ++i)
        if (!findItem(qobject_cast<QQuickItem *>(root), QStringLiteral("row%1").arg(i)))
            return false;
    return true;
}

} // namespace

class TestListFill : public QObject {
    Q_OBJECT
private slots:
    void steps_data() {
        QTest::addColumn<qreal>("filled");
        QTest::addColumn<qreal>("extent");
        QTest::addColumn<qreal>("next");
        QTest::newRow("the first step") << 0.0 << 400.0 << 48.0;
        QTest::newRow("part way") << 96.0 << 400.0 << 144.0;
        QTest::newRow("a step reaching the end opens the whole view") << 360.0 << 400.0 << -1.0;
        QTest::newRow("exactly to the end") << 352.0 << 400.0 << -1.0;
        QTest::newRow("a view shorter than a step") << 0.0 << 30.0 << -1.0;
        QTest::newRow("no length yet: no step") << 0.0 << 0.0 << 0.0;
        QTest::newRow("done stays done") << -1.0 << 400.0 << -1.0;
    }
    void steps() {
        QFETCH(qreal, filled);
        QFETCH(qreal, extent);
        QFETCH(qreal, next);
        QCOMPARE(nextFillExtent(filled, extent), next);
    }

    void margins_data() {
        QTest::addColumn<qreal>("filled");
        QTest::addColumn<qreal>("extent");
        QTest::addColumn<int>("rest");
        QTest::addColumn<int>("margin");
        QTest::newRow("nothing open: the whole view drawn in") << 0.0 << 400.0 << 0 << -400;
        QTest::newRow("part open") << 144.0 << 400.0 << 0 << -256;
        QTest::newRow("done: the list's own margin") << -1.0 << 400.0 << 24 << 24;
        QTest::newRow("a fraction rounds towards less") << 10.5 << 400.0 << 0 << -390;
        QTest::newRow("no length yet") << 0.0 << 0.0 << 12 << 0;
    }
    void margins() {
        QFETCH(qreal, filled);
        QFETCH(qreal, extent);
        QFETCH(int, rest);
        QFETCH(int, margin);
        QCOMPARE(fillMargin(filled, extent, rest), margin);
    }

    // The rows in view come over several frames, every one in the end, and
    // the list's own display margin is its own again.
    void rowsComeOverSeveralFrames() {
        PieceFixture fixture;
        QList<int> madeAtFrames;
        QObject::connect(&fixture.window(), &QQuickWindow::afterAnimating, &fixture.window(), [&] {
            for (QQuickItem *item : fixture.window().contentItem()->childItems())
                if (const QVariant made = item->property("made"); made.isValid())
                    madeAtFrames << made.toInt();
        });
        QObject *root = fixture.make(slowRows(24));
        QVERIFY2(root, qPrintable(fixture.warnings().join('\n')));
        auto *list = child(root, "list");
        QVERIFY(list);
        QVERIFY(QTest::qWaitFor([&] { return !list->property("filling").toBool(); }, kPatienceMs));
        QVERIFY(rowsInViewMade(root));
        QCOMPARE(list->property("displayMarginEnd").toInt(), 24);
        // Frames were drawn with some of the view's rows made and not all.
        const auto partly = std::count_if(madeAtFrames.begin(), madeAtFrames.end(), [](int made) { return made < 10; });
        QVERIFY2(partly >= 2, qPrintable(QStringLiteral("rows made at each frame: %1")
                                             .arg(QString::fromLatin1(QTest::toString(madeAtFrames)))));
        QVERIFY(fixture.warnings().isEmpty());
    }

    // A list emptied and given rows again makes them in steps again; a list
    // told not to makes the rows in view as they come.
    void aListGivenRowsAgainFillsAgain() {
        PieceFixture fixture;
        QObject *root = fixture.make(slowRows());
        QVERIFY2(root, qPrintable(fixture.warnings().join('\n')));
        auto *list = child(root, "list");
        QVERIFY(QTest::qWaitFor([&] { return !list->property("filling").toBool(); }, kPatienceMs));

        QSignalSpy counts(list, SIGNAL(countChanged()));
        QVERIFY(QMetaObject::invokeMethod(root->property("rowModel").value<QObject *>(), "clear"));
        // (The view tells its count with its next layout.)
        QVERIFY(QTest::qWaitFor([&] { return counts.count() == 1; }, kPatienceMs));
        // The view takes in the new rows with its next layout.
        QSignalSpy fills(list->property("filler").value<QObject *>(), SIGNAL(fillingChanged()));
        QMetaObject::invokeMethod(root, "addRows", Q_ARG(QVariant, 100));
        QVERIFY(QTest::qWaitFor([&] { return fills.count() == 2; }, kPatienceMs));
        QVERIFY(!list->property("filling").toBool());
        QVERIFY(rowsInViewMade(root));

        // Rows that come while the list is hidden are made once it shows.
        QSignalSpy counted(list, SIGNAL(countChanged()));
        list->setVisible(false);
        QMetaObject::invokeMethod(root->property("rowModel").value<QObject *>(), "clear");
        QVERIFY(QTest::qWaitFor([&] { return counted.count() == 1; }, kPatienceMs));
        QMetaObject::invokeMethod(root, "addRows", Q_ARG(QVariant, 100));
        QVERIFY(QTest::qWaitFor([&] { return list->property("filling").toBool(); }, kPatienceMs));
        QTest::qWait(100);
        QVERIFY(list->property("filling").toBool());
        QVERIFY(!rowsInViewMade(root));
        list->setVisible(true);
        QVERIFY(QTest::qWaitFor([&] { return !list->property("filling").toBool(); }, kPatienceMs));
        QVERIFY(rowsInViewMade(root));

        QObject *atOnce = fixture.make(slowRows(0, false));
        QVERIFY(atOnce);
        QVERIFY(!child(atOnce, "list")->property("filling").toBool());
        QVERIFY(atOnce->property("made").toInt() >= 10);
        QVERIFY(rowsInViewMade(atOnce));
    }
};

QTEST_MAIN(TestListFill)
#include "tst_list_fill.moc"
