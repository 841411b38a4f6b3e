/*
 * Turns loaded fee templates into list rows and carries a single template through a form into
 * storage. The list splits the provider's templates by their active flag into two models, from
 * which counts and titles are derived. The sheet copies a template into its own fields, takes
 * edits through setters, then checks and stores them in a coroutine. A successful save or delete
 * invalidates the template providers, and that is how the list learns of it: the two view models
 * never call each other. Neither reads anything until it has a container.
 */
#include "fee_templates_view_model.h"
#include "core/backend/failure_text.h"

#include "billing_decisions.h"
#include "billing_providers.h"
#include "core/backend/backend_errors.h"
#include "data/models/row_reader.h"
#include "fee_structure_decisions.h"
#include "features/auth/signed_in_user.h"
#include "features/classes/class_providers.h"

#include <QCoreApplication>
#include <QPointer>

namespace kestrin {

using namespace billing;

// Fills the row by position, so the order here must match the struct. Class text and amount are
// both strings, and swapping them would still compile.
TemplateRow templateRow(const FeeTemplate &t) {
    return TemplateRow{t.id,
                       t.name,
                       templateClassText(t),
                       formatCurrency(t.baseAmount),
                       localizedCategory(t.category),
                       categoryColour(t.category),
                       t.applySiblingDiscount,
                       feeTypeIconName(t.type),
                       t.isActive};
}

// --- The list ------------------------------------------------------------------------------

RecordFields<TemplateRow> FeeTemplatesViewModel::fields() {
    // The id goes out as templateId because id is a reserved word in QML. These names are plain
    // strings, so the compiler does not notice when one no longer matches its use in QML.
    return {{"templateId", &TemplateRow::id},
            {"name", &TemplateRow::name},
            {"classText", &TemplateRow::classText},
            {"amountText", &TemplateRow::amountText},
            {"categoryLabel", &TemplateRow::categoryLabel},
            {"categoryColour", &TemplateRow::categoryColour},
            {"sibling", &TemplateRow::sibling},
            {"iconName", &TemplateRow::iconName},
            {"active", &TemplateRow::active}};
}

void FeeTemplatesViewModel::attached() {
    bindAsync(feeTemplatesProvider, &m_state, [this](const QList<FeeTemplate> &templates) {
        // Each template lands in exactly one group and keeps the provider's order. With A and C
        // active and B inactive, the groups are A, C and B, titled "Active (2)" and "Inactive
        // (1)".
        QList<TemplateRow> active;
        QList<TemplateRow> inactive;
        for (const FeeTemplate &t : templates)
            (t.isActive ? active : inactive).append(templateRow(t));
        m_active.setRecords(active);
        m_inactive.setRecords(inactive);
        // Emitted after both models are filled, since counts and titles are computed from their
        // row counts.
        emit templatesChanged();
    });
}

QString FeeTemplatesViewModel::activeTitle() const { return activeGroupTitle(activeCount()); }
QString FeeTemplatesViewModel::inactiveTitle() const { return inactiveGroupTitle(inactiveCount()); }
QColor FeeTemplatesViewModel::activeColour() const { return colours::kGreen; }
QColor FeeTemplatesViewModel::iconColour() const { return colours::kPeach; }

void FeeTemplatesViewModel::refresh() {
    // Does nothing without a container. The set is the same one that a save or delete invalidates.
    if (container())
        invalidateAll(*container(), feeTemplatesChangedSet());
}

// --- The sheet ------------------------------------------------------------------------------

void FeeTemplateSheetViewModel::attached() {
    // The signed-in user, read when saving.
    keepAlive(currentUserProvider);
    follow(schoolClassesProvider, [this](const AsyncValue<QList<SchoolClass>> &state) {
        if (const auto *classes = state.valueOrNull()) {
            QList<Choice> choices{{QString::fromLatin1(kAllClasses), templateClassText(FeeTemplate{})}};
            bool listed = false;
            for (const SchoolClass &c : *classes) {
                choices.append({c.id, c.name});
                // A template for all classes has no classId, and an empty optional equals no id,
                // so it never counts as listed; the test below therefore checks classId as well.
                listed = listed || (m_editing && m_editing->classId == c.id);
            }
            // The class of the template being edited, when the school no
            // longer lists it, stays a choice under its own name.
            if (m_editing && m_editing->classId && !listed)
                choices.append({*m_editing->classId, m_editing->className.value_or(*m_editing->classId)});
            m_classChoices.setChoices(choices);
        }
        // Both flags require that no value is present: once classes have loaded, a later reload or
        // failure leaves the choices usable instead of replacing them with a loading or error
        // state.
        m_classesLoading = !state.hasValue() && !state.hasError();
        m_classesError = !state.hasValue() && state.hasError()
                             ? QCoreApplication::translate("Billing", "Error: %1").arg(userErrorText(state.error()))
                             : QString();
        emit classesChanged();
    });
    // An id set before the container existed found nothing to read, so the lookup is repeated
    // here.
    findTemplate();
}

void FeeTemplateSheetViewModel::setTemplateId(const QString &id) {
    if (id == m_templateId)
        return;
    m_templateId = id;
    findTemplate();
}

void FeeTemplateSheetViewModel::findTemplate() {
    // The last test stops a template that is already in the form from being loaded again over what
    // the user has typed.
    if (!container() || m_templateId.isEmpty() || (m_editing && m_editing->id == m_templateId))
        return;
    const AsyncValue<QList<FeeTemplate>> state = container()->read(feeTemplatesProvider);
    const auto *templates = state.valueOrNull();
    if (!templates)
        return;
    for (const FeeTemplate &t : *templates)
        if (t.id == m_templateId)
            edit(t);
}

void FeeTemplateSheetViewModel::edit(const FeeTemplate &t) {
    m_templateId = t.id;
    // A snapshot that the setters leave alone. Its id later selects update over create and names
    // the template to delete.
    m_editing = t;
    m_name = t.name;
    m_amount = templateAmountText(t.baseAmount);
    m_type = t.type;
    m_category = t.category;
    m_sibling = t.applySiblingDiscount;
    m_active = t.isActive;
    m_classId = t.classId;
    // Two signals, because templateId and editing notify through the first and the form fields
    // through the second.
    emit templateChanged();
    emit fieldsChanged();
}

void FeeTemplateSheetViewModel::setName(const QString &t) {
    // An unchanged value emits nothing, which keeps a two-way binding from looping. The other
    // setters do the same.
    if (t == m_name)
        return;
    m_name = t;
    emit fieldsChanged();
}
void FeeTemplateSheetViewModel::setAmount(const QString &t) {
    if (t == m_amount)
        return;
    m_amount = t;
    emit fieldsChanged();
}
void FeeTemplateSheetViewModel::setType(const QString &key) {
    const FeeType next = feeTypeFromString(key);
    // The parsed value must write back to the very same key; a text that the parser maps to some
    // other value is ignored instead of changing the type.
    if (storedText(next) != key || next == m_type)
        return;
    m_type = next;
    emit fieldsChanged();
}
void FeeTemplateSheetViewModel::setCategory(const QString &key) {
    const FeeCategory next = feeCategoryFromText(key);
    if (storedText(next) != key || next == m_category)
        return;
    m_category = next;
    emit fieldsChanged();
}
void FeeTemplateSheetViewModel::setSiblingDiscount(bool on) {
    if (on == m_sibling)
        return;
    m_sibling = on;
    emit fieldsChanged();
}
void FeeTemplateSheetViewModel::setActive(bool on) {
    if (on == m_active)
        return;
    m_active = on;
    emit fieldsChanged();
}
void FeeTemplateSheetViewModel::setClassId(const QString &id) {
    const bool all = id.isEmpty() || id == QLatin1String(kAllClasses);
    // "all" and "" both become an empty optional, which is how a template for all classes is
    // stored; "c1" is kept as it is.
    const std::optional<QString> next = all ? std::nullopt : std::optional<QString>(id);
    if (next == m_classId)
        return;
    m_classId = next;
    emit fieldsChanged();
}

QString FeeTemplateSheetViewModel::deleteQuestion() const { return deleteTemplateQuestion(m_name); }
QColor FeeTemplateSheetViewModel::accent() const { return colours::kGreen; }
QColor FeeTemplateSheetViewModel::deleteColour() const { return colours::kRed; }

void FeeTemplateSheetViewModel::setBusy(bool on) {
    if (on == m_busy)
        return;
    m_busy = on;
    emit busyChanged();
}

std::optional<QString> FeeTemplateSheetViewModel::schoolId() const {
    // Uses the container unchecked, so callers must have tested it first. The result is empty
    // while no user is loaded.
    const AsyncValue<MaybeUser> userState = container()->read(currentUserProvider);
    const MaybeUser *user = userState.valueOrNull();
    return user ? firstSchoolOf(*user) : std::nullopt;
}

QCoro::Task<void> FeeTemplateSheetViewModel::submitNow() {
    if (m_busy || !container())
        co_return;
    const ParsedAmount parsed = parseTemplateAmount(m_amount);
    const QString nameError = templateNameError(m_name);
    // Both errors are replaced together, so a corrected field loses its message even when the
    // other one still fails.
    if (nameError != m_nameError || parsed.error != m_amountError) {
        m_nameError = nameError;
        m_amountError = parsed.error;
        emit errorsChanged();
    }
    if (!nameError.isEmpty() || !parsed.value)
        co_return;
    ProviderContainer *c = container();
    // The list as last loaded: one active tuition template per class, and
    // one for all classes together.
    const AsyncValue<QList<FeeTemplate>> state = c->read(feeTemplatesProvider);
    const auto *loaded = state.valueOrNull();
    // While the list has not loaded, the tuition test runs against an empty list. The id passed
    // below keeps an edited template from conflicting with itself.
    const QList<FeeTemplate> templates = loaded ? *loaded : QList<FeeTemplate>{};
    if (tuitionConflict(templates, m_category, m_classId,
                        m_editing ? std::optional<QString>(m_editing->id) : std::nullopt)) {
        emit message(tuitionConflictMessage(m_classId));
        co_return;
    }
    const std::optional<QString> school = schoolId();
    if (!school)
        co_return;
    // The early returns all come before this line, so none of them leaves the sheet busy.
    setBusy(true);
    FeeTemplateInput input;
    input.schoolId = *school;
    input.classId = m_classId;
    input.name = m_name.trimmed();
    input.baseAmount = *parsed.value;
    input.type = m_type;
    input.category = m_category;
    input.applySiblingDiscount = m_sibling;
    // A new template is stored as active whatever m_active holds; the switch counts only when
    // editing.
    input.isActive = m_editing ? m_active : true;
    // The sheet may be destroyed while the request runs. After the await, members may be touched
    // only once this pointer has been tested.
    QPointer<FeeTemplateSheetViewModel> self(this);
    const auto repo = c->read(billingRepositoryProvider);
    QString failure;
    bool stored = false;
    try {
        if (m_editing) {
            auto update = repo->updateFeeTemplate(m_editing->id, input);
            co_await update;
        } else {
            auto create = repo->createFeeTemplate(input);
            co_await create;
        }
        stored = true;
    } catch (const BackendException &e) {
        failure = failureText(e);
    } catch (const RecordFormatError &e) {
        failure = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Comes before the test of self, so the lists reload even when the sheet has gone in the
    // meantime.
    if (stored)
        invalidateAll(*c, feeTemplatesChangedSet());
    if (!self)
        co_return;
    if (stored) {
        // Stored, the sheet closes: it stays busy on its way out, so that a
        // second click stores nothing more.
        emit done();
        co_return;
    }
    setBusy(false);
    emit message(QCoreApplication::translate("Billing", "Error: %1").arg(failure));
}

QCoro::Task<void> FeeTemplateSheetViewModel::deleteNow() {
    // Only a template taken over by edit() can be deleted; a sheet that is creating one has no
    // stored id.
    if (m_busy || !container() || !m_editing)
        co_return;
    ProviderContainer *c = container();
    setBusy(true);
    QPointer<FeeTemplateSheetViewModel> self(this);
    const auto repo = c->read(billingRepositoryProvider);
    QString failure;
    bool deleted = false;
    try {
        auto remove = repo->deleteFeeTemplate(m_editing->id);
        co_await remove;
        deleted = true;
    } catch (const BackendException &e) {
        failure = failureText(e);
    }
    // As after a save, the providers are invalidated whether or not the sheet still exists.
    if (deleted)
        invalidateAll(*c, feeTemplatesChangedSet());
    if (!self)
        co_return;
    setBusy(false);
    if (deleted)
        emit done();
    else
        emit message(QCoreApplication::translate("Billing", "Error: %1").arg(failure));
}

} // namespace kestrin

#include "moc_fee_templates_view_model.cpp"
