/*
 * Drives staff management: finds the signed-in user's school, lists, generates and revokes invite
 * codes, lists the staff, and edits one membership. The lists come from providers keyed by school
 * id and are bound in attached(), so the id has to be set before then. Form choices live in
 * members and go into the request when it is built. After a change the matching provider is
 * invalidated, so a list shows what the backend holds and is not patched locally. Changes run as
 * coroutines that check a QPointer before touching their view model after a wait.
 */
#include "staff_invite_view_model.h"
#include "core/backend/failure_text.h"

#include "core/backend/backend_errors.h"
#include "features/auth/auth_providers.h"
#include "features/classes/class_providers.h"
#include "staff_repository.h"
#include "support/clock.h"
#include "viewmodel/read_again.h"
#include "widgets/snack_bar.h"

#include <QCoreApplication>
#include <QPointer>

namespace kestrin {

using Json = nlohmann::ordered_json;

namespace {

// Gives null both when no value has loaded and when the loaded value is "no user". The pointer
// refers to the value held by the state, so it must not be kept longer than that value.
const AppUser *userOf(const AsyncValue<MaybeUser> &state) {
    const MaybeUser *held = state.valueOrNull();
    return held && *held ? &**held : nullptr;
}

// "No specific class" (value "") and the school's classes, in their order.
QList<Choice> classChoicesOf(const QList<SchoolClass> &classes) {
    QList<Choice> out{{QString(), QCoreApplication::translate("StaffManagement", "No specific class")}};
    for (const SchoolClass &c : classes)
        out.append({c.id, c.name});
    return out;
}

// The form uses "" for no class while the requests use none; the classId() getters turn it back
// the other way.
std::optional<QString> noneIfEmpty(const QString &text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

QList<RoleChoice> roleChoices() {
    // Who may give which role is the backend's to decide: all four are
    // offered, and a refusal is said when the backend answers it.
    QList<RoleChoice> out;
    // The stored role value identifies each chip, while the label is text for display. That is why
    // both retranslate methods build this list anew.
    for (const QString &role : staff::assignableRoles())
        out << RoleChoice{role, staff::roleLabel(role), staff::roleColour(role)};
    return out;
}

// ---------------------------------------------------------------------------
// The screen.

void StaffInviteViewModel::attached() {
    follow(currentUserProvider, [this](const AsyncValue<MaybeUser> &state) {
        const AppUser *user = userOf(state);
        // Loading and error count only while there is no value, so a reload, or one that fails,
        // leaves the school already found on the screen.
        m_loading = state.isLoading() && !state.hasValue();
        m_error = state.hasError() && !state.hasValue() ? userErrorText(state.error()) : QString();
        // No user and a user without a school both give an empty id, which hasSchool reports as
        // false.
        m_schoolId = user && user->schoolId() ? *user->schoolId() : QString();
        emit userChanged();
    });
}

// ---------------------------------------------------------------------------
// Invite codes.

InviteCodesViewModel::InviteCodesViewModel(QObject *parent) : ViewModel(parent) { m_roles.setRecords(roleChoices()); }

// The labels were fixed when the records were made, so a language change has to replace the
// records themselves.
void InviteCodesViewModel::retranslate() {
    m_roles.setRecords(roleChoices());
    ViewModel::retranslate();
}

void InviteCodesViewModel::attached() {
    follow(schoolClassesProvider, [this](const AsyncValue<QList<SchoolClass>> &state) {
        // Without a value the choices stay as they were, so a failed reload does not empty the
        // class chooser.
        if (const auto *classes = state.valueOrNull())
            m_classChoices.setChoices(classChoicesOf(*classes));
        // At most one of the two flags is true: with a value neither is, with an error and no
        // value it is the failed one, and with neither it is the loading one.
        m_classesLoading = !state.hasValue() && !state.hasError();
        m_classesFailed = !state.hasValue() && state.hasError();
        emit classesChanged();
    });
    // The classes are followed before this check, so the form gets its choices even without a
    // school; only the code list is left unbound.
    if (m_schoolId.isEmpty())
        return;
    bindAsync(staffInvitesProvider(m_schoolId), &m_state, [this](const QList<Json> &rows) { showCodes(rows); });
}

void InviteCodesViewModel::showCodes(const QList<Json> &rows) {
    // Read once, so that every code in the list is judged against the same moment.
    const QDateTime now = nowFunction(container()->read(clockProvider))();
    QList<staff::InviteCodeRow> out;
    for (const Json &row : rows) {
        staff::InviteCodeRow r = staff::inviteCodeRowOf(row, now);
        // The model tells its rows apart by id, so a row that came without one is identified by
        // its code.
        if (r.id.isEmpty())
            r.id = r.code;
        out << r;
    }
    m_codes.setRecords(out);
}

void InviteCodesViewModel::setEmail(const QString &text) {
    if (text == m_email)
        return;
    // Kept as typed; generateNow trims it. Trimming here would change the text under the user's
    // cursor.
    m_email = text;
    emit emailChanged();
}

void InviteCodesViewModel::setBusy(bool on) {
    if (on == m_busy)
        return;
    m_busy = on;
    emit busyChanged();
}

// A role that takes no class drops the chosen one, because generateNow sends m_classId whatever
// the form shows. Going back to a class role starts with no class.
void InviteCodesViewModel::chooseRole(const QString &role) {
    m_role = role;
    if (!staff::isClassRole(role))
        m_classId.reset();
    emit formChanged();
}

void InviteCodesViewModel::chooseClass(const QString &classId) {
    m_classId = noneIfEmpty(classId);
    emit formChanged();
}

// The role stays chosen for the next code. The address goes through its setter, so emailChanged is
// sent only if there was one to clear.
void InviteCodesViewModel::dialogClosed() {
    m_classId.reset();
    emit formChanged();
    setEmail(QString());
}

// Works in two steps, the code and then the optional e-mail. A failure in the first ends the run;
// a failure in the second is reported beside the code, which exists by then.
QCoro::Task<void> InviteCodesViewModel::generateNow() {
    ProviderContainer *c = container();
    if (!c || m_busy || m_schoolId.isEmpty())
        co_return;
    QPointer<InviteCodesViewModel> self(this);
    setBusy(true);
    // School, role and address are copied before the first wait, since the form can change
    // meanwhile. The e-mail and the dialog then name the role that the code was made for.
    const QString schoolId = m_schoolId;
    const QString role = m_role;
    const QString address = m_email.trimmed();
    const std::shared_ptr<StaffRepository> repository = c->read(staffRepositoryProvider);
    QString code;
    std::optional<QString> failure;
    try {
        auto call = repository->generateInviteCode(staff::inviteParameters(schoolId, role, m_classId, address));
        code = co_await call;
        // Done as soon as the code exists, without waiting for the e-mail, so a failed e-mail
        // cannot keep the new code off the list.
        c->invalidate(staffInvitesProvider(schoolId));
    } catch (const BackendException &e) {
        failure = staff::staffChangeFailure(e.code(), e.status());
    }
    if (failure) {
        // codeGenerated is not emitted here, so no dialog opens for a code that was refused.
        if (self) {
            emit self->message(snackBarErrorText(*failure));
            self->setBusy(false);
        }
        co_return;
    }
    bool emailSent = false;
    std::optional<QString> emailFailure;
    // A blank address skips the e-mail and leaves emailSent false without a failure. The dialog
    // gets the same false after a failed e-mail, but only then does an error message follow.
    if (!address.isEmpty()) {
        const AppUser *user = userOf(c->read(currentUserProvider));
        try {
            auto send = repository->sendInviteEmail(staff::inviteEmailBody(address, code, role, user));
            co_await send;
            emailSent = true;
        } catch (const BackendException &e) {
            emailFailure = failureText(e);
        }
    }
    if (!self)
        co_return;
    emit codeGenerated(code, role, emailSent);
    if (emailFailure)
        emit message(snackBarErrorText(*emailFailure));
    // Busy covers the e-mail too, so a second code cannot be started before the first run has
    // ended.
    setBusy(false);
}

// The code is taken by value because revoke() passes on a reference, which may no longer be valid
// when the coroutine resumes.
QCoro::Task<void> InviteCodesViewModel::revokeNow(QString code) {
    ProviderContainer *c = container();
    if (!c || m_schoolId.isEmpty() || code.isEmpty())
        co_return;
    const QString schoolId = m_schoolId;
    const std::shared_ptr<StaffRepository> repository = c->read(staffRepositoryProvider);
    QPointer<InviteCodesViewModel> self(this);
    // The order of the handlers matters: C++ takes the first that matches, so NothingChangedError
    // stands ahead of the general BackendException.
    try {
        auto call = repository->revokeInviteCode(schoolId, code);
        co_await call;
    } catch (const NothingChangedError &e) {
        // The backend answered that no code was revoked: never shown as revoked.
        if (self)
            emit self->message(snackBarErrorText(failureText(e)));
        co_return;
    } catch (const BackendException &) {
        // A failed revoke is not reported; the code stays listed.
        co_return;
    }
    // Reached only after a successful revoke, since both handlers return. It needs just the
    // container and the copied id, so it also works when the tab is gone.
    c->invalidate(staffInvitesProvider(schoolId));
}

// ---------------------------------------------------------------------------
// Current staff.

CurrentStaffViewModel::CurrentStaffViewModel(QObject *parent) : ViewModel(parent) {}

// Joins two sources that may arrive in either order: class names and memberships. Each callback
// stores its part and calls showRows, which works with whatever is there.
void CurrentStaffViewModel::attached() {
    follow(schoolClassesProvider, [this](const AsyncValue<QList<SchoolClass>> &state) {
        // Built anew each time, so that a renamed or removed class leaves no old name behind.
        m_classNames.clear();
        if (const auto *classes = state.valueOrNull())
            for (const SchoolClass &c : *classes)
                m_classNames.insert(c.id, c.name);
        showRows();
    });
    if (m_schoolId.isEmpty())
        return;
    bindAsync(staffRolesProvider(m_schoolId), &m_state, [this](const QList<Json> &rows) {
        // Kept so that a change of class names can redraw the list without reading the memberships
        // again.
        m_rows = rows;
        showRows();
    });
    // The list is kept for the run: opened again, it reads the memberships
    // changed elsewhere since.
    readAgainIfHeld(*container(), staffRolesProvider(m_schoolId));
}

void CurrentStaffViewModel::showRows() {
    QList<staff::StaffRow> out;
    for (const Json &row : m_rows) {
        staff::StaffRow r = staff::staffRowOf(row, m_classNames);
        // The id identifies the row in the model and is what the edit sheet changes by, so a row
        // without one is left out.
        if (!r.id.isEmpty())
            out << r;
    }
    m_staff.setRecords(out);
}

// ---------------------------------------------------------------------------
// The edit sheet.

StaffEditViewModel::StaffEditViewModel(QObject *parent) : ViewModel(parent) { m_roles.setRecords(roleChoices()); }

void StaffEditViewModel::retranslate() {
    m_roles.setRecords(roleChoices());
    ViewModel::retranslate();
}

// Fills only the values the sheet starts from. attached() copies role and class into the form, so
// this has to be called first.
void StaffEditViewModel::setRow(const QString &schoolId, const QString &roleId, const QString &role,
                                const QString &classId, bool active, const QString &memberUserId) {
    m_schoolId = schoolId;
    m_roleId = roleId;
    m_memberUserId = memberUserId;
    m_initialRole = role;
    m_initialClassId = classId;
    m_active = active;
    emit rowChanged();
}

void StaffEditViewModel::attached() {
    // The form works on copies and leaves the initial values untouched, so that a failed save can
    // restore them. A row without a role starts as teacher.
    m_role = m_initialRole.isEmpty() ? QStringLiteral("teacher") : m_initialRole;
    m_classId = noneIfEmpty(m_initialClassId);
    emit formChanged();
    follow(schoolClassesProvider, [this](const AsyncValue<QList<SchoolClass>> &state) {
        if (const auto *classes = state.valueOrNull())
            m_classChoices.setChoices(classChoicesOf(*classes));
        m_classesLoading = !state.hasValue() && !state.hasError();
        m_classesFailed = !state.hasValue() && state.hasError();
        emit classesChanged();
    });
}

void StaffEditViewModel::setBusy(bool on) {
    if (on == m_busy)
        return;
    m_busy = on;
    emit busyChanged();
}

// The class goes with a role that takes none, and choosing a class role again does not bring it
// back.
void StaffEditViewModel::chooseRole(const QString &role) {
    m_role = role;
    if (!staff::isClassRole(role))
        m_classId.reset();
    emit formChanged();
}

void StaffEditViewModel::chooseClass(const QString &classId) {
    m_classId = noneIfEmpty(classId);
    emit formChanged();
}

QString StaffEditViewModel::notChangedText() {
    return QCoreApplication::translate("StaffEditSheet", "You do not have permission to change this membership.");
}

// A save can fail in two ways: the backend throws, or updateRole answers false because no
// membership was changed. Both end in the same failure text path, so only a real change emits
// done().
QCoro::Task<void> StaffEditViewModel::saveNow() {
    ProviderContainer *c = container();
    if (!c || m_busy || m_roleId.isEmpty())
        co_return;
    QPointer<StaffEditViewModel> self(this);
    setBusy(true);
    // Copied because the list is invalidated after the wait, before it is known whether the sheet
    // still exists.
    const QString schoolId = m_schoolId;
    const std::shared_ptr<StaffRepository> repository = c->read(staffRepositoryProvider);
    std::optional<QString> failure;
    try {
        auto call = repository->updateRole(m_roleId, staff::rolePatch(m_role, m_classId));
        if (!co_await call)
            failure = notChangedText(); // nothing was saved: never closed as if it were
    } catch (const BackendException &e) {
        failure = staff::staffChangeFailure(e.code(), e.status());
    }
    // Saved or not, the list shows what is stored.
    c->invalidate(staffRolesProvider(schoolId));
    if (!self)
        co_return;
    if (failure) {
        // The sheet shows the membership as it is stored again.
        m_role = m_initialRole.isEmpty() ? QStringLiteral("teacher") : m_initialRole;
        m_classId = noneIfEmpty(m_initialClassId);
        emit formChanged();
        emit message(snackBarErrorText(*failure));
    } else {
        emit done();
    }
    setBusy(false);
}

// Asks for the opposite of the access the sheet was opened with. m_active is not changed here: on
// success done() closes the sheet and the new state arrives with the reloaded list.
QCoro::Task<void> StaffEditViewModel::toggleAccessNow() {
    ProviderContainer *c = container();
    if (!c || m_roleId.isEmpty())
        co_return;
    QPointer<StaffEditViewModel> self(this);
    const QString schoolId = m_schoolId;
    const std::shared_ptr<StaffRepository> repository = c->read(staffRepositoryProvider);
    // Every refusal is said in the sheet, which stays open.
    std::optional<QString> failure;
    try {
        auto call = repository->setActive(m_roleId, !m_active);
        if (!co_await call)
            failure = notChangedText(); // the rights left the membership as it was
    } catch (const BackendException &e) {
        failure = staff::staffChangeFailure(e.code(), e.status());
    }
    // Unlike saveNow, a failure returns before the list is invalidated, and the form's choices are
    // left as they are.
    if (failure) {
        if (self)
            emit message(snackBarErrorText(*failure));
        co_return;
    }
    // Comes before the check on self, so the list reloads even if the sheet was closed during the
    // request.
    c->invalidate(staffRolesProvider(schoolId));
    if (self)
        emit done();
}

} // namespace kestrin

#include "moc_staff_invite_view_model.cpp"
