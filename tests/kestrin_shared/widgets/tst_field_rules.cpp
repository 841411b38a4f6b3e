// The rules of the shared form fields: the text field's border and label,
// the dropdown's entries (a stored value outside the choices is kept and
// shown), the search field's clear button, and copying to the clipboard.
#include "viewmodel/choice_list_model.h"
#include "widgets/field_rules.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QFloat16>
#include <QTest>

using namespace kestrin;

// Runs tables of inputs through the free rule functions, then drives a live dropdown model and the
// clipboard. A slot ending in _data fills the columns and Qt Test calls its partner once per row,
// where QFETCH reads the cells back by name and type; the two metatype declarations let the
// project's own types travel in such cells. For the dropdown, items and a value first become
// entries, and the chosen row is then looked up among those entries. The model test repeats that
// path with sources that change or vanish, and its steps share one model, so their order matters.
Q_DECLARE_METATYPE(kestrin::FieldBorderTone)
Q_DECLARE_METATYPE(kestrin::DropdownItem)

namespace {
// Both ends are included, so days(1, 28) gives 28 items with int values and labels "1" to "28"; a
// start above the end gives an empty list.
QList<DropdownItem> days(int from, int to) {
    QList<DropdownItem> out;
    for (int d = from; d <= to; ++d)
        out.append({d, QString::number(d)});
    return out;
}
} // namespace

// There are no data members, so a slot builds its own inputs and can be run alone by name.
class TestFieldRules : public QObject {
    Q_OBJECT
private slots:
    void border_data() {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("error");
        QTest::addColumn<kestrin::FieldBorderTone>("tone");
        // The cells streamed below must have exactly the column's type, which is why the widths
        // are written 0.0 and 2.0 and not as ints.
        QTest::addColumn<qreal>("width");
        QTest::newRow("at rest: no border") << false << false << FieldBorderTone::None << 0.0;
        QTest::newRow("focused: accent") << true << false << FieldBorderTone::Focus << 2.0;
        QTest::newRow("error") << false << true << FieldBorderTone::Error << 1.5;
        // Tone and width are decided separately: the error wins the tone, but focus wins the
        // width, so this row expects 2.0 and not the 1.5 of an unfocused error.
        QTest::newRow("focused error") << true << true << FieldBorderTone::Error << 2.0;
    }
    void border() {
        QFETCH(bool, focused);
        QFETCH(bool, error);
        QFETCH(FieldBorderTone, tone);
        QFETCH(qreal, width);
        // The parentheses around the braced value keep its comma from splitting the macro's
        // arguments.
        QCOMPARE(fieldBorder(focused, error), (FieldBorder{tone, width}));
    }

    void labelAndHint_data() {
        QTest::addColumn<bool>("hasLabel");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<bool>("floats");
        QTest::addColumn<bool>("hint");
        // The label floats when the field has focus or text. The hint needs an empty field, and
        // with a label present it needs focus too, so here both stay off.
        QTest::newRow("label, empty, at rest: label in place, no hint") << true << false << false << false << false;
        QTest::newRow("label, empty, focused: label up, hint") << true << true << false << true << true;
        QTest::newRow("label, text: label up, no hint") << true << false << true << true << false;
        QTest::newRow("no label, empty: hint") << false << false << false << false << true;
        // The floating rule is not told whether a label exists, so it still answers true here;
        // only the hint rule takes hasLabel into account.
        QTest::newRow("no label, text: no hint") << false << true << true << true << false;
    }
    void labelAndHint() {
        QFETCH(bool, hasLabel);
        QFETCH(bool, focused);
        QFETCH(bool, hasText);
        QFETCH(bool, floats);
        QFETCH(bool, hint);
        QCOMPARE(labelFloats(focused, hasText), floats);
        QCOMPARE(showsHint(hasLabel, focused, hasText), hint);
    }

