/*
 * Declares the row type, the list view model and the sheet view model that QML binds to for fee
 * templates. The list exposes two read-only models plus counts and titles that share one change
 * signal. The sheet exposes editable fields, whose setters only change memory; storage is touched
 * when submit() or deleteTemplate() starts a coroutine. The outcome comes back through signals
 * rather than return values, with busy marking the time in between.
 */
#pragma once

// The school's fee templates in two groups, active and inactive, and the
// sheet that creates a template or edits or deletes one.

#include "data/models/billing_records.h"
#include "viewmodel/async_state.h"
#include "viewmodel/choice_list_model.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QCoroTask>
#include <QQmlEngine>

namespace kestrin {

// One line of the list, with its texts already formatted for display. The member order matters,
// because templateRow() fills the struct by position.
struct TemplateRow {
    QString id;
    QString name;
    QString classText;      // the class, or "All classes"
    QString amountText;
    QString categoryLabel;
    QColor categoryColour;
    bool sibling = false;   // applies the sibling discount
    QString iconName;       // of the fee type
    bool active = true;
    // Compares member by member, so a change in any displayed text, colour or flag makes two rows
    // unequal.
    bool operator==(const TemplateRow &) const = default;
};

// Resolves the class text, currency format, category label, colour and icon once, so that QML
// needs no billing rules.
TemplateRow templateRow(const billing::FeeTemplate &t);

class FeeTemplatesViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(QAbstractItemModel *active READ active CONSTANT)
    Q_PROPERTY(QAbstractItemModel *inactive READ inactive CONSTANT)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY templatesChanged)
    Q_PROPERTY(int inactiveCount READ inactiveCount NOTIFY templatesChanged)
    Q_PROPERTY(QString activeTitle READ activeTitle NOTIFY templatesChanged)
    Q_PROPERTY(QString inactiveTitle READ inactiveTitle NOTIFY templatesChanged)
    Q_PROPERTY(QColor activeColour READ activeColour CONSTANT)
    Q_PROPERTY(QColor iconColour READ iconColour CONSTANT)

public:
    using ViewModel::ViewModel;

    AsyncState *state() { return &m_state; }
    QAbstractItemModel *active() { return &m_active; }
    QAbstractItemModel *inactive() { return &m_inactive; }
    // Counted from the model instead of kept separately, so it cannot drift from the rows shown.
    int activeCount() const { return int(m_active.rowCount()); }
    int inactiveCount() const { return int(m_inactive.rowCount()); }
    QString activeTitle() const;
    QString inactiveTitle() const;
    QColor activeColour() const;
    QColor iconColour() const;

    // Pull-to-refresh, and what a sheet calls after a save or delete.
    Q_INVOKABLE void refresh();

signals:
    // One signal for the counts and titles of both groups, as one load refills both models.
    void templatesChanged();

protected:
    void attached() override;

private:
    // Static, because the member initializers below call it while the object is still being built.
    static RecordFields<TemplateRow> fields();
    AsyncState m_state;
    RecordListModel<TemplateRow> m_active{fields(), &TemplateRow::id};
    RecordListModel<TemplateRow> m_inactive{fields(), &TemplateRow::id};
};

// Form state for one template. It creates a new one until edit() has taken over an existing one,
// and from then on updates or deletes that one.
class FeeTemplateSheetViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The template to edit; empty to create one.
    Q_PROPERTY(QString templateId READ templateId WRITE setTemplateId NOTIFY templateChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY templateChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY fieldsChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged)
    Q_PROPERTY(QString amountError READ amountError NOTIFY errorsChanged)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY fieldsChanged)             // "recurring", "once_off"
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY fieldsChanged) // "tuition", "extra", "once_off"
    Q_PROPERTY(bool siblingDiscount READ siblingDiscount WRITE setSiblingDiscount NOTIFY fieldsChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY fieldsChanged)
    // The class chosen, or kAllClasses; "" is taken as all classes too.
    Q_PROPERTY(QString classId READ classId WRITE setClassId NOTIFY fieldsChanged)
    Q_PROPERTY(kestrin::ChoiceListModel *classChoices READ classChoices CONSTANT)
    Q_PROPERTY(bool classesLoading READ classesLoading NOTIFY classesChanged)
    Q_PROPERTY(QString classesError READ classesError NOTIFY classesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString deleteQuestion READ deleteQuestion NOTIFY fieldsChanged)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor deleteColour READ deleteColour CONSTANT)

