/*
 * Holds what a screen needs to run one generation: a period, a set of ticked template ids, and the
 * count the last run left behind. Rows are split over two list models, while a single selection
 * set serves both. QML reads everything through properties and acts through setChecked, pickPeriod
 * and generate, the last of which starts a coroutine without waiting for it. Bindings refresh only
 * on the notify signal named in each property, so code that changes a member must emit the signal
 * of every property computed from it.
 */
#pragma once

// Generating a month's invoices: the billing month with its due date, the
// active templates to tick (the active tuition ones to start with), what a
// generation will do, and what the last one did.

#include "data/models/billing_records.h"
#include "viewmodel/async_state.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"
#include "widgets/calendar_logic.h"

#include <QColor>
#include <QCoroTask>
#include <QDate>
#include <QQmlEngine>
#include <QSet>

namespace kestrin {

// Equality is defaulted over all the fields, so two rows that differ only in checked compare as
// different.
struct CheckRow {
    QString id;
    QString name;
    QString line;     // "<amount> · <class>[ · Sibling %]"
    QString iconName; // of the fee type
    bool checked = false;
    bool operator==(const CheckRow &) const = default;
};

class GenerateInvoicesViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(QAbstractItemModel *tuition READ tuition CONSTANT)
    Q_PROPERTY(QAbstractItemModel *others READ others CONSTANT)
    Q_PROPERTY(int tuitionCount READ tuitionCount NOTIFY templatesChanged)
    Q_PROPERTY(int otherCount READ otherCount NOTIFY templatesChanged)
    Q_PROPERTY(QString tuitionTitle READ tuitionTitle NOTIFY templatesChanged)
    Q_PROPERTY(QString otherTitle READ otherTitle NOTIFY templatesChanged)
    Q_PROPERTY(QDate period READ period NOTIFY periodChanged)
    Q_PROPERTY(QString periodText READ periodText NOTIFY periodChanged)
    Q_PROPERTY(QString dueDateText READ dueDateText NOTIFY periodChanged)
    Q_PROPERTY(QDate pickerFirst READ pickerFirst CONSTANT)
    Q_PROPERTY(QDate pickerLast READ pickerLast CONSTANT)
    Q_PROPERTY(kestrin::KestrinDayRule *firstDayOnly READ firstDayOnly CONSTANT)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY selectionChanged)
    Q_PROPERTY(QString question READ question NOTIFY selectionChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    Q_PROPERTY(QString resultText READ resultText NOTIFY resultChanged)
    Q_PROPERTY(bool generating READ generating NOTIFY generatingChanged)
    Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY generatingChanged)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor infoColour READ infoColour CONSTANT)

public:
    explicit GenerateInvoicesViewModel(QObject *parent = nullptr);

    // Hands out the address of a member, so the pointer stays the same for the life of the view
    // model, as CONSTANT on the property requires. The view model keeps ownership.
    AsyncState *state() { return &m_state; }
    QAbstractItemModel *tuition() { return &m_tuition; }
    QAbstractItemModel *others() { return &m_others; }
    int tuitionCount() const { return int(m_tuition.rowCount()); }
    int otherCount() const { return int(m_others.rowCount()); }
    QString tuitionTitle() const;
    QString otherTitle() const;
    QDate period() const { return m_period; }
    QString periodText() const;
    QString dueDateText() const;
    QDate dueDate() const;
    QDate pickerFirst() const;
    QDate pickerLast() const;
    KestrinDayRule *firstDayOnly() { return &m_firstDayOnly; }
    int selectedCount() const { return int(m_selection.size()); }
    const QSet<QString> &selection() const { return m_selection; }
    QString previewText() const;
    QString question() const;
    bool hasResult() const { return m_result.has_value(); }
    std::optional<int> result() const { return m_result; }
    QString resultText() const;
    bool generating() const { return m_generating; }
    // Reads the selection as well as the busy flag, but its property notifies through
    // generatingChanged. A binding therefore notices the first tick or the last untick only if
    // that signal is emitted too.
    bool canGenerate() const { return !m_generating && !m_selection.isEmpty(); }
    QColor accent() const;
    QColor infoColour() const;

    Q_INVOKABLE void setChecked(const QString &templateId, bool checked);
    // A day picked (the picker's local midnight): the period becomes its
    // month, and the result is cleared.
    Q_INVOKABLE void pickPeriod(const QDateTime &day) { setPeriod(day.toLocalTime().date()); }
    // pickPeriod converts to local time before it takes the date. At UTC+2, local midnight on 1
    // March 2025 is 22:00 on 28 February in UTC, and the UTC date would give the wrong month.
    void setPeriod(const QDate &day);
    // After the confirmation answered yes.
    Q_INVOKABLE void generate() { fireAndForget(generateNow()); }
    // The awaitable form of generate(), for a caller that has to know when the work has ended.
    QCoro::Task<void> generateNow();

signals:
    void templatesChanged();
    void periodChanged();
    void selectionChanged();
    void resultChanged();
    void generatingChanged();

protected:
    void attached() override;

private:
    void showTemplates();
    void setGenerating(bool on);
    QDate today() const;

    AsyncState m_state;
    QList<billing::FeeTemplate> m_templates;
    bool m_templatesLoaded = false;
    std::optional<int> m_dueDay;
    QDate m_period;
    QSet<QString> m_selection;
    // Empty means there is no result to show. A stored 0 is still a result, and hasResult() is
    // true for it.
    std::optional<int> m_result;
    bool m_generating = false;
    KestrinDayRule m_firstDayOnly;
    // fields() is static, so it can be called here while the object is still being constructed.
    RecordListModel<CheckRow> m_tuition{fields(), &CheckRow::id};
    RecordListModel<CheckRow> m_others{fields(), &CheckRow::id};
    static RecordFields<CheckRow> fields();
};

} // namespace kestrin
