/*
 * Checks the shimmer placeholders and the empty state by loading their QML from resources and
 * reading live properties, child items and the effect of a real mouse click. The stop positions
 * are tested twice: as a plain C++ calculation, then through the gradient of a loaded card. Slots
 * that load QML build their own QmlTestEnvironment, and functions ending in _data fill the table
 * for the slot they are named after.
 */
#include "core/widgets/shared_views.h"
#include "qml_test_environment.h"
#include "theme/kestrin_theme.h"

#include <QQuickItem>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

// Walks the visual tree depth first, leaving out the root itself; a match comes before matches
// nested inside it. With no match the list is empty, so callers' value(0) gives a null pointer.
static QList<QQuickItem *> descendantsNamed(QQuickItem *root, const QString &name) {
    QList<QQuickItem *> out;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            out << child;
        out << descendantsNamed(child, name);
    }
    return out;
}

class TestSharedViews : public QObject {
    Q_OBJECT
private slots:
    // The outer stops lie 0.3 either side of the value, clamped to 0..1: at 0.0 the left one would
    // be -0.3 and becomes 0, at 1.0 the right one would be 1.3 and becomes 1.
    void shimmerStops_data() {
        QTest::addColumn<qreal>("value");
        QTest::addColumn<QList<qreal>>("stops");
        QTest::newRow("first frame") << 0.0 << QList<qreal>{0, 0, 0.3};
        QTest::newRow("middle") << 0.5 << QList<qreal>{0.2, 0.5, 0.8};
        QTest::newRow("last frame") << 1.0 << QList<qreal>{0.7, 1, 1};
    }
    void shimmerStops() {
        QFETCH(qreal, value);
        QFETCH(QList<qreal>, stops);
        const auto got = SharedViews::shimmerStopsAt(value);
        QCOMPARE(got.size(), 3);
        // qFuzzyCompare is relative and useless against zero, which is an expected stop here, so 1
        // is added to both sides.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(qFuzzyCompare(1 + got[i], 1 + stops[i]), qPrintable(QString::number(got[i])));
    }

    void shimmerCardGradient() {
        QmlTestEnvironment env;
        auto *card = qobject_cast<QQuickItem *>(env.create(QUrl("qrc:/Kestrin/App/core/widgets/ShimmerCard.qml")));
        QVERIFY(card);
        card->setProperty("progress", 0.0);
        // The box's gradient follows the animation value.
        QQuickItem *box = descendantsNamed(card, "shimmerBox").value(0);
        QVERIFY(box);
        // The property arrives wrapped in a QJSValue; toQObject gives null if it holds no object,
        // which must be ruled out before its stops are read.
        auto *gradient = box->property("gradient").value<QJSValue>().toQObject();
        QVERIFY(gradient);
        QQmlListReference stops(gradient, "stops");
        QCOMPARE(stops.count(), 3);
        // Reads the stops afresh on each call, so one lambda serves both frames. Rounding to
        // thousandths removes floating-point noise such as 0.7 from 1 - 0.3.
        auto positions = [&] {
            QList<qreal> out;
            for (int i = 0; i < 3; ++i)
                out << std::round(stops.at(i)->property("position").toReal() * 1000) / 1000;
            return out;
        };
        // First and last frame of the sweep.
        card->setProperty("progress", 0.0);
        QCOMPARE(positions(), (QList<qreal>{0, 0, 0.3}));
        card->setProperty("progress", 1.0);
        QCOMPARE(positions(), (QList<qreal>{0.7, 1, 1}));
        const QColor base = stops.at(0)->property("color").value<QColor>();
        const QColor band = stops.at(1)->property("color").value<QColor>();
        QCOMPARE(base.rgba(), 0xFFE8E3D8u);
        // rgb() ignores alpha, so the band must be the base colour itself, differing only in its
        // half opacity. The tolerance below allows for alpha being stored as an integer.
        QCOMPARE(band.rgb(), base.rgb());
        QVERIFY(qAbs(band.alphaF() - 0.5) < 0.01);
    }

