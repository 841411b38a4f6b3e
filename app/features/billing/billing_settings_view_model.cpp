/*
 * Fills an editable form from two independent reads, the settings and the sibling discounts, and
 * writes both back on save. Either read may arrive first; tryLoad waits for the pair and fills the
 * form until one complete successful load, after which later reads leave the user's edits alone.
 * Ladder edits go through setLadder, which keeps the rows, the list model and the add button in
 * step. Saving works on copies taken before it suspends, since the view model may be destroyed
 * meanwhile.
 */
#include "billing_settings_view_model.h"
#include "core/backend/failure_text.h"

#include "billing_decisions.h"
#include "billing_providers.h"
#include "core/backend/backend_errors.h"
#include "features/auth/signed_in_user.h"

#include <QCoreApplication>
#include <QPointer>

#include <functional>
#include <stdexcept>

namespace kestrin {

using namespace billing;

// Rank 2 at index 1 becomes key "2", label "2nd child", removable. The first row is not removable,
// matching removeRank, which refuses index 0.
QList<LadderRow> ladderRows(const QList<SiblingDiscountRuleInput> &rows) {
    QList<LadderRow> out;
    for (int i = 0; i < rows.size(); ++i)
        out.append({QString::number(rows[i].rank), rows[i].rank, siblingRankLabel(rows[i].rank), rows[i].discountPct,
                    i > 0});
    return out;
}

namespace {

QList<Choice> choicesOf(const QList<int> &values, const std::function<QString(int)> &label) {
    QList<Choice> out;
    for (int v : values)
        out.append({v, label(v)});
    return out;
}

} // namespace

BillingSettingsViewModel::BillingSettingsViewModel(QObject *parent) : ViewModel(parent) {
    m_dueDayChoices.setChoices(choicesOf(billing::dueDayChoices(), [](int d) { return QString::number(d); }));
    m_graceChoices.setChoices(choicesOf(gracePeriodChoices(), gracePeriodLabel));
    m_discountChoices.setChoices(choicesOf(billing::discountChoices(), [](int p) { return discountLabel(p); }));
}

void BillingSettingsViewModel::attached() {
    // The signed-in user, read when saving.
    keepAlive(currentUserProvider);
    bindAsync(billingSettingsProvider, &m_state, [this](const BillingRead<BillingSettings> &settings) {
        m_settings = settings;
        tryLoad();
    });
    // A state without a value is ignored, so a failed or loading state keeps the last rules
    // received.
    follow(siblingDiscountRulesProvider, [this](const AsyncValue<BillingRead<QList<SiblingDiscountRule>>> &state) {
        if (const auto *rules = state.valueOrNull()) {
            m_rules = *rules;
            tryLoad();
        }
    });
}

void BillingSettingsViewModel::tryLoad() {
    if (m_loaded || !m_settings || !m_rules)
        return;
    // Values that could not be read are shown as the defaults, and replaced
    // by the stored ones once a later read succeeds.
    m_loadFailed = m_settings->failed || m_rules->failed;
    // Stays false after a failed read, so the next delivery fills the form again. Once true, the
    // early return above protects what the user has typed.
    m_loaded = !m_loadFailed;
    m_form = formOf(m_settings->value);
    emit formChanged();
    setLadder(ladderFromRules(m_rules->value));
}

template<class T>
void BillingSettingsViewModel::setField(T &field, const T &value) {
    // An unchanged value emits nothing, which stops a QML binding that writes back what it just
    // read from looping. The fields share one formChanged signal.
    if (field == value)
        return;
    field = value;
    emit formChanged();
}

void BillingSettingsViewModel::setDueDay(int day) { setField(m_form.dueDay, day); }
void BillingSettingsViewModel::setGraceDays(int days) { setField(m_form.gracePeriodDays, days); }
void BillingSettingsViewModel::setBankName(const QString &t) { setField(m_form.bankName, t); }
void BillingSettingsViewModel::setAccountHolder(const QString &t) { setField(m_form.accountHolder, t); }
void BillingSettingsViewModel::setAccountNumber(const QString &t) { setField(m_form.accountNumber, t); }
void BillingSettingsViewModel::setBranchCode(const QString &t) { setField(m_form.branchCode, t); }
void BillingSettingsViewModel::setPrefix(const QString &t) { setField(m_form.prefix, t); }

QColor BillingSettingsViewModel::accent() const { return colours::kGreen; }
QColor BillingSettingsViewModel::removeColour() const { return colours::kRed; }

void BillingSettingsViewModel::setLadder(QList<SiblingDiscountRuleInput> rows) {
    m_ladder = std::move(rows);
    m_ladderModel.setRecords(ladderRows(m_ladder));
    emit ladderChanged();
}

void BillingSettingsViewModel::addRank() {
    if (canAddRank())
        setLadder(billing::addRank(m_ladder));
}

// An index that cannot be removed gives back the same rows; ladderChanged is still emitted.
void BillingSettingsViewModel::removeRank(int index) { setLadder(billing::removeRank(m_ladder, index)); }

void BillingSettingsViewModel::setDiscount(int index, const QVariant &percent) {
    bool ok = false;
    // An empty choice does not convert to a number, so ok stays false and the row keeps its
    // percentage.
    const double value = percent.toDouble(&ok);
    if (!ok || index < 0 || index >= m_ladder.size() || m_ladder[index].discountPct == value)
        return;
    auto rows = m_ladder;
    rows[index].discountPct = value;
    setLadder(rows);
}

void BillingSettingsViewModel::setSaving(bool on) {
    if (on == m_saving)
        return;
    m_saving = on;
    emit savingChanged();
}

QCoro::Task<void> BillingSettingsViewModel::saveNow() {
    // Nothing to save until the form is shown, and one save at a time.
    if (m_saving || !container() || !m_settings || !m_rules)
        co_return;
    ProviderContainer *c = container();
    // Both reads have arrived by this point, so not loaded means at least one of them failed.
    if (!m_loaded) {
        // Saving the defaults shown in place of unreadable settings would
        // write them over the school's bank details and ladder.
        emit message(QCoreApplication::translate(
            "Billing", "The billing settings could not be loaded, so nothing was saved. Try again in a moment."));
        // Both answers are cleared before the new reads start, so tryLoad waits for a fresh pair
        // instead of joining a new answer to an old one. Until then, another save returns at the
        // first check.
        m_settings.reset();
        m_rules.reset();
        invalidateAll(*c, billingSettingsSavedSet());
        co_return;
    }
    const AsyncValue<MaybeUser> userState = c->read(currentUserProvider);
    const MaybeUser *user = userState.valueOrNull();
    const std::optional<QString> school = user ? firstSchoolOf(*user) : std::nullopt;
    if (!school)
        co_return;
    // Set before the first suspension, so a second save started while the writes run returns at
    // once.
    setSaving(true);
    // The coroutine can outlive the screen. After the awaits, no member may be touched until this
    // pointer has been checked.
    QPointer<BillingSettingsViewModel> self(this);
    const auto repo = c->read(billingRepositoryProvider);
    // Snapshots of the form and ladder: edits made while the writes are running are not part of
    // this save.
    const BillingSettings settings = settingsToStore(*school, m_form);
    const QList<SiblingDiscountRuleInput> rules = rulesToStore(m_ladder);
    QString failure;
    bool saved = false;
    try {
        auto write = repo->upsertBillingSettings(settings);
        co_await write;
        // The ladder is written only after the settings write has succeeded; an exception from the
        // first skips this one.
        auto replace = repo->upsertSiblingDiscountRules(rules, *school);
        co_await replace;
        saved = true;
    } catch (const BackendException &e) {
        failure = failureText(e);
    } catch (const std::invalid_argument &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Runs before the check on self and uses the saved container pointer, so other screens refresh
    // even when this one has closed.
    if (saved)
        invalidateAll(*c, billingSettingsSavedSet());
    if (!self)
        co_return;
    setSaving(false);
    emit message(saved ? QCoreApplication::translate("Billing", "Settings saved")
                       : QCoreApplication::translate("Billing", "Error: %1").arg(failure));
}

} // namespace kestrin

#include "moc_billing_settings_view_model.cpp"
