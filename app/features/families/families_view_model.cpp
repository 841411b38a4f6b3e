/*
 * Lists the school's families with a search and creates new ones. The full list from the provider
 * is kept, and show() derives the visible rows from it and the query, so typing needs no new read.
 * Creation checks the surname, runs submit() under a busy flag, then invalidates the families
 * provider, which brings the new family into the list by the same path.
 */
#include "families_view_model.h"

#include "family_providers.h"

#include "data/repositories/billing_repository.h"
#include "viewmodel/read_again.h"

#include <QPointer>
#include <QUrl>

namespace kestrin {

// A family without a debtor code gets an empty string, which the card takes as no chip.
QList<FamilyCardRow> familyCardRows(const QList<billing::Family> &families) {
    QList<FamilyCardRow> rows;
    for (const auto &f : families)
        rows << FamilyCardRow{f.id, familyInitial(f.displayName, QStringLiteral("F")), f.displayName,
                              f.debtorCode.value_or(QString()), familyCountsLine(f.childCount, f.parentCount)};
    return rows;
}

void FamiliesViewModel::attached() {
    follow(currentUserProvider, [this](const AsyncValue<MaybeUser> &state) {
        // While no user is known, an empty one is judged instead, so the right to create is
        // decided by the same rule in every state.
        const bool next = canManageFamilies(state.valueOr(MaybeUser{}));
        if (next != m_canCreate) {
            m_canCreate = next;
            emit canCreateChanged();
        }
    });
    bindAsync(familiesProvider, &m_state, [this](const QList<billing::Family> &families) {
        // Kept unfiltered, so clearing the search brings back the families it had hidden.
        m_all = families;
        show();
    });
}

void FamiliesViewModel::setQuery(const QString &text) {
    // Lower-cased before the comparison, so going from "smith" to "Smith" does not rebuild the
    // rows.
    const QString next = text.toLower();
    if (next == m_query)
        return;
    m_query = next;
    show();
}

void FamiliesViewModel::show() {
    m_rows.setRecords(familyCardRows(searchFamilies(m_all, m_query)));
    emit shownChanged();
}

void FamiliesViewModel::refresh() {
    if (container())
        container()->invalidate(familiesProvider);
}

void FamiliesViewModel::shown() {
    // The first showing is already reading, and a read under way is not
    // asked for twice.
    if (container())
        readAgainIfHeld(*container(), familiesProvider);
}

QString FamiliesViewModel::familyLocation(const QString &familyId) const {
    return QStringLiteral("/families/") + QString::fromLatin1(QUrl::toPercentEncoding(familyId));
}

namespace {
// One source for the sentence, so save() and retranslate() cannot drift apart. It uses the class's
// tr() to stay in that class's translation context.
QString surnameRuleText() { return CreateFamilyViewModel::tr("Enter the family surname"); }
} // namespace

// A non-empty error can only be the surname rule, so it can be written anew without checking the
// field again.
void CreateFamilyViewModel::retranslate() {
    // The surname's error shown is said in the new language.
    if (!m_surnameError.isEmpty())
        m_surnameError = surnameRuleText();
    ViewModel::retranslate();
}

void CreateFamilyViewModel::save() {
    if (!container())
        return;
    const QString error = m_surname.trimmed().isEmpty() ? surnameRuleText() : QString();
    // Also runs when the surname is now valid, which removes an earlier error before the creation
    // starts.
    if (error != m_surnameError) {
        m_surnameError = error;
        emit errorChanged();
    }
    if (!error.isEmpty())
        return;
    // Once made, the family's sheet closes: it stays busy meanwhile, so a
    // click on its way out makes no second family.
    runAction(
        m_saving, [this] { return submit(); },
        [this](const std::optional<QString> &familyId) {
            // StayBusy leaves the flag on after a success, so this path has to clear it by hand or
            // the sheet could not be saved again.
            if (!familyId) {
                m_saving.set(false); // no school: nothing was made, nothing is said
                return;
            }
            container()->invalidate(familiesProvider);
            emit created(*familyId);
        },
        AfterSuccess::StayBusy);
}

QCoro::Task<std::optional<QString>> CreateFamilyViewModel::submit() {
    // Name and notes are read before the first await, so typing in the form meanwhile does not
    // alter what is sent.
    const QString name = newFamilyName(m_surname);
    const QString notes = m_notes.trimmed();
    ProviderContainer *c = container();
    QPointer<CreateFamilyViewModel> self(this);
    auto userTask = c->future(currentUserProvider);
    const MaybeUser user = co_await userTask;
    if (!self)
        co_return std::nullopt; // the sheet was closed meanwhile: nothing is made
    const std::optional<QString> school = user ? user->schoolId() : std::nullopt;
    if (!school)
        co_return std::nullopt;
    const auto repo = c->read(billingRepositoryProvider);
    // Notes of nothing but spaces are empty after trimming and are sent as no notes at all. Errors
    // are not caught here but passed on to runAction.
    auto create = repo->createFamily(name, *school, notes.isEmpty() ? std::nullopt : std::optional<QString>(notes));
    const billing::Family family = co_await create;
    co_return family.id;
}

} // namespace kestrin

#include "moc_families_view_model.cpp"
