// The choices of a dropdown as a list model: the roles a dropdown reads, and
// updates that tell exactly what changed (a row in place, or a new list).
#include "viewmodel/choice_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kestrin;

class TestChoiceListModel : public QObject {
    Q_OBJECT

private slots:
    void rolesAndLookups() {
        ChoiceListModel model;
        // Attached before the first setChoices(), the tester checks the model's signals and
        // indexes during the updates and reports a broken rule as a failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Values are variants of mixed type: a null string for the "none" choice, a string id and
        // an int.
        model.setChoices({{QString(), QStringLiteral("No specific class")},
                          {QStringLiteral("c1"), QStringLiteral("Butterflies")},
                          {7, QStringLiteral("7 days")}});
        const QHash<int, QByteArray> roles = model.roleNames();
        QCOMPARE(roles.value(ChoiceListModel::ValueRole), QByteArray("value"));
        QCOMPARE(roles.value(ChoiceListModel::LabelRole), QByteArray("label"));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.data(model.index(1), ChoiceListModel::ValueRole).toString(), QStringLiteral("c1"));
        QCOMPARE(model.data(model.index(1), ChoiceListModel::LabelRole).toString(), QStringLiteral("Butterflies"));
        QCOMPARE(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("Butterflies"));
        QCOMPARE(model.data(model.index(2), ChoiceListModel::ValueRole).toInt(), 7);
        QCOMPARE(model.valueAt(0).toString(), QString());
        QCOMPARE(model.labelAt(2), QStringLiteral("7 days"));
        QCOMPARE(model.indexOfValue(QStringLiteral("c1")), 1);
        // The lookup uses an int, as stored; an unknown value gives -1 below, which valueAt()
        // answers with an invalid variant.
        QCOMPARE(model.indexOfValue(7), 2);
        QCOMPARE(model.indexOfValue(QStringLiteral("c9")), -1);
        // Outside the list: nothing, never a crash.
        QCOMPARE(model.valueAt(3), QVariant());
        QCOMPARE(model.valueAt(-1), QVariant());
        QCOMPARE(model.labelAt(5), QString());
        QCOMPARE(model.data(model.index(0), Qt::UserRole + 40), QVariant());
        // A flat list has no children, so a row used as parent must report zero rows.
        QCOMPARE(model.rowCount(model.index(0)), 0);
    }

    // The same list again changes nothing; a renamed class changes its row in
    // place; a longer or shorter list is a new list.
    void updatesTellWhatChanged() {
        ChoiceListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies are never cleared, so the counts below are running totals: a step that emits
        // nothing repeats the previous number.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy count(&model, &ChoiceListModel::countChanged);

        const QList<Choice> two{{QStringLiteral("c1"), QStringLiteral("Butterflies")},
                                {QStringLiteral("c2"), QStringLiteral("Lions")}};
        model.setChoices(two);
        // Going from no rows to two is a new list: one reset and one countChanged.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(count.count(), 1);

        model.setChoices(two);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(count.count(), 1);

        // Same length and same values, with a new label in row 1. That gives one dataChanged,
        // whose first argument is the top-left index, and the reset total stays at 1.
        model.setChoices({{QStringLiteral("c1"), QStringLiteral("Butterflies")},
                          {QStringLiteral("c2"), QStringLiteral("Little Lions")}});
        QCOMPARE(reset.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(count.count(), 1);
        QCOMPARE(model.labelAt(1), QStringLiteral("Little Lions"));

        // Two rows become one, so the model resets again and both totals go from 1 to 2.
        model.setChoices({{QStringLiteral("c3"), QStringLiteral("Owls")}});
        QCOMPARE(reset.count(), 2);
        QCOMPARE(count.count(), 2);
        QCOMPARE(model.count(), 1);

        // One row becomes none, which is the third change of count after 0 to 2 and 2 to 1.
        model.clear();
        QCOMPARE(model.count(), 0);
        QCOMPARE(count.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestChoiceListModel)
#include "tst_choice_list_model.moc"
