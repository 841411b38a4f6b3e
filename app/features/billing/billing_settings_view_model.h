#pragma once

// The school's billing settings as a form: the due day and grace period, the
// sibling discount ladder, the bank details and the payment reference
// prefix. The form is filled once from what is stored; settings that could
// not be read are never saved over what is stored.

#include "data/repositories/billing_repository.h"
#include "fee_structure_decisions.h"
#include "viewmodel/async_state.h"
#include "viewmodel/choice_list_model.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QCoroTask>
#include <QQmlEngine>

namespace kestrin {

struct LadderRow {
    QString key; // the rank as text: the row's identity in the list
    int rank = 1;
    QString label;     // "2nd child"
    double percent = 0;
    bool removable = false;
    bool operator==(const LadderRow &) const = default;
};

QList<LadderRow> ladderRows(const QList<billing::SiblingDiscountRuleInput> &rows);

class BillingSettingsViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(int dueDay READ dueDay WRITE setDueDay NOTIFY formChanged)
    Q_PROPERTY(int graceDays READ graceDays WRITE setGraceDays NOTIFY formChanged)
    Q_PROPERTY(QString bankName READ bankName WRITE setBankName NOTIFY formChanged)
    Q_PROPERTY(QString accountHolder READ accountHolder WRITE setAccountHolder NOTIFY formChanged)
    Q_PROPERTY(QString accountNumber READ accountNumber WRITE setAccountNumber NOTIFY formChanged)
    Q_PROPERTY(QString branchCode READ branchCode WRITE setBranchCode NOTIFY formChanged)
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix NOTIFY formChanged)
    Q_PROPERTY(kestrin::ChoiceListModel *dueDayChoices READ dueDayChoices CONSTANT)
    Q_PROPERTY(kestrin::ChoiceListModel *graceChoices READ graceChoices CONSTANT)
    Q_PROPERTY(kestrin::ChoiceListModel *discountChoices READ discountChoices CONSTANT)
    Q_PROPERTY(QAbstractItemModel *ladder READ ladder CONSTANT)
    Q_PROPERTY(bool canAddRank READ canAddRank NOTIFY ladderChanged)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor removeColour READ removeColour CONSTANT)

public:
    explicit BillingSettingsViewModel(QObject *parent = nullptr);

    AsyncState *state() { return &m_state; }
    bool saving() const { return m_saving; }
    int dueDay() const { return m_form.dueDay; }
    void setDueDay(int day);
    int graceDays() const { return m_form.gracePeriodDays; }
    void setGraceDays(int days);
    QString bankName() const { return m_form.bankName; }
    void setBankName(const QString &t);
    QString accountHolder() const { return m_form.accountHolder; }
    void setAccountHolder(const QString &t);
    QString accountNumber() const { return m_form.accountNumber; }
    void setAccountNumber(const QString &t);
    QString branchCode() const { return m_form.branchCode; }
    void setBranchCode(const QString &t);
    QString prefix() const { return m_form.prefix; }
    void setPrefix(const QString &t);
    ChoiceListModel *dueDayChoices() { return &m_dueDayChoices; }
    ChoiceListModel *graceChoices() { return &m_graceChoices; }
    ChoiceListModel *discountChoices() { return &m_discountChoices; }
    QAbstractItemModel *ladder() { return &m_ladderModel; }
    bool canAddRank() const { return billing::mayAddRank(m_ladder); }
    QColor accent() const;
    QColor removeColour() const;

    const QList<billing::SiblingDiscountRuleInput> &rules() const { return m_ladder; }
    const billing::SettingsForm &form() const { return m_form; }
    // Whether the stored values have been copied into the form.
    bool loaded() const { return m_loaded; }

    Q_INVOKABLE void addRank();
    Q_INVOKABLE void removeRank(int index);
    // A choice of the percentage of the row at `index`; an empty choice keeps it.
    Q_INVOKABLE void setDiscount(int index, const QVariant &percent);
    Q_INVOKABLE void save() { fireAndForget(saveNow()); }

    // Stores the settings, then the ladder; refuses (with a message) while
    // what is stored could not be read, and reads it again.
    QCoro::Task<void> saveNow();

signals:
    void savingChanged();
    void formChanged();
    void ladderChanged();

protected:
    void attached() override;

private:
    void tryLoad();
    void setLadder(QList<billing::SiblingDiscountRuleInput> rows);
    void setSaving(bool on);
    template<class T>
    void setField(T &field, const T &value);

    AsyncState m_state;
    std::optional<billing::BillingRead<billing::BillingSettings>> m_settings;
    std::optional<billing::BillingRead<QList<billing::SiblingDiscountRule>>> m_rules;
    bool m_loaded = false;     // the stored values are in the form
    bool m_loadFailed = false; // the form shows defaults standing in for unreadable values
    bool m_saving = false;
    billing::SettingsForm m_form;
    QList<billing::SiblingDiscountRuleInput> m_ladder;
    ChoiceListModel m_dueDayChoices;
    ChoiceListModel m_graceChoices;
    ChoiceListModel m_discountChoices;
    RecordListModel<LadderRow> m_ladderModel{{{"rankKey", &LadderRow::key},
                                              {"rank", &LadderRow::rank},
                                              {"rankLabel", &LadderRow::label},
                                              {"percent", &LadderRow::percent},
                                              {"removable", &LadderRow::removable}},
                                             &LadderRow::key};
};

} // namespace kestrin
