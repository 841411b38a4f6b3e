/*
 * Answers the display questions of form fields as small functions without state, and builds the
 * list a dropdown shows. For the dropdown, a source model is read into items, the items and the
 * current value become entries, and the index is looked up in those entries. KestrinDropdownModel
 * keeps the source, value and entries together and runs that whole path again in rebuild() after a
 * change. Values are unwrapped from script values on the way in, so comparisons work on plain
 * variants. The clipboard functions need a running GUI application.
 */
#include "field_rules.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJSValue>

#include <algorithm>

namespace kestrin {

FieldBorder fieldBorder(bool focused, bool hasError, const FieldBorderWidths &widths) {
    if (hasError)
        return {FieldBorderTone::Error, focused ? widths.focusedError : widths.error};
    if (focused)
        return {FieldBorderTone::Focus, widths.focused};
    return {FieldBorderTone::None, 0};
}

bool labelFloats(bool focused, bool hasText) { return focused || hasText; }

// Past the first test the field is empty, so labelFloats comes down to the focus: a labelled field
// without focus has its label where the hint would go.
bool showsHint(bool hasLabel, bool focused, bool hasText) {
    if (hasText)
        return false;
    return !hasLabel || labelFloats(focused, hasText);
}

bool showsClearButton(const QString &text) { return !text.isEmpty(); }

int visibleLines(int textLines, int minLines, int maxLines) {
    const int lower = std::max(1, minLines);
    // Nine lines of text with limits 2 and 5 show 5. When the limits contradict each other the
    // minimum wins: 3 and 1 give 3.
    int lines = std::max(lower, textLines);
    if (maxLines >= 1)
        lines = std::min(lines, std::max(lower, maxLines));
    return lines;
}

// ---- Dropdown ------------------------------------------------------------------

static QVariant plain(const QVariant &value) {
    // A value handed over from QML may still be wrapped in a script value.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

// Bool is left out on purpose of the comparison below: true does not match the number 1.
static bool isNumber(const QVariant &v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Zero and false are real choices here; of the texts, just the empty one chooses nothing.
bool isEmptyChoice(const QVariant &raw) {
    const QVariant value = plain(raw);
    if (!value.isValid() || value.isNull())
        return true;
    if (value.metaType() == QMetaType::fromType<std::nullptr_t>())
        return true;
    if (value.metaType().id() == QMetaType::QString)
        return value.toString().isEmpty();
    return false;
}

bool sameChoice(const QVariant &rawA, const QVariant &rawB) {
    const QVariant a = plain(rawA), b = plain(rawB);
    // Empty values are settled first, so null, undefined and an empty text all match one another
    // although their types differ.
    if (isEmptyChoice(a) || isEmptyChoice(b))
        return isEmptyChoice(a) && isEmptyChoice(b);
    // The same number can arrive as an int from C++ and as a double from QML, so the types are not
    // compared.
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();
    if (isNumber(a) != isNumber(b))
        return false;
    return a == b;
}

static QString textOf(const QVariant &raw) {
    const QVariant value = plain(raw);
    if (value.metaType().id() == QMetaType::Double) {
        const double d = value.toDouble();
        // A whole number held as a double is printed as an integer, so 7.0 reads 7.
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
    }
    return value.toString();
}

QList<DropdownEntry> dropdownEntries(const QList<DropdownItem> &items, const QVariant &value,
                                     const QString &unknownLabel) {
    QList<DropdownEntry> entries;
    entries.reserve(items.size() + 1);
    // An empty value counts as known, so it never adds an entry of its own.
    const bool chosen = !isEmptyChoice(value);
    const bool known = !chosen || std::any_of(items.begin(), items.end(), [&](const DropdownItem &item) {
        return sameChoice(item.value, value);
    });
    // With items 1 and 2 and the value 5, the entries become 5, 1, 2, and 5 is marked as not
    // known.
    if (!known)
        entries.append({plain(value), unknownLabel.isEmpty() ? textOf(value) : unknownLabel, false});
    for (const DropdownItem &item : items)
        entries.append({plain(item.value), item.label, true});
    return entries;
}

// Entries built for the same value contain it whenever it chooses something, so -1 then means an
// empty value without an entry for it. Among duplicates the first match is taken.
int dropdownIndex(const QList<DropdownEntry> &entries, const QVariant &value) {
    if (isEmptyChoice(value)) {
        // An entry that stands for no choice ("No specific class") shows it.
        for (qsizetype i = 0; i < entries.size(); ++i)
            if (isEmptyChoice(entries.at(i).value))
                return int(i);
        return -1;
    }
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (sameChoice(entries.at(i).value, value))
            return int(i);
    return -1;
}

QList<DropdownItem> dropdownItemsFrom(const QAbstractItemModel *model) {
    QList<DropdownItem> out;
    if (!model)
        return out;
    const QHash<int, QByteArray> roles = model->roleNames();
    // Roles are found by name, since their numbers differ between models; -1 marks a role the
    // model does not have.
    const int valueRole = roles.key(QByteArrayLiteral("value"), -1);
    const int labelRole = roles.key(QByteArrayLiteral("label"), -1);
    const int rows = model->rowCount();
    out.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex at = model->index(row, 0);
        const QVariant label = labelRole >= 0 ? at.data(labelRole) : QVariant();
        const QVariant value = valueRole >= 0 ? plain(at.data(valueRole)) : plain(label);
        // A missing label falls back to the value's text, but an empty label that is set stays
        // empty.
        out.append({value, label.isValid() && !label.isNull() ? label.toString() : textOf(value)});
    }
    return out;
}

QVariant KestrinDropdownModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const DropdownEntry &entry = m_entries.at(index.row());
    switch (role) {
    case ValueRole:
        return entry.value;
    case Qt::DisplayRole:
    case LabelRole:
        return entry.label;
    case KnownRole:
        return entry.known;
    default:
        return {};
    }
}

QHash<int, QByteArray> KestrinDropdownModel::roleNames() const {
    return {{ValueRole, "value"}, {LabelRole, "label"}, {KnownRole, "known"}};
}

void KestrinDropdownModel::setSource(QAbstractItemModel *source) {
    if (source == m_source)
        return;
    // Without this the former source would go on triggering rebuilds.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        // Any change of the choices shows at once.
        const auto changed = [this] { rebuild(); };
        connect(source, &QAbstractItemModel::modelReset, this, changed);
        connect(source, &QAbstractItemModel::rowsInserted, this, changed);
        connect(source, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(source, &QAbstractItemModel::rowsMoved, this, changed);
        connect(source, &QAbstractItemModel::dataChanged, this, changed);
        connect(source, &QAbstractItemModel::layoutChanged, this, changed);
        connect(source, &QObject::destroyed, this, [this] {
            // The pointer must be cleared before rebuild() reads it. With no source there are no
            // items, yet a chosen value stays on show as an unknown entry.
            m_source = nullptr;
            emit sourceChanged();
            rebuild();
        });
    }
    emit sourceChanged();
    rebuild();
}

void KestrinDropdownModel::setValue(const QVariant &value) {
    const QVariant v = plain(value);
    // The type is compared as well: going from 7 to 7.0 is the same choice, but value() should
    // return what was last set.
    if (sameChoice(v, m_value) && v.metaType() == m_value.metaType())
        return;
    m_value = v;
    // Listeners run here while the entries are still the old ones; the index and label have their
    // own signal, entriesChanged, which rebuild() sends afterwards.
    emit valueChanged();
    rebuild();
}

void KestrinDropdownModel::setUnknownLabel(const QString &label) {
    if (label == m_unknownLabel)
        return;
    m_unknownLabel = label;
    emit unknownLabelChanged();
    rebuild();
}

QString KestrinDropdownModel::currentLabel() const {
    const int row = currentIndex();
    return row < 0 ? QString() : m_entries.at(row).label;
}

QVariant KestrinDropdownModel::valueAt(int row) const {
    return row >= 0 && row < m_entries.size() ? m_entries.at(row).value : QVariant();
}

void KestrinDropdownModel::rebuild() {
    QList<DropdownEntry> entries = dropdownEntries(dropdownItemsFrom(m_source), m_value, m_unknownLabel);
    // A reset makes views drop and recreate their rows, so it is skipped when the entries are
    // equal. The swap has to stay between the begin and end calls.
    if (entries != m_entries) {
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
    }
    emit entriesChanged(); // the current entry may have moved with the value alone

}

// ---- Clipboard -----------------------------------------------------------------

bool copyToClipboard(const QString &text) {
    // QGuiApplication::clipboard() needs a GUI application; the cast also fails for a plain core
    // application or none at all, so such programs get false.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

QString clipboardText() {
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

} // namespace kestrin

#include "moc_field_rules.cpp"
