/*
 * Serves a list of choices to views and lets QML look rows up by number or value. setChoices is
 * the one place that changes the list, and it picks the smallest notification that fits, so that
 * views keep their rows where they can.
 */
#include "choice_list_model.h"

namespace kestrin {

QVariant ChoiceListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Choice &choice = m_choices.at(index.row());
    switch (role) {
    case ValueRole:
        return choice.value;
    case Qt::DisplayRole:
    case LabelRole:
        return choice.label;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChoiceListModel::roleNames() const {
    // Qt::DisplayRole is left out, so QML delegates reach the text as `label`.
    return {{ValueRole, "value"}, {LabelRole, "label"}};
}

void ChoiceListModel::setChoices(const QList<Choice> &choices) {
    if (choices == m_choices)
        return;
    if (choices.size() == m_choices.size()) {
        for (qsizetype row = 0; row < choices.size(); ++row) {
            if (choices.at(row) == m_choices.at(row))
                continue;
            // The row is stored before dataChanged goes out, because views read it back while
            // handling the signal. With three choices of which only row 1 differs, one signal for
            // row 1 is sent.
            m_choices[row] = choices.at(row);
            const QModelIndex at = index(int(row));
            emit dataChanged(at, at, {ValueRole, LabelRole, Qt::DisplayRole});
        }
        return;
    }
    // Only lists of different length get here, so countChanged always reports a real change.
    beginResetModel();
    m_choices = choices;
    endResetModel();
    emit countChanged();
}

QVariant ChoiceListModel::valueAt(int row) const {
    return row >= 0 && row < m_choices.size() ? m_choices.at(row).value : QVariant();
}

QString ChoiceListModel::labelAt(int row) const {
    return row >= 0 && row < m_choices.size() ? m_choices.at(row).label : QString();
}

int ChoiceListModel::indexOfValue(const QVariant &value) const {
    // With duplicate values the first row wins.
    for (qsizetype row = 0; row < m_choices.size(); ++row)
        if (m_choices.at(row).value == value)
            return int(row);
    return -1;
}

} // namespace kestrin

#include "moc_choice_list_model.cpp"
