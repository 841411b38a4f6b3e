/*
 * Holds the state of the profile screen and the change-password sheet and runs their writes as
 * coroutines. User, theme and language flow in from followed providers; selecting an option only
 * calls the provider's notifier, and the new value returns through the follow callback. The
 * birthday is the exception: it is loaded and kept here. Each write checks its input, awaits the
 * repository, and then reports through a signal or an error text. After an await the view model
 * may be gone, so a QPointer is tested before its members are touched.
 */
#include "profile_view_model.h"
#include "core/backend/failure_text.h"

#include "core/backend/backend_errors.h"
#include "core/desktop/desktop_bootstrap.h"
#include "features/auth/auth_providers.h"
#include "features/calendar/calendar_providers.h"
#include "profile_forms.h"
#include "profile_repository.h"
#include "providers/theme_mode_provider.h"
#include "support/emoji_font.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QFontDatabase>
#include <QPointer>

namespace kestrin {

// ---------------------------------------------------------------------------
// Profile.

ProfileViewModel::ProfileViewModel(QObject *parent) : ViewModel(parent) {
    // Texts made here follow a change of language as the screen's own do.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool ProfileViewModel::eventFilter(QObject *watched, QEvent *event) {
    // A filter on the application object sees the events of all objects in its thread, hence the
    // test of watched. The role and birthday texts are translated when read, so emitting their
    // signals is enough to make bindings fetch them in the new language.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance()) {
        emit userChanged();
        emit birthdayChanged();
    }
    // Passes the event on, so that other receivers still get the language change.
    return ViewModel::eventFilter(watched, event);
}

bool ProfileViewModel::showsFlags() { return emojiFontInstalled(); }

QString ProfileViewModel::initials() const { return profile::initials(m_fullName); }
QString ProfileViewModel::roleText() const { return profile::roleText(m_role); }
QString ProfileViewModel::birthdayText() const { return profile::birthdayText(m_loadingBirthday, m_birthday); }
QDate ProfileViewModel::pickerStart() const { return profile::birthdayPickerStart(m_birthday); }
QDate ProfileViewModel::pickerFirst() const { return profile::firstBirthday(); }
// Taken from the clock at each read, not stored.
QDate ProfileViewModel::pickerLast() const { return QDate::currentDate(); }

void ProfileViewModel::attached() {
    follow(authNotifierProvider, [this](const AsyncValue<MaybeUser> &state) {
        const MaybeUser *held = state.valueOrNull();
        // Two layers can be empty: held is null when the state carries no value, and *held is
        // empty when there is no user. Both lead to a null user, and every field below is then
        // cleared, so nothing of a previous user stays behind.
        const AppUser *user = held && *held ? &**held : nullptr;
        m_hasUser = user != nullptr;
        m_userId = user ? user->authUser.id() : QString();
        m_fullName = user ? user->fullName : QString();
        m_email = user ? user->authUser.email() : QString();
        m_avatarUrl = user && user->avatarUrl ? *user->avatarUrl : QString();
        m_role = user ? user->role() : std::nullopt;
        const UserSchoolRole *first = user ? user->primaryRole() : nullptr;
        m_schoolId = first ? first->schoolId : QString();
        m_schoolName = first ? first->schoolName : QString();
        // Emitted once after all fields are set, so a binding never sees the name of one user with
        // the role of another.
        emit userChanged();
    });
    follow(themeModeProvider, [this](ThemeMode mode) {
        m_themeOption = profile::themeOption(mode);
        emit appearanceChanged();
    });
    follow(localeProvider, [this](const LocaleChoice &locale) {
        m_languageOption = profile::languageOption(locale);
        emit appearanceChanged();
    });
    // The birthday is not part of the followed user, so it is read separately, once per
    // attachment.
    fireAndForget(loadBirthday());
}

void ProfileViewModel::readAgain() {
    ProviderContainer *c = container();
    if (!c || !m_hasUser)
        return;
    c->notifier(authNotifierProvider).readAgain();
}

// The equality test keeps a repeated value from emitting, which also stops a two-way binding from
// looping.
void ProfileViewModel::setNameDraft(const QString &text) {
    if (text == m_nameDraft)
        return;
    m_nameDraft = text;
    emit nameDraftChanged();
}

void ProfileViewModel::setEditingName(bool on) {
    if (on == m_editingName)
        return;
    m_editingName = on;
    emit nameEditorChanged();
}

void ProfileViewModel::setSavingName(bool on) {
    if (on == m_savingName)
        return;
    m_savingName = on;
    emit nameEditorChanged();
}

void ProfileViewModel::startEditingName() {
    // The draft is replaced before the editor opens, so text left from a cancelled edit does not
    // reappear.
    setNameDraft(m_fullName);
    setEditingName(true);
}