    void clearButton_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::newRow("empty") << "" << false;
        // The text is not trimmed before the test: a single space is content the user can clear.
        QTest::newRow("a blank counts") << " " << true;
        QTest::newRow("text") << "Ann" << true;
    }
    void clearButton() {
        QFETCH(QString, text);
        QFETCH(bool, shown);
        QCOMPARE(showsClearButton(text), shown);
    }

    void lines_data() {
        QTest::addColumn<int>("textLines");
        QTest::addColumn<int>("minLines");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("shown");
        QTest::newRow("grows from one") << 1 << 1 << 4 << 1;
        QTest::newRow("grows with the text") << 3 << 1 << 4 << 3;
        // The text's line count is capped first: nine lines against a maximum of 4 show 4.
        QTest::newRow("stops at the maximum") << 9 << 1 << 4 << 4;
        QTest::newRow("keeps the minimum") << 1 << 3 << 3 << 3;
        // A maximum of 0 means no upper limit, so all twelve lines show; read as a real cap it
        // would leave just the minimum of 2.
        QTest::newRow("no maximum") << 12 << 2 << 0 << 12;
        // The minimum is applied last and wins over a smaller maximum: 5 is cut to 2, then raised
        // to 3.
        QTest::newRow("a maximum below the minimum") << 5 << 3 << 2 << 3;
    }
    void lines() {
        QFETCH(int, textLines);
        QFETCH(int, minLines);
        QFETCH(int, maxLines);
        QFETCH(int, shown);
        QCOMPARE(visibleLines(textLines, minLines, maxLines), shown);
    }

    void sameChoice_data() {
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<bool>("same");
        // Numbers compare by value across types, because a number coming from script may be a
        // double while the item holds an int.
        QTest::newRow("int and double") << QVariant(7) << QVariant(7.0) << true;
        QTest::newRow("different numbers") << QVariant(7) << QVariant(8) << false;
        QTest::newRow("text and number differ") << QVariant(QStringLiteral("7")) << QVariant(7) << false;
        QTest::newRow("texts") << QVariant(QStringLiteral("Male")) << QVariant(QStringLiteral("Male")) << true;
        QTest::newRow("texts by case") << QVariant(QStringLiteral("male")) << QVariant(QStringLiteral("Male")) << false;
        // An unset value and an empty text both mean that nothing is chosen, whereas 0 in the next
        // row is a real choice.
        QTest::newRow("none and empty text") << QVariant() << QVariant(QString()) << true;
        QTest::newRow("none and 0") << QVariant() << QVariant(0) << false;
    }
    void sameChoice() {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(bool, same);
        // The namespace has to be spelled out: inside this class the plain name finds the test
        // slot and hides the free function.
        QCOMPARE(kestrin::sameChoice(a, b), same);
        // The rows give a pair in one order only, so the swapped call checks that the answer does
        // not depend on which side is the stored value.
        QCOMPARE(kestrin::sameChoice(b, a), same);
    }

    // What the dropdown lists for a value, with the entry it shows as chosen.
    void entries_data() {
        QTest::addColumn<QList<DropdownItem>>("items");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("unknownLabel");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("firstKnown");

        // None of these values is empty, so an unset value matches nothing and the index is -1;
        // the entry labelled "None" holds 0 and is found only by 0.
        const QList<DropdownItem> grace{{0, QStringLiteral("None")}, {3, QStringLiteral("3 days")},
                                        {7, QStringLiteral("7 days")}};
        const QStringList graceLabels{QStringLiteral("None"), QStringLiteral("3 days"), QStringLiteral("7 days")};
        QTest::newRow("value among the items") << grace << QVariant(3) << QString() << graceLabels << 1 << true;
        QTest::newRow("0 is a choice, not nothing") << grace << QVariant(0) << QString() << graceLabels << 0 << true;
        QTest::newRow("a double from script finds its int") << grace << QVariant(7.0) << QString() << graceLabels << 2 << true;
        QTest::newRow("nothing chosen") << grace << QVariant() << QString() << graceLabels << -1 << true;
        QTest::newRow("empty text chooses nothing") << grace << QVariant(QString()) << QString() << graceLabels << -1 << true;
        // The first entry here has an empty value, so an unset or empty value selects it at index
        // 0 where the list above would give -1.
        const QList<DropdownItem> classes{{QString(), QStringLiteral("No specific class")},
                                          {QStringLiteral("c1"), QStringLiteral("Ducks")}};
        const QStringList classLabels{QStringLiteral("No specific class"), QStringLiteral("Ducks")};
        QTest::newRow("no value shows the entry that stands for none")
            << classes << QVariant(QString()) << QString() << classLabels << 0 << true;
        QTest::newRow("nor does an unset value hide that entry")
            << classes << QVariant() << QString() << classLabels << 0 << true;
        QTest::newRow("a value among items with a none entry") << classes << QVariant(QStringLiteral("c1")) << QString()
                                                             << classLabels << 1 << true;
        // 4 is not among 0, 3 and 7, so an entry is put in front of the three: four labels, index
        // 0, and that first entry is marked as not known.
        QTest::newRow("a stored value outside the items is kept, first, by its text")
            << grace << QVariant(4) << QString() << (QStringList{QStringLiteral("4")} + graceLabels) << 0 << false;
        QTest::newRow("with the label the screen gives it")
            << grace << QVariant(4) << QStringLiteral("4 days") << (QStringList{QStringLiteral("4 days")} + graceLabels)
            << 0 << false;
        QTest::newRow("a day past the list") << days(1, 28) << QVariant(30) << QString()
                                             << [] {
                                                    // The expected list has 29 labels, "30" followed by
                                                    // "1" to "28": the kept value goes first and is not
                                                    // sorted in by number.
                                                    QStringList l{QStringLiteral("30")};
                                                    for (int d = 1; d <= 28; ++d)
                                                        l << QString::number(d);
                                                    return l;
                                                }()
                                             << 0 << false;
        QTest::newRow("no items yet: the value still shows")
            << QList<DropdownItem>{} << QVariant(QStringLiteral("class-1")) << QStringLiteral("Ducklings")
            << QStringList{QStringLiteral("Ducklings")} << 0 << false;
        // The text "3" must not select the int 3 at index 1. It gets an entry of its own in front,
        // labelled "3", next to the existing "3 days".
        QTest::newRow("a text is not the number it spells")
            << grace << QVariant(QStringLiteral("3")) << QString() << (QStringList{QStringLiteral("3")} + graceLabels)
            << 0 << false;
    }
    void entries() {
        QFETCH(QList<DropdownItem>, items);
        QFETCH(QVariant, value);
        QFETCH(QString, unknownLabel);
        QFETCH(QStringList, labels);
        QFETCH(int, index);
        QFETCH(bool, firstKnown);
        const QList<DropdownEntry> entries = dropdownEntries(items, value, unknownLabel);
        QStringList shown;
        for (const auto &e : entries)
            shown << e.label;
        QCOMPARE(shown, labels);
        // The index is looked up in the finished entries, not in the items, so a kept value counts
        // as row 0 and moves the known ones down by one.
        QCOMPARE(dropdownIndex(entries, value), index);
        if (!entries.isEmpty())
            QCOMPARE(entries.first().known, firstKnown);
        // Only the kept value is marked unknown.
        for (qsizetype i = 1; i < entries.size(); ++i)
            QVERIFY(entries.at(i).known);
    }

    // The choices as a dropdown reads them from its model: a view model's
    // choice list, or any list model with the roles "value" and "label".
    void itemsFromModel() {
        ChoiceListModel choices;
        choices.setChoices({{QStringLiteral("Male"), QStringLiteral("Seun")},
                            {QStringLiteral("Female"), QStringLiteral("Dogter")}});
        QList<DropdownItem> out = dropdownItemsFrom(&choices);
        QCOMPARE(out.size(), 2);
        QCOMPARE(out.at(0).value.toString(), QStringLiteral("Male"));
        QCOMPARE(out.at(1).label, QStringLiteral("Dogter"));

        // Values without labels show their text; labels without values stand for themselves.
        QStandardItemModel valuesOnly;
        // Setting the role names replaces the model's default ones, so this model offers "value"
        // and no "label" at all.
        valuesOnly.setItemRoleNames({{Qt::UserRole + 1, "value"}});
        for (const QVariant &v : {QVariant(15), QVariant(2.0), QVariant(QStringLiteral("x"))}) {
            auto *item = new QStandardItem;
            item->setData(v, Qt::UserRole + 1);
            // The model takes ownership of the appended item, so the bare new needs no delete.
            valuesOnly.appendRow(item);
        }
        out = dropdownItemsFrom(&valuesOnly);
        QCOMPARE(out.size(), 3);
        QStringList labels;
        for (const DropdownItem &i : out)
            labels << i.label;
        // The double 2.0 is labelled "2" without decimals, and its value still matches the int 2
        // below.
        QCOMPARE(labels, (QStringList{"15", "2", "x"}));
        QVERIFY(kestrin::sameChoice(out.at(1).value, 2));

        QStandardItemModel labelsOnly;
        labelsOnly.setItemRoleNames({{Qt::UserRole + 2, "label"}});
        auto *item = new QStandardItem;
        item->setData(QStringLiteral("Butterflies"), Qt::UserRole + 2);
        labelsOnly.appendRow(item);
        out = dropdownItemsFrom(&labelsOnly);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.at(0).value.toString(), QStringLiteral("Butterflies"));
        QCOMPARE(out.at(0).label, QStringLiteral("Butterflies"));

        // A dropdown without a source passes null here and gets an empty list.
        QVERIFY(dropdownItemsFrom(nullptr).isEmpty());
    }

    // The model a dropdown field shows: an unknown value is shown and chosen
    // until a known one replaces it; items arriving later take it over.
    void dropdownModelKeepsAnUnknownValue() {
        KestrinDropdownModel model;
        // The tester listens to the model for the whole slot and reports a test failure when row
        // signals and row counts disagree, so the steps below also check the model's
        // notifications.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy entries(&model, &KestrinDropdownModel::entriesChanged);
        ChoiceListModel grace;
        grace.setChoices({{0, QStringLiteral("None")}, {3, QStringLiteral("3 days")}});
        model.setSource(&grace);
        model.setValue(5);
        // 5 is neither 0 nor 3, so it is kept at row 0 and the two source items follow at rows 1
        // and 2.
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.currentIndex(), 0);
        QCOMPARE(model.currentLabel(), QStringLiteral("5"));
        QCOMPARE(model.data(model.index(0), KestrinDropdownModel::KnownRole).toBool(), false);
        QCOMPARE(model.valueAt(0).toInt(), 5);

        model.setUnknownLabel(QStringLiteral("5 days"));
        QCOMPARE(model.currentLabel(), QStringLiteral("5 days"));

        // Choosing a known item drops the kept entry.
        model.setValue(model.valueAt(2));
        // Row 2 held the value 3 while 5 was in front. Once the kept entry is gone the same item
        // is row 1, so a row number must not be carried across a change of value.
        QCOMPARE(model.count(), 2);
        QCOMPARE(model.currentIndex(), 1);
        QCOMPARE(model.currentLabel(), QStringLiteral("3 days"));

        // A value between known items only moves the current entry.
        const int before = entries.count();
        model.setValue(0);
        QCOMPARE(model.currentIndex(), 0);
        // The signal has to fire although 0 and 3 both belong to the source, so the check asks for
        // more signals than before and not for an exact number.
        QVERIFY(entries.count() > before);

        // The class list arrives after the stored class: the choices' own
        // model changes, and the dropdown follows it.
        ChoiceListModel classes;
        // The label is cleared first, or the kept "c2" would go on showing "5 days".
        model.setUnknownLabel(QString());
        model.setValue(QStringLiteral("c2"));
        model.setSource(&classes);
        // The new source is still empty, so the one row is the stored "c2", kept until its item
        // arrives.
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.currentIndex(), 0);
        classes.setChoices({{QStringLiteral("c1"), QStringLiteral("Ducks")}, {QStringLiteral("c2"), QStringLiteral("Owls")}});
        // The source is not set again: its own change makes "c2" a known item, so the kept row
        // disappears and the selection moves from row 0 to row 1.
        QCOMPARE(model.count(), 2);
        QCOMPARE(model.currentIndex(), 1);
        QCOMPARE(model.currentLabel(), QStringLiteral("Owls"));
        // A renamed class shows its new name.
        classes.setChoices({{QStringLiteral("c1"), QStringLiteral("Ducks")}, {QStringLiteral("c2"), QStringLiteral("Night Owls")}});
        QCOMPARE(model.currentLabel(), QStringLiteral("Night Owls"));

        model.setValue(QVariant());
        QCOMPARE(model.currentIndex(), -1);
        QCOMPARE(model.currentLabel(), QString());
        // With two rows, row 7 is out of range and gives an invalid QVariant.
        QCOMPARE(model.valueAt(7), QVariant());

        // Choices that go away leave the dropdown with the kept value only.
        model.setValue(QStringLiteral("c1"));
        {
            // This source dies at the end of the block while the model still refers to it, so the
            // model has to notice the destruction and forget the pointer.
            ChoiceListModel passing;
            passing.setChoices({{QStringLiteral("c1"), QStringLiteral("Ducks")}});
            model.setSource(&passing);
            QCOMPARE(model.currentLabel(), QStringLiteral("Ducks"));
        }
        QCOMPARE(model.source(), nullptr);
        QCOMPARE(model.count(), 1);
        // With the source gone and no label set for unknown values, the label falls back from
        // "Ducks" to the value's own text.
        QCOMPARE(model.currentLabel(), QStringLiteral("c1"));
    }

    void copyPutsTheTextOnTheClipboard() {
        QVERIFY(copyToClipboard(QStringLiteral("ABCD-1234")));
        QCOMPARE(clipboardText(), QStringLiteral("ABCD-1234"));
        // Reading Qt's clipboard directly shows that the text really got there, independently of
        // the project's own reader.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ABCD-1234"));
        KestrinFieldRules rules;
        QVERIFY(rules.copy(QStringLiteral("FAM-77")));
        // A second, different text is used so that this check cannot pass on what the first copy
        // left behind.
        QCOMPARE(clipboardText(), QStringLiteral("FAM-77"));
    }
};

// The macro creates the application object before the slots run, which the clipboard needs. The
// .moc include after it is required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFieldRules)
#include "tst_field_rules.moc"
