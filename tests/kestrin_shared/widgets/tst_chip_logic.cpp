// The chip family's looks by kind and state, and the ordered selections
// that filter chips edit.
#include "widgets/chip_logic.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using Chips = KestrinChips;

// Qt Test can hold a type in a column only if Qt's meta-type system knows it. The macro has to
// stand outside any namespace and before the first use of Look as a column type.
Q_DECLARE_METATYPE(Chips::Look)

class TestChipLogic : public QObject {
    Q_OBJECT
private slots:
    // Kind and style are stored as int and cast back in look(), which also gives the exact
    // arguments that QML passes.
    void look_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("tintedAtRest");
        QTest::addColumn<Chips::Look>("look");
        using L = Chips::Look;
        // These are the three basic looks: at rest, selected with a tint, and selected with a
        // solid fill. Most other rows take one of them and change a single flag, so a change to a
        // basic look reaches those rows too.
        const L rest{Chips::NeutralFill, Chips::NeutralBorder, Chips::NeutralLabel, false, false, false, true};
        const L tinted{Chips::TintFill, Chips::AccentBorder, Chips::AccentLabel, true, false, false, true};
        const L filled{Chips::AccentFill, Chips::NoBorder, Chips::OnAccentLabel, true, false, false, true};
        // The look is taken by value, so the change is made to a copy and the basic looks stay as
        // they are for the rows that follow.
        auto with = [](L l, auto change) { change(l); return l; };
        QTest::newRow("choice at rest") << int(Chips::Choice) << false << int(Chips::Tinted) << false << rest;
        QTest::newRow("choice selected, tinted") << int(Chips::Choice) << true << int(Chips::Tinted) << false << tinted;
        QTest::newRow("choice selected, filled") << int(Chips::Choice) << true << int(Chips::Filled) << false << filled;
        // A chip with its own colour wears the tinted look even when it is off, and only the
        // weight of its label tells it from a selected one. The Filled style has no effect here,
        // because it applies to the selected state.
        QTest::newRow("own colour at rest") << int(Chips::Choice) << false << int(Chips::Filled) << true
                                            << with(tinted, [](L &l) { l.bold = false; });
        QTest::newRow("filter off") << int(Chips::Filter) << false << int(Chips::Tinted) << false << rest;
        QTest::newRow("filter on: check mark") << int(Chips::Filter) << true << int(Chips::Tinted) << false
                                               << with(tinted, [](L &l) { l.checkMark = true; });
        QTest::newRow("input: delete cross") << int(Chips::Input) << false << int(Chips::Tinted) << false
                                             << with(rest, [](L &l) { l.deleteCross = true; });
        // Selection wins over the tint at rest: both are asked for, and the filled look is
        // expected. The delete cross comes from the kind and is added in either state.
        QTest::newRow("input selected, filled") << int(Chips::Input) << true << int(Chips::Filled) << true
                                                << with(filled, [](L &l) { l.deleteCross = true; });
        const L pill{Chips::TintFill, Chips::NoBorder, Chips::AccentLabel, true, false, false, false};
        QTest::newRow("status pill") << int(Chips::Status) << false << int(Chips::Tinted) << false << pill;
        // A status pill only reports something, so it is not interactive, and neither selection
        // nor style may change it.
        QTest::newRow("status pill ignores selection") << int(Chips::Status) << true << int(Chips::Filled) << false
                                                       << pill;
    }
    void look() {
        QFETCH(int, kind);
        QFETCH(bool, selected);
        QFETCH(int, style);
        QFETCH(bool, tintedAtRest);
        QFETCH(Chips::Look, look);
        QCOMPARE(Chips::lookOf(Chips::Kind(kind), selected, Chips::SelectedStyle(style), tintedAtRest), look);
        // The same through what QML reads.
        Chips chips;
        // look() hands the same result to QML as a map, with the colour roles as numbers. A field
        // added to Look needs its own line below, or the map could lack it unnoticed.
        const QVariantMap map = chips.look(kind, selected, style, tintedAtRest);
        QCOMPARE(map.value("fill").toInt(), int(look.fill));
        QCOMPARE(map.value("border").toInt(), int(look.border));
        QCOMPARE(map.value("label").toInt(), int(look.label));
        QCOMPARE(map.value("bold").toBool(), look.bold);
        QCOMPARE(map.value("checkMark").toBool(), look.checkMark);
        QCOMPARE(map.value("deleteCross").toBool(), look.deleteCross);
        QCOMPARE(map.value("interactive").toBool(), look.interactive);
    }

    // The list keeps the order in which values were switched on. Switching one off closes the gap
    // without moving the others, and switching it on again puts it at the end, not back in its old
    // place.
    void toggled_data() {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("on: at the end") << QStringList{"nappies", "wipes"} << "cream"
                                        << QStringList{"nappies", "wipes", "cream"};
        QTest::newRow("off: removed, order kept") << QStringList{"nappies", "wipes", "cream"} << "wipes"
                                                  << QStringList{"nappies", "cream"};
        QTest::newRow("first on") << QStringList{} << "Head" << QStringList{"Head"};
        QTest::newRow("last off") << QStringList{"Head"} << "Head" << QStringList{};
        QTest::newRow("on again goes last") << QStringList{"b", "c"} << "a" << QStringList{"b", "c", "a"};
    }
    void toggled() {
        QFETCH(QStringList, selection);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        QCOMPARE(Chips::toggledIn(selection, value), expected);
    }
};

QTEST_MAIN(TestChipLogic)
#include "tst_chip_logic.moc"