void ProfileViewModel::cancelEditingName() {
    // Ignored while a save runs, since the write is already on its way and submitName closes the
    // editor itself.
    if (!m_savingName)
        setEditingName(false);
}

QCoro::Task<void> ProfileViewModel::loadBirthday() {
    QPointer<ProfileViewModel> self(this);
    ProviderContainer *c = container();
    if (!c)
        co_return;
    const std::shared_ptr<ProfileRepository> repo = c->read(profileRepositoryProvider);
    // Uses the session's id instead of m_userId, so the read does not depend on the user state
    // having arrived.
    const std::optional<QString> userId = repo->sessionUserId();
    std::optional<QDate> day;
    if (userId) {
        try {
            auto read = repo->readDateOfBirth(*userId);
            day = co_await read;
        } catch (const BackendException &) {
            // A failed read shows "Not set" and reports nothing.
        }
    }
    if (!self)
        co_return;
    m_birthday = day;
    // Cleared on each path that gets here, with a date, without one or after a failure, so the row
    // does not stay on "Loading…".
    m_loadingBirthday = false;
    emit birthdayChanged();
}

QCoro::Task<void> ProfileViewModel::submitName() {
    const std::optional<QString> name = profile::nameToSave(m_nameDraft);
    ProviderContainer *c = container();
    // m_savingName turns away a second save while the first is awaited. It is set before the first
    // co_await, so a double click writes once.
    if (!name || !c || m_savingName || m_userId.isEmpty())
        co_return;
    QPointer<ProfileViewModel> self(this);
    setSavingName(true);
    const std::shared_ptr<ProfileRepository> repo = c->read(profileRepositoryProvider);
    std::optional<QString> failure;
    try {
        auto write = repo->updateFullName(m_userId, *name);
        co_await write;
    } catch (const BackendException &e) {
        failure = failureText(e);
    }
    if (!failure && self) {
        // Reloads the user before the editor closes, so that the row behind it can already show
        // the new name. Skipped after a failed write, where nothing changed.
        auto reload = c->notifier(authNotifierProvider).reload();
        co_await reload;
    }
    if (!self)
        co_return;
    // A failure leaves the editor open with the draft in place, ready for another try.
    if (failure)
        emit message(profile::nameFailure(*failure));
    else
        setEditingName(false);
    // Last, so that cancelEditingName stays blocked until the outcome has been handled.
    setSavingName(false);
}

QCoro::Task<void> ProfileViewModel::submitBirthday(QDate day) {
    ProviderContainer *c = container();
    // An invalid date would have no usable payload, and an empty id would match no row of the
    // user.
    if (!c || !day.isValid() || m_userId.isEmpty())
        co_return;
    QPointer<ProfileViewModel> self(this);
    const std::shared_ptr<ProfileRepository> repo = c->read(profileRepositoryProvider);
    std::optional<QString> failure;
    try {
        auto write = repo->updateDateOfBirth(m_userId, day);
        co_await write;
    } catch (const BackendException &e) {
        failure = failureText(e);
    }
    if (!self)
        co_return;
    if (failure) {
        emit message(profile::birthdayFailure(*failure));
        co_return;
    }
    // Set only once the write has succeeded, so a failure leaves the old date on screen with
    // nothing to roll back.
    m_birthday = day;
    emit birthdayChanged();
    // The calendar's staff birthdays of the user's school show the new date.
    const AuthNotifier &notifier = c->notifier(authNotifierProvider);
    // The user is taken from the notifier as it is now, after the await, and may be absent or
    // without a school; then there is no staff list to refresh.
    const AppUser *user = notifier.user();
    const QString school = user && user->schoolId() ? *user->schoolId() : QString();
    if (!school.isEmpty())
        c->invalidate(staffBirthdaysProvider(school));
    emit message(QCoreApplication::translate("Profile", "Birthday saved"));
}

QCoro::Task<void> ProfileViewModel::signOutNow() {
    ProviderContainer *c = container();
    if (!c)
        co_return;
    try {
        // Nothing of the view model is used after this await, so no QPointer is needed.
        auto task = c->notifier(authNotifierProvider).signOut();
        co_await task;
    } catch (const BackendException &) {
        // The screen reports no failure of the sign-out.
    }
}

