/*
 * Turns one family id into the data a page shows, and carries the page's changes to the backend.
 * bind() subscribes to the user, the school's family list and three lists kept per family id;
 * their callbacks rebuild the row models and emit the change signals. Writes never touch the shown
 * rows: on success they invalidate providers, and the reloaded data comes back through those same
 * callbacks. The family record and its sections load independently, so a page can show its
 * sections while the record is absent, and lookUpFamily() then settles whether the id exists at
 * all.
 */
#include "family_detail_view_model.h"

#include "family_providers.h"

#include "core/backend/backend_client_provider.h"
#include "core/backend/backend_errors.h"
#include "core/logging.h"
#include "features/children/child_profile.h"
#include "features/classes/class_providers.h"
#include "support/clock.h"
#include "viewmodel/read_again.h"
#include "widgets/field_rules.h"
#include "core/router/route_ids.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

namespace kestrin {

// Runs two requests in turn: the link removal is sent only once the update has finished without
// throwing, so a failed update leaves the guardian links in place. childId is taken by value
// because it is read again after the first co_await, when a caller's reference might be gone;
// container is used only before that point.
QCoro::Task<void> unlinkChildFromFamily(ProviderContainer &container, QString childId) {
    SupabaseClient *client = container.read(supabaseClientProvider);
    Json cleared = Json::object();
    // An explicit null clears the column; leaving the key out would leave the stored family
    // unchanged.
    cleared["family_id"] = nullptr;
    auto update = client->from(QStringLiteral("children")).update(cleared).eq(QStringLiteral("id"), childId);
    auto first = update.execute();
    co_await first;
    auto links = client->from(QStringLiteral("child_guardian_links")).remove().eq(QStringLiteral("child_id"), childId);
    auto second = links.execute();
    co_await second;
}

namespace {
// Whether an update answered with the rows it changed changed any.
QCoro::Task<bool> changedAnyRow(QCoro::Task<Json> update) {
    // The update must ask for its rows back with select(), as saveDebtorCode() does. One changed
    // row gives an array of one and true; an empty array, or an answer that is no array, gives
    // false.
    const Json rows = co_await update;
    co_return rows.is_array() && !rows.empty();
}

// A new debtor code written; another family of the school holding the code
// already is refused by the backend's unique key and said plainly.
QCoro::Task<bool> debtorCodeWritten(QCoro::Task<Json> update, QString code) {
    try {
        auto written = changedAnyRow(std::move(update));
        co_return co_await written;
    } catch (const BackendException &e) {
        // 23505 is PostgreSQL's unique violation. Every other backend error is rethrown as it
        // came, so this code alone falls out of the catch to the throw below.
        if (e.code() != QLatin1String("23505"))
            throw;
    }
    throw std::runtime_error(
        QCoreApplication::translate("FamilyDetailViewModel", "Another family already has the debtor code %1.")
            .arg(code)
            .toStdString());
}
} // namespace

void FamilyDetailViewModel::setFamilyId(const QString &id) {
    if (id == m_familyId)
        return;
    // Stored before the signal and before bind(), since both the property's readers and bind()
    // take the id from this member.
    m_familyId = id;
    emit familyChanged();
    bind();
}

QString FamilyDetailViewModel::title() const {
    return m_family ? m_family->displayName : QCoreApplication::translate("FamilyDetailScreen", "Family");
}

// Keeps three outcomes apart: exists is true, false, or unset when the request failed. Only the
// first two may change m_notFound.
QCoro::Task<void> FamilyDetailViewModel::lookUpFamily() {
    if (!container())
        co_return;
    // Set after the container check, so the early return can't leave it on. The task runs at once
    // up to its first suspension, so the flag already holds when bind()'s callback goes on.
    m_lookingUp = true;
    QPointer<FamilyDetailViewModel> self(this);
    // A copy of the id asked about, compared after the wait so that an answer for an earlier id is
    // dropped.
    const QString id = m_familyId;
    SupabaseClient *client = container()->read(supabaseClientProvider);
    std::optional<bool> exists;
    try {
        auto query = client->from(QStringLiteral("families")).select(QStringLiteral("id")).eq(QStringLiteral("id"), id).limit(1);
        auto call = query.execute();
        const Json rows = co_await call;
        exists = rows.is_array() && !rows.empty();
    } catch (const BackendException &e) {
        // Offline or refused: whether the family exists is not known, so the
        // page stays as it is and loads its sections by the id.
        qCDebug(lcFamilies).noquote() << "[Families] family lookup by id failed:" << e.message();
    }
    // The view model may have been destroyed during the wait, so this test has to come before any
    // member is touched.
    if (!self)
        co_return;
    // Cleared before the stale-id test, so that even a dropped answer lets the next settled list
    // start another lookup.
    m_lookingUp = false;
    if (!exists || id != m_familyId)
        co_return;
    // The record may have arrived in the list while the query ran; it then outweighs an empty
    // answer. An answer with a row also takes back an earlier "not found".
    const bool notFound = !*exists && !m_family;
    if (notFound != m_notFound) {
        m_notFound = notFound;
        emit familyChanged();
    }
}

QString FamilyDetailViewModel::childLocation(const QString &childId) const {
    // Encoding keeps the id within one path segment: "a/b" becomes "/child/a%2Fb" instead of
    // adding a segment.
    return QStringLiteral("/child/") + QString::fromLatin1(QUrl::toPercentEncoding(childId));
}

void FamilyDetailViewModel::bind() {
    // Both setFamilyId() and attached() call this, in either order, and it waits until there is a
    // container. m_bound keeps a later call from subscribing twice.
    if (m_bound || !container())
        return;
    // A malformed id is reported without asking the backend. m_bound is still false here, so
    // setting a well-formed id later can bind.
    if (!looksLikeRowId(m_familyId)) {
        if (!m_notFound) {
            m_notFound = true;
            emit familyChanged();
        }
        return;
    }
    m_bound = true;
    follow(currentUserProvider, [this](const AsyncValue<MaybeUser> &state) {
        const bool next = canManageFamilies(state.valueOr(MaybeUser{}));
        if (next != m_isAdmin) {
            m_isAdmin = next;
            emit isAdminChanged();
        }
    });
    follow(familiesProvider, [this](const AsyncValue<QList<billing::Family>> &state) {
        // Stays empty both when the state has no value yet and when the list lacks the id. Either
        // way the held record is dropped, but only the second case, once loading has ended, leads
        // to a lookup.
        std::optional<billing::Family> next;
        if (const auto *families = state.valueOrNull())
            for (const auto &f : *families)
                if (f.id == m_familyId) {
                    next = f;
                    break;
                }
        // A settled list without the id (a family added since it loaded, a
        // list answered from the cache) leaves the record missing while the
        // sections load by the id; only the backend tells that no family has
        // the id, which is "not found".
        const bool settledWithout = !next && !state.isLoading() && state.hasValue();
        // Taken before next is moved into m_family, because the steps below still need the answer.
        const bool found = next.has_value();
        if (next != m_family) {
            m_family = std::move(next);
            emit familyChanged();
        }
        if (found && m_notFound) {
            m_notFound = false;
            emit familyChanged();
        }
        // Without a record there is nothing from the cache to announce, so a cached list lacking
        // this family does not raise the notice by itself.
        m_recordFromCache = found && state.isFromCache();
        updateFromCache();
        // m_lookingUp holds back a second query while one is running, since the list may deliver
        // several states in that time.
        if (settledWithout && !m_lookingUp)
            fireAndForget(lookUpFamily());
    });
    // One notice for the page, whichever of its parts the cache answered.
    for (AsyncState *section : {&m_childrenState, &m_parentsState, &m_billingState})
        connect(section, &AsyncState::changed, this, &FamilyDetailViewModel::updateFromCache);
    bindAsync(familyChildrenProvider(m_familyId), &m_childrenState, [this](const QList<Child> &children) {
        const QDate today = container()->read(clockProvider)->today();
        QList<FamilyChildRow> rows;
        for (const Child &c : children)
            rows << FamilyChildRow{c.id, c.fullName(), c.initials(), c.photoUrl.value_or(QString()),
                                   c.className.value_or(QCoreApplication::translate("FamilyDetailScreen", "No class assigned")),
                                   c.ageDisplay(today)};
        m_children.setRecords(rows);
        const MedicalSummary summary = medicalSummary(children);
        QList<MedicalRow> medical;
        // Runs on through both loops so that row ids stay unique in the one model: two allergies
        // and one condition get "0", "1" and "2".
        int n = 0;
        // Each allergy line must carry a severity, as it is dereferenced here. Conditions have
        // none and get an empty label.
        for (const MedicalLine &l : summary.allergies)
            medical << MedicalRow{QString::number(n++), l.text, allergySeverityLabel(*l.severity),
                                  *l.severity == AllergenSeverity::Severe || *l.severity == AllergenSeverity::Anaphylactic};
        for (const MedicalLine &l : summary.conditions)
            medical << MedicalRow{QString::number(n++), l.text, QString(), false};
        m_medical.setRecords(medical);
        m_medicalAlert = summary.alert;
        // Emitted after both models and the alert flag are set, because childCount, hasMedical and
        // medicalAlert are all read again on this signal.
        emit listsChanged();
    });
    bindAsync(familyParentsProvider(m_familyId), &m_parentsState, [this](const QList<billing::ParentRecord> &parents) {
        QList<FamilyParentRow> rows;
        // appLinked needs a userId that is both present and non-empty; an empty string counts as
        // not linked. Missing email and phone become empty text.
        for (const auto &p : parents)
            rows << FamilyParentRow{p.id,
                                    p.fullName,
                                    familyInitial(p.fullName, QStringLiteral("?")),
                                    capitalizeFirst(p.relationship),
                                    p.email.value_or(QString()),
                                    p.phone.value_or(QString()),
                                    p.isPrimaryContact,
                                    p.isBillingContact,
                                    p.isEmergencyContact,
                                    p.userId && !p.userId->isEmpty()};
        m_parents.setRecords(rows);
        emit listsChanged();
    });
    bindAsync(familyAssignmentsProvider(m_familyId), &m_billingState,
              [this](const QList<billing::FeeAssignmentWithDetails> &lines) {
                  m_lines = lines;
                  // Set for an empty list too, which tells "no invoices" from "not loaded yet" in
                  // updateOutstanding().
                  m_linesLoaded = true;
                  m_split = splitBilling(lines);
                  // Counts the whole list, whereas the rows below cover only the part
                  // splitBilling() chose to show.
                  m_lineCount = int(lines.size());
                  QList<BillingRow> rows;
                  for (const auto &l : m_split.shown)
                      rows << BillingRow{l.id, l.childFirstName + QStringLiteral(" — ") + l.feeName,
                                         randText(l.finalAmount), billingStatusColour(l.status)};
                  m_billing.setRecords(rows);
                  // Comes last because it emits listsChanged for this whole callback, after the
                  // split, the count and the rows are in place.
                  updateOutstanding();
              });
    // Opened over lists held from before (the families branch keeps the
    // school's list; a child's family tab may keep the family's): they show
    // at once and are read again, so the header, codes and sections show
    // what others changed since.
    readAgainIfHeld(*container(), familiesProvider);
    readAgainIfHeld(*container(), familyChildrenProvider(m_familyId));
    readAgainIfHeld(*container(), familyParentsProvider(m_familyId));
    readAgainIfHeld(*container(), familyAssignmentsProvider(m_familyId));
}

void FamilyDetailViewModel::updateFromCache() {
    // Worked out afresh from all four parts: with a fresh record and only the parents cached it is
    // true, and it turns false once the parents arrive from the backend.
    const bool next = m_recordFromCache || m_childrenState.isFromCache() || m_parentsState.isFromCache() ||
                      m_billingState.isFromCache();
    if (next == m_fromCache)
        return;
    m_fromCache = next;
    emit fromCacheChanged();
}

void FamilyDetailViewModel::updateOutstanding() {
    // The balance shows once the lines and what was paid on them are known.
    std::optional<double> next;
    // Until the lines are loaded the balance stays unset, so showsOutstanding is false and
    // outstandingText is empty. A loaded balance of 0 is hidden as well, but does have a text.
    if (m_linesLoaded)
        next = outstandingBalance(m_lines);
    m_outstanding = next;
    emit listsChanged();
}

void FamilyDetailViewModel::refresh() {
    if (!container() || m_familyId.isEmpty())
        return;
    container()->invalidate(familiesProvider);
    container()->invalidate(familyParentsProvider(m_familyId));
    container()->invalidate(familyChildrenProvider(m_familyId));
    container()->invalidate(familyAssignmentsProvider(m_familyId));
}

void FamilyDetailViewModel::copyDebtorCode() {
    copyToClipboard(debtorCode());
    emit copied(tr("Debtor code copied"));
}

void FamilyDetailViewModel::copyFamilyCode() {
    copyToClipboard(familyCode());
    emit copied(tr("Family code copied"));
}

void FamilyDetailViewModel::saveDebtorCode(const QString &text) {
    // Trimmed before the test, so " AB1 " is written as "AB1" and a text of spaces sends nothing.
    const QString code = text.trimmed();
    if (code.isEmpty() || !container())
        return;
    // The rights may refuse the change without an error (a row they do not
    // let this user change is simply not changed): the changed row is asked
    // back, and without one the dialog stays open with the refusal.
    runAction(
        m_savingDebtorCode,
        [this, code]() -> QCoro::Task<bool> {
            SupabaseClient *client = container()->read(supabaseClientProvider);
            Json values = Json::object();
            values["debtor_code"] = code.toStdString();
            auto update = client->from(QStringLiteral("families"))
                              .update(values)
                              .eq(QStringLiteral("id"), m_familyId)
                              .select(QStringLiteral("id"));
            // The lambda has no co_await and so is no coroutine; it hands the task on. code is
            // copied into debtorCodeWritten(), which needs it after the wait, when the lambda's
            // captures may be gone.
            return debtorCodeWritten(update.execute(), code);
        },
        [this](bool changed) {
            // Only a write that changed no row gets here with false; a code already taken has
            // thrown in debtorCodeWritten() instead.
            if (!changed) {
                emit message(tr("You do not have permission to change this."));
                return;
            }
            container()->invalidate(familiesProvider);
            emit debtorCodeSaved();
        });
}

void FamilyDetailViewModel::regenerateFamilyCode() {
    if (!container())
        return;
    SupabaseClient *client = container()->read(supabaseClientProvider);
    Json args = Json::object();
    args["p_family_id"] = m_familyId.toStdString();
    auto call = client->rpc(QStringLiteral("regenerate_family_code"), args);
    run(
        call.execute(),
        [this](Json) {
            // The reply is ignored: the new code reaches the header when the family list reloads.
            container()->invalidate(familiesProvider);
            emit message(tr("New family code generated"));
        },
        [this](std::exception_ptr error) { emit message(tr("Error: %1").arg(userErrorText(error))); });
}

void FamilyDetailViewModel::unlinkChild(const QString &childId) {
    if (!container() || !m_isAdmin)
        return;
    run(
        unlinkChildFromFamily(*container(), childId),
        [this, childId] {
            container()->invalidate(familyChildrenProvider(m_familyId));
            container()->invalidate(familyAssignmentsProvider(m_familyId)); // the child's invoices left with it
            // The header's counts come from the family record, not from the children model, so the
            // family list has to reload too.
            container()->invalidate(familiesProvider);
            container()->invalidate(childDetailProvider(childId));
        },
        [](std::exception_ptr error) {
            qCWarning(lcFamilies).noquote() << "[Families] unlink child failed:" << errorMessage(error);
        });
}

void FamilyDetailViewModel::removeParent(const QString &parentId) {
    if (!container() || !m_isAdmin)
        return;
    SupabaseClient *client = container()->read(supabaseClientProvider);
    Json args = Json::object();
    args["p_parent_record_id"] = parentId.toStdString();
    auto call = client->rpc(QStringLiteral("delete_parent_and_unlink"), args);
    run(
        call.execute(),
        [this](Json) {
            // The parents section and the header's parent count have separate sources, hence both
            // are invalidated. Children and invoices are not reloaded here.
            container()->invalidate(familyParentsProvider(m_familyId));
            container()->invalidate(familiesProvider);
        },
        [](std::exception_ptr error) {
            qCWarning(lcFamilies).noquote() << "[Families] remove parent failed:" << errorMessage(error);
        });
}

} // namespace kestrin

#include "moc_family_detail_view_model.cpp"