    void placeholderColourFollowsTheme() {
        QmlTestEnvironment env;
        QObject *card = env.create(QUrl("qrc:/Kestrin/App/core/widgets/ShimmerCard.qml"));
        QVERIFY(card);
        QCOMPARE(card->property("baseColor").value<QColor>().rgba(), 0xFFE8E3D8u);
        // The theme changes after the card exists, so the colour has to follow it live, not just
        // be picked at creation.
        env.setDark(true);
        QCOMPARE(card->property("baseColor").value<QColor>().rgba(), 0xFF333333u);
    }

    // n boxes have n - 1 gaps: three give 3 * 90 + 2 * 10 = 290, and none gives 0, not -10.
    void shimmerList_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("height");
        QTest::newRow("none") << 0 << 0.0;
        QTest::newRow("one box, no space") << 1 << 90.0;
        QTest::newRow("three") << 3 << 3 * 90.0 + 2 * 10.0;
    }
    void shimmerList() {
        QFETCH(int, count);
        QFETCH(qreal, height);
        QmlTestEnvironment env;
        env.window().show();
        auto *list = qobject_cast<QQuickItem *>(env.create(QUrl("qrc:/Kestrin/App/core/widgets/ShimmerList.qml"),
                                                           {{"count", count}, {"itemHeight", 90}, {"spacing", 10}}));
        QVERIFY(list);
        env.settle(20);
        QCOMPARE(list->height(), height);
        int boxes = 0;
        // Only direct children with a cornerRadius count as boxes; other child items, as a
        // Repeater would be, are passed over.
        for (QQuickItem *child : list->childItems())
            if (child->property("cornerRadius").isValid())
                ++boxes;
        QCOMPARE(boxes, count);
    }

    void emptyStateButton_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("shown");
        QTest::newRow("label and action") << "Add class" << true << true;
        QTest::newRow("label only") << "Add class" << false << false;
        QTest::newRow("action only") << "" << true << false;
        QTest::newRow("neither") << "" << false << false;
    }
    void emptyStateButton() {
        QFETCH(QString, label);
        QFETCH(bool, withAction);
        QFETCH(bool, shown);
        QmlTestEnvironment env;
        env.window().show();
        QVariantMap props{{"icon", "class"}, {"title", "No classes yet"}, {"subtitle", "Add one."}, {"actionLabel", label}};
        auto *state = qobject_cast<QQuickItem *>(env.create(QUrl("qrc:/Kestrin/App/core/widgets/KestrinEmptyState.qml"), props));
        QVERIFY(state);
        state->setSize(QSizeF(600, 400));
        int calls = 0;
        if (withAction) {
            // The function looks up counter when it runs, not here, so the global may be set
            // afterwards.
            QJSValue fn = env.engine().evaluate(QStringLiteral("(function(){ counter.calls++ })"));
            QObject counter;
            counter.setProperty("calls", 0);
            env.engine().globalObject().setProperty("counter", env.engine().newQObject(new QObject(state)));
            env.engine().globalObject().property("counter").setProperty("calls", 0);
            state->setProperty("action", QVariant::fromValue(fn));
        }
        env.settle(30);
        QQuickItem *button = descendantsNamed(state, "emptyStateAction").value(0);
        // The button must exist even when it is not shown: hidden items stay in the tree, and
        // visibility is checked separately.
        QVERIFY(button);
        QCOMPARE(button->isVisible(), shown);
        QCOMPARE(state->property("showsAction").toBool(), shown);
        if (shown) {
            // The click goes to the window, so the button's centre is mapped from its own
            // coordinates to the scene's.
            const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
            QTest::mouseClick(&env.window(), Qt::LeftButton, {}, centre);
            calls = env.engine().globalObject().property("counter").property("calls").toInt();
            QCOMPARE(calls, 1);
        }
        QCOMPARE(descendantsNamed(state, "emptyStateTitle").value(0)->property("text").toString(),
                 QStringLiteral("No classes yet"));
    }
};

// Items and windows need a GUI application, which this main creates.
QTEST_MAIN(TestSharedViews)
#include "tst_shared_views.moc"