QCoro::Task<void> ProfileViewModel::deleteAccountNow() {
    ProviderContainer *c = container();
    if (!c)
        co_return;
    QPointer<ProfileViewModel> self(this);
    const std::shared_ptr<ProfileRepository> repo = c->read(profileRepositoryProvider);
    try {
        auto task = repo->deleteAccount();
        co_await task;
    } catch (const BackendException &e) {
        if (self)
            emit message(profile::deleteFailure(failureText(e)));
        // Leaves before any sign-out step, so a refused deletion keeps the session.
        co_return;
    }
    // The account is gone: say so before the sign-out takes the screen away.
    if (self)
        emit message(QCoreApplication::translate("Profile", "Your account has been deleted."));
    bool signedOut = true;
    try {
        auto task = repo->signOutHere();
        co_await task;
    } catch (const BackendException &) {
        // Only noted, not returned on: the local user still has to be cleared below.
        signedOut = false;
    }
    // However the server took the sign-out, nobody stays signed in here with
    // an account that no longer exists.
    if (!signedOut || repo->sessionUserId())
        qDebug().noquote() << QStringLiteral("[Profile] the session could not be ended after the account was deleted");
    AuthNotifier &notifier = c->notifier(authNotifierProvider);
    // The sign-out may already have emptied the notifier; the user is cleared only if one is still
    // held.
    if (notifier.user())
        notifier.clearUser();
}

void ProfileViewModel::selectTheme(const QString &option) {
    ProviderContainer *c = container();
    const std::optional<ThemeMode> mode = profile::themeModeForOption(option);
    // An unknown option is dropped without a message. m_themeOption is left alone here and changes
    // when themeModeProvider reports the new mode.
    if (!c || !mode)
        return;
    fireAndForget(c->notifier(themeModeProvider).setMode(*mode));
}

void ProfileViewModel::selectLanguage(const QString &option) {
    ProviderContainer *c = container();
    const std::optional<LocaleChoice> locale = profile::localeForOption(option);
    // Tests the outer optional only. For "system" it is filled while the locale inside is empty,
    // and that empty locale is what setLocale receives.
    if (!c || !locale)
        return;
    fireAndForget(c->notifier(localeProvider).setLocale(*locale));
}

void ProfileViewModel::checkForUpdates() { fireAndForget(DesktopBootstrap::checkForUpdatesNow()); }

void ProfileViewModel::avatarUploaded() {
    // The new address arrives through the followed user, which sets m_avatarUrl and emits
    // userChanged.
    if (ProviderContainer *c = container())
        fireAndForget(c->notifier(authNotifierProvider).reload());
}

// ---------------------------------------------------------------------------
// Change password.

void ChangePasswordViewModel::setFields(const QString &password, const QString &confirm) {
    // Both fields are set before the one signal, so no listener sees a new password beside an old
    // confirmation.
    m_newPassword = password;
    m_confirmPassword = confirm;
    emit fieldsChanged();
}

void ChangePasswordViewModel::toggleNewPasswordHidden() {
    m_newPasswordHidden = !m_newPasswordHidden;
    emit hiddenChanged();
}

void ChangePasswordViewModel::toggleConfirmPasswordHidden() {
    m_confirmPasswordHidden = !m_confirmPasswordHidden;
    emit hiddenChanged();
}

void ChangePasswordViewModel::setSaving(bool on) {
    if (on == m_saving)
        return;
    m_saving = on;
    emit savingChanged();
}

void ChangePasswordViewModel::setErrorMessage(const QString &text) {
    if (text == m_errorMessage)
        return;
    m_errorMessage = text;
    emit errorMessageChanged();
}

QCoro::Task<void> ChangePasswordViewModel::submit() {
    // Both checks run each time, so both fields can show an error at once: "abc" with an empty
    // confirmation gives "Minimum 8 characters" and "Required". A valid field gets an empty text,
    // which removes its earlier error.
    m_newPasswordError = profile::validateNewPassword(m_newPassword);
    m_confirmPasswordError = profile::validateConfirmPassword(m_confirmPassword, m_newPassword);
    emit fieldErrorsChanged();
    ProviderContainer *c = container();
    // Comes after fieldErrorsChanged, so the errors are shown even when nothing is sent. m_saving
    // keeps a second submit from sending the password again.
    if (!m_newPasswordError.isEmpty() || !m_confirmPasswordError.isEmpty() || !c || m_saving)
        co_return;
    QPointer<ChangePasswordViewModel> self(this);
    setSaving(true);
    // Removes the message of an earlier attempt before the new one starts.
    setErrorMessage({});
    bool failed = false;
    try {
        auto task = c->read(profileRepositoryProvider)->changePassword(m_newPassword);
        co_await task;
    } catch (const BackendException &) {
        // The error's own text is not shown (nor logged: it may quote the request).
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        setErrorMessage(QCoreApplication::translate("Profile", "Failed to update password. Please try again."));
    else
        emit changed(QCoreApplication::translate("Profile", "Password updated successfully."));
    // Reached after success and failure alike, so the sheet can be submitted again.
    setSaving(false);
}

} // namespace kestrin

#include "moc_profile_view_model.cpp"