public:
    using ViewModel::ViewModel;

    QString templateId() const { return m_templateId; }
    void setTemplateId(const QString &id);
    // True only once the template itself was found; setting templateId alone is not enough.
    bool editing() const { return m_editing.has_value(); }
    QString name() const { return m_name; }
    void setName(const QString &t);
    QString amount() const { return m_amount; }
    void setAmount(const QString &t);
    QString nameError() const { return m_nameError; }
    QString amountError() const { return m_amountError; }
    // QML sees the stored text of the enum, the same form that setType() accepts back.
    QString type() const { return billing::storedText(m_type); }
    void setType(const QString &key);
    QString category() const { return billing::storedText(m_category); }
    void setCategory(const QString &key);
    bool siblingDiscount() const { return m_sibling; }
    void setSiblingDiscount(bool on);
    bool active() const { return m_active; }
    void setActive(bool on);
    // Stands for "no class" in the choice list, where each entry needs an id. It is not stored:
    // setClassId() turns it into an empty optional.
    static constexpr const char *kAllClasses = "all";
    QString classId() const { return m_classId.value_or(QString::fromLatin1(kAllClasses)); }
    void setClassId(const QString &id);
    ChoiceListModel *classChoices() { return &m_classChoices; }
    bool classesLoading() const { return m_classesLoading; }
    QString classesError() const { return m_classesError; }
    bool busy() const { return m_busy; }
    QString deleteQuestion() const;
    QColor accent() const;
    QColor deleteColour() const;

    // For C++ callers: edit `t` (as the list handed it over).
    void edit(const billing::FeeTemplate &t);

    // Returns at once. QML learns the outcome from done(), from a message, or from the error
    // properties when a field is invalid.
    Q_INVOKABLE void submit() { fireAndForget(submitNow()); }
    // After the confirmation answered yes.
    Q_INVOKABLE void deleteTemplate() { fireAndForget(deleteNow()); }

    // Validates, tests the tuition rule, and creates or updates the template;
    // emits done() once stored, or a message.
    QCoro::Task<void> submitNow();
    // Does nothing while busy or when no template is being edited. Emits done() once deleted, or a
    // message when the backend refuses.
    QCoro::Task<void> deleteNow();

signals:
    void templateChanged();
    void fieldsChanged();
    void errorsChanged();
    void classesChanged();
    void busyChanged();
    // Emitted after a successful save and after a successful delete alike.
    void done();

protected:
    void attached() override;

private:
    void findTemplate();
    void setBusy(bool on);
    std::optional<QString> schoolId() const;

    QString m_templateId;
    // The template as it was handed over, empty while creating. Typed changes go to the fields
    // below, not in here.
    std::optional<billing::FeeTemplate> m_editing;
    QString m_name;
    // Kept as typed and parsed only on submit, so half-written numbers are allowed in the
    // meantime.
    QString m_amount;
    QString m_nameError;
    QString m_amountError;
    // The starting values describe a new template: recurring tuition for all classes, active and
    // without sibling discount.
    billing::FeeType m_type = billing::FeeType::Recurring;
    billing::FeeCategory m_category = billing::FeeCategory::Tuition;
    bool m_sibling = false;
    bool m_active = true;
    // Empty means all classes; classId() shows that as "all".
    std::optional<QString> m_classId;
    ChoiceListModel m_classChoices;
    // Starts true, as no class list has arrived before attached() follows the provider.
    bool m_classesLoading = true;
    QString m_classesError;
    // Blocks a second submit or delete while one is running.
    bool m_busy = false;
};

} // namespace kestrin
