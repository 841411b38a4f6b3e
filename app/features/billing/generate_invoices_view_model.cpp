/*
 * Lets the user pick a month and tick fee templates, then has the repository create that month's
 * invoices. Three inputs meet here: the loaded templates, the due day from the billing settings
 * and the chosen period, and the texts are computed from them on demand. The set of ticked ids is
 * the one source of truth; the rows are rebuilt from it after each change. Generating takes copies
 * of its inputs, awaits the repository and then publishes either a count or an error message.
 */
#include "generate_invoices_view_model.h"
#include "core/backend/failure_text.h"

#include "billing_decisions.h"
#include "billing_providers.h"
#include "core/backend/backend_errors.h"
#include "fee_structure_decisions.h"
#include "features/auth/signed_in_user.h"
#include "support/clock.h"

#include <QCoreApplication>
#include <QPointer>

#include <stdexcept>

namespace kestrin {

using namespace billing;

RecordFields<CheckRow> GenerateInvoicesViewModel::fields() {
    return {{"templateId", &CheckRow::id},
            {"name", &CheckRow::name},
            {"line", &CheckRow::line},
            {"iconName", &CheckRow::iconName},
            {"ticked", &CheckRow::checked}};
}

GenerateInvoicesViewModel::GenerateInvoicesViewModel(QObject *parent)
    : ViewModel(parent), m_firstDayOnly([](const QDate &d) { return d.day() == 1; }) {}

QDate GenerateInvoicesViewModel::today() const {
    // The clock comes from the container, so its date can differ from the system's; the system
    // date serves only until a container exists.
    return container() ? container()->read(clockProvider)->today() : QDate::currentDate();
}

void GenerateInvoicesViewModel::attached() {
    // The signed-in user, read when saving.
    keepAlive(currentUserProvider);
    // On 15 March 2025 this gives 1 March 2025.
    m_period = periodOf(today());
    emit periodChanged();
    follow(billingSettingsProvider, [this](const AsyncValue<BillingRead<BillingSettings>> &state) {
        const auto *settings = state.valueOrNull();
        // Stays empty while the settings have no value, and the due date then falls on the 7th.
        // When a due day of 15 arrives, the line for March 2025 changes from the 7th to the 15th,
        // hence periodChanged.
        const std::optional<int> next = settings ? std::optional<int>(settings->value.dueDay) : std::nullopt;
        if (next == m_dueDay)
            return;
        m_dueDay = next;
        emit periodChanged();
    });
    bindAsync(feeTemplatesProvider, &m_state, [this](const QList<FeeTemplate> &templates) {
        m_templates = templates;
        // Tells a list that loaded empty from one that has not loaded; before that, no default
        // selection is made.
        m_templatesLoaded = true;
        showTemplates();
    });
}

void GenerateInvoicesViewModel::showTemplates() {
    // An empty selection takes the active tuition templates again.
    if (m_templatesLoaded)
        m_selection = initialSelection(m_selection, m_templates);
    QList<CheckRow> tuition;
    QList<CheckRow> others;
    for (const FeeTemplate &t : m_templates) {
        if (!t.isActive)
            continue;
        // The tick is read from the selection, after the defaults above were applied, so rows and
        // selection agree.
        CheckRow row{t.id, t.name, checkTileLine(t), feeTypeIconName(t.type), m_selection.contains(t.id)};
        (t.category == FeeCategory::Tuition ? tuition : others).append(row);
    }
    m_tuition.setRecords(tuition);
    m_others.setRecords(others);
    emit templatesChanged();
    emit selectionChanged();
    emit generatingChanged();
}

void GenerateInvoicesViewModel::setChecked(const QString &templateId, bool checked) {
    if (checked == m_selection.contains(templateId))
        return;
    if (checked)
        m_selection.insert(templateId);
    else
        m_selection.remove(templateId);
    // Rebuilding also applies the default: with T1 and T2 as the active tuition templates,
    // unticking both, one after the other, ticks both again.
    showTemplates();
}

void GenerateInvoicesViewModel::setPeriod(const QDate &day) {
    if (!day.isValid())
        return;
    // Any day stands for its month: 20 April becomes 1 April.
    m_period = periodOf(day);
    emit periodChanged();
    // A result belongs to the month it was generated for, so choosing a period clears it.
    if (m_result) {
        m_result.reset();
        emit resultChanged();
    }
    // The ticks are unchanged, but the preview and the question also name the month.
    emit selectionChanged();
}

QString GenerateInvoicesViewModel::tuitionTitle() const { return tuitionSectionTitle(tuitionCount()); }
QString GenerateInvoicesViewModel::otherTitle() const { return otherFeesSectionTitle(otherCount()); }
QString GenerateInvoicesViewModel::periodText() const { return periodTitle(m_period); }
QDate GenerateInvoicesViewModel::dueDate() const { return generationDueDate(m_period, m_dueDay); }
QString GenerateInvoicesViewModel::dueDateText() const { return dueDateLine(dueDate()); }
QDate GenerateInvoicesViewModel::pickerFirst() const { return pickerFirstDate(today()); }
QDate GenerateInvoicesViewModel::pickerLast() const { return pickerLastDate(today()); }
// The qualifier is needed: inside the class the plain name finds this member, which takes no
// arguments.
QString GenerateInvoicesViewModel::previewText() const { return billing::previewText(selectedCount(), m_period); }
QString GenerateInvoicesViewModel::question() const { return generateQuestion(selectedCount(), m_period); }
QString GenerateInvoicesViewModel::resultText() const { return m_result ? billing::resultText(*m_result) : QString(); }
QColor GenerateInvoicesViewModel::accent() const { return colours::kGreen; }
QColor GenerateInvoicesViewModel::infoColour() const { return colours::kBlue; }

void GenerateInvoicesViewModel::setGenerating(bool on) {
    if (on == m_generating)
        return;
    m_generating = on;
    emit generatingChanged();
}

QCoro::Task<void> GenerateInvoicesViewModel::generateNow() {
    if (!canGenerate() || !container())
        co_return;
    ProviderContainer *c = container();
    const AsyncValue<MaybeUser> userState = c->read(currentUserProvider);
    const MaybeUser *user = userState.valueOrNull();
    const std::optional<QString> school = user ? firstSchoolOf(*user) : std::nullopt;
    if (!school)
        co_return;
    setGenerating(true);
    // Templates, period and due date are fixed before the await, so a tick or month changed
    // meanwhile does not alter the running request.
    const QList<FeeTemplate> bill = templatesToBill(m_templates, m_selection);
    const QDate period = m_period;
    const QDate due = dueDate();
    QPointer<GenerateInvoicesViewModel> self(this);
    const auto repo = c->read(billingRepositoryProvider);
    // Empty means failure. A run that creates 0 invoices still holds a value and counts as
    // success.
    std::optional<int> created;
    QString failure;
    try {
        auto task = repo->generateInvoices(period, due, *school, bill);
        created = co_await task;
    } catch (const BackendException &e) {
        failure = failureText(e);
    } catch (const std::runtime_error &e) {
        // A row that does not build, or a ladder that could not be read
        // (a month is never billed without its discounts).
        failure = QString::fromUtf8(e.what());
    }
    // Precedes the test of self, so invoice data reloads even if the screen was closed during the
    // run.
    if (created)
        invalidateAll(*c, invoicesGeneratedSet());
    if (!self)
        co_return;
    setGenerating(false);
    if (!created) {
        emit message(QCoreApplication::translate("Billing", "Error: %1").arg(failure));
        co_return;
    }
    m_result = created;
    emit resultChanged();
}

} // namespace kestrin

#include "moc_generate_invoices_view_model.cpp"
