#include "families_view_model.h"

#include "family_providers.h"

#include "data/repositories/billing_repository.h"

#include <QPointer>
#include <QUrl>

namespace kestrin {

QList<FamilyCardRow> familyCardRows(const QList<billing::Family> &families) {
    QList<FamilyCardRow> rows;
    for (const auto &f : families)
        rows << FamilyCardRow{f.id, familyInitial(f.displayName, QStringLiteral("F")), f.displayName,
                              f.debtorCode.value_or(QString()), familyCountsLine(f.childCount, f.parentCount)};
    return rows;
}

void FamiliesViewModel::attached() {
    follow(currentUserProvider, [this](const AsyncValue<MaybeUser> &state) {
        const bool next = canManageFamilies(state.valueOr(MaybeUser{}));
        if (next != m_canCreate) {
            m_canCreate = next;
            emit canCreateChanged();
        }
    });
    bindAsync(familiesProvider, &m_state, [this](const QList<billing::Family> &families) {
        m_all = families;
        show();
    });
}

void FamiliesViewModel::setQuery(const QString &text) {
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

QString FamiliesViewModel::familyLocation(const QString &familyId) const {
    return QStringLiteral("/families/") + QString::fromLatin1(QUrl::toPercentEncoding(familyId));
}

void CreateFamilyViewModel::setSaving(bool on) {
    if (on == m_saving)
        return;
    m_saving = on;
    emit savingChanged();
}

void CreateFamilyViewModel::save() {
    if (m_saving || !container())
        return;
    run(submit(), [] {}, [this](std::exception_ptr error) {
        setSaving(false);
        emit failed(tr("Error: %1").arg(errorMessage(error)));
    });
}

QCoro::Task<void> CreateFamilyViewModel::submit() {
    QPointer<CreateFamilyViewModel> self(this);
    const QString error = m_surname.trimmed().isEmpty() ? tr("Enter the family surname") : QString();
    if (error != m_surnameError) {
        m_surnameError = error;
        emit errorChanged();
    }
    if (!error.isEmpty())
        co_return;
    setSaving(true);
    const QString name = newFamilyName(m_surname);
    const QString notes = m_notes.trimmed();
    ProviderContainer *c = container();
    auto userTask = c->future(currentUserProvider);
    const MaybeUser user = co_await userTask;
    if (!self)
        co_return;
    const std::optional<QString> school = user ? user->schoolId() : std::nullopt;
    if (!school) {
        setSaving(false);
        co_return;
    }
    const auto repo = c->read(billingRepositoryProvider);
    auto create = repo->createFamily(name, *school, notes.isEmpty() ? std::nullopt : std::optional<QString>(notes));
    const billing::Family family = co_await create;
    if (!self)
        co_return;
    setSaving(false);
    c->invalidate(familiesProvider);
    emit created(family.id);
}

} // namespace kestrin
