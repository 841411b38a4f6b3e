/*
 * Runs the actions behind the splash, login, waiting and sign-up screens as coroutines that call
 * the auth notifier and turn the outcome into properties. Both form submits keep one order:
 * validate into the field errors, raise busy, clear the banner, await the notifier, then write the
 * result back. A screen can be closed during an await, so the coroutines that touch their members
 * afterwards hold a QPointer to themselves and stop once it is null. The waiting screen instead
 * binds its properties to the notifier's state.
 */
#include "auth_view_models.h"

#include "auth_forms.h"
#include "auth_providers.h"
#include "core/backend/backend_errors.h"
#include "core/router/app_router.h"

#include <QCoroTimer>
#include <QTimer>

namespace kestrin {

// ---------------------------------------------------------------------------
// Splash.

void SplashViewModel::start() { fireAndForget(checkAuthAfterDelay()); }

QCoro::Task<void> SplashViewModel::checkAuthAfterDelay(int delayMs) {
    QPointer<SplashViewModel> self(this);
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delayMs);
    co_await timer;
    // The view model or its container may have gone during the delay, so both are tested before
    // the container is used.
    if (!self || !container())
        co_return;
    try {
        co_await container()->future(authNotifierProvider);
    } catch (const std::exception &) {
        // The value is not used; a failed load is the router's concern.
    }
    if (!self)
        co_return;
    // Reached after a failed load as well, so the splash settles whether or not a user could be
    // read.
    m_settled = true;
    emit settledChanged();
}

// ---------------------------------------------------------------------------
// Login.

void LoginViewModel::togglePasswordHidden() {
    m_passwordHidden = !m_passwordHidden;
    emit passwordHiddenChanged();
}

void LoginViewModel::setBusy(bool on) {
    if (m_busy == on)
        return;
    m_busy = on;
    emit busyChanged();
}

void LoginViewModel::setErrorMessage(const QString &text) {
    if (m_errorMessage == text)
        return;
    m_errorMessage = text;
    emit errorMessageChanged();
}

QCoro::Task<void> LoginViewModel::submit() {
    m_emailError = auth_forms::validateEmail(m_email);
    m_passwordError = auth_forms::validateLoginPassword(m_password);
    emit fieldErrorsChanged();
    // Both fields are checked before this test, so one press shows both messages.
    if (!m_emailError.isEmpty() || !m_passwordError.isEmpty())
        co_return;
    QPointer<LoginViewModel> self(this);
    setBusy(true);
    setErrorMessage({});
    ProviderContainer *c = container();
    if (!c) {
        setBusy(false);
        co_return;
    }
    bool unexpected = false;
    bool failed = false;
    try {
        AuthNotifier &notifier = c->notifier(authNotifierProvider);
        // The email loses surrounding spaces, but the password goes as typed because a space can
        // be part of it.
        co_await notifier.signInWithEmail(m_email.trimmed(), m_password);
        // A sign-in can fail without throwing, by leaving an error in the notifier's state, so the
        // state is read even after a normal return. A throw skips this line: then only unexpected
        // is set, and the general message is chosen instead of the one about the credentials.
        failed = c->read(authNotifierProvider).hasError();
    } catch (const std::exception &) {
        unexpected = true;
    }
    if (!self)
        co_return;
    if (failed)
        setErrorMessage(tr("Invalid email or password."));
    else if (unexpected)
        setErrorMessage(tr("Something went wrong. Please try again."));
    setBusy(false);
}

void LoginViewModel::openSignUp() {
    if (container())
        container()->read(routerProvider)->pushPage(QStringLiteral("Kestrin.Features.Auth"), QStringLiteral("SignUpScreen"));
}

QCoro::Task<void> LoginViewModel::requestPasswordReset() {
    const QString email = m_email.trimmed();
    // Only emptiness is tested here, not the format: "   " trims to nothing and asks for an
    // address, while "abc" is passed on to the notifier.
    if (email.isEmpty()) {
        setErrorMessage(tr("Enter your email address first."));
        co_return;
    }
    if (!container())
        co_return;
    QPointer<LoginViewModel> self(this);
    bool sent = false;
    try {
        AuthNotifier &notifier = container()->notifier(authNotifierProvider);
        co_await notifier.sendPasswordReset(email);
        // Reached only when the await returns without throwing, so the confirmation below never
        // follows a failed request.
        sent = true;
    } catch (const std::exception &) {
        // A failed request shows nothing.
    }
    if (self && sent)
        emit snackBar(tr("Password reset email sent."));
}

// ---------------------------------------------------------------------------
// Waiting.

void WaitingViewModel::attached() {
    // Two kinds of absence give null: a state without a value, and a value that holds no user. The
    // returned pointer points into the state passed in, so it must not be kept longer than that
    // state.
    const auto heldUser = [](const AsyncValue<MaybeUser> &state) -> const AppUser * {
        const MaybeUser *held = state.valueOrNull();
        return held && held->has_value() ? &**held : nullptr;
    };
    // Both bindings name userChanged, the notify signal that hasUser and email share. Without a
    // user the email falls back to an empty string.
    bindValue(authNotifierProvider, m_hasUser, &WaitingViewModel::userChanged,
              [heldUser](const AsyncValue<MaybeUser> &s) { return heldUser(s) != nullptr; });
    bindValue(authNotifierProvider, m_email, &WaitingViewModel::userChanged,
              [heldUser](const AsyncValue<MaybeUser> &s) {
                  const AppUser *user = heldUser(s);
                  return user ? user->authUser.email() : QString();
              });
}

QCoro::Task<void> WaitingViewModel::reload() {
    // An exception from the notifier passes through to whoever awaits this task, unlike in
    // signOutQuietly.
    if (container())
        co_await container()->notifier(authNotifierProvider).reload();
    co_return;
}

QCoro::Task<void> WaitingViewModel::signOutQuietly() {
    if (!container())
        co_return;
    try {
        co_await container()->notifier(authNotifierProvider).signOut();
    } catch (const std::exception &) {
        // The screen stays; a signed-out event still clears the user.
    }
    co_return;
}

// ---------------------------------------------------------------------------
// Sign-up.

void SignUpViewModel::setFields(const QString &code, const QString &firstName, const QString &surname,
                                const QString &email, const QString &password) {
    m_inviteCode = code;
    m_firstName = firstName;
    m_surname = surname;
    m_email = email;
    m_password = password;
    // Emitted once after all five members are set, so a listener never sees a half-filled form.
    emit fieldsChanged();
}

void SignUpViewModel::back() {
    if (container())
        container()->read(routerProvider)->pop();
}

QString SignUpViewModel::formatInviteCode(const QString &text) const { return auth_forms::formatInviteCode(text); }

void SignUpViewModel::togglePasswordHidden() {
    m_passwordHidden = !m_passwordHidden;
    emit passwordHiddenChanged();
}

void SignUpViewModel::setBusy(bool on) {
    if (m_busy == on)
        return;
    m_busy = on;
    emit busyChanged();
}

void SignUpViewModel::setErrorMessage(const QString &text) {
    if (m_errorMessage == text)
        return;
    m_errorMessage = text;
    emit errorMessageChanged();
}

QString SignUpViewModel::signUpFailureText(const std::exception_ptr &error, const QString &text) {
    // No answer or a server failure on the way: what the backend kept stays
    // kept, and the same sign-up sent again finishes it.
    try {
        // Rethrowing is how the stored error's type is recovered. The test is needed because
        // rethrowing a null exception_ptr is undefined; without an error the text alone decides.
        if (error)
            std::rethrow_exception(error);
    } catch (const BackendException &e) {
        // A backend error that is not transient leaves this handler and gets the text at the end.
        if (e.isTransient())
            return tr("The server could not be reached. Nothing was lost: press \"Create Account\" again.");
    } catch (const std::exception &) {
        // Any other failure is not a lost answer: its own text is shown below.
    }
    return auth_forms::failureText(text);
}

QCoro::Task<void> SignUpViewModel::submit() {
    // One sign-up at a time: a second Return (or click) while one runs is the same request.
    if (m_busy)
        co_return;
    m_inviteCodeError = auth_forms::validateInviteCode(m_inviteCode);
    m_firstNameError = auth_forms::validateRequired(m_firstName);
    m_surnameError = auth_forms::validateRequired(m_surname);
    m_emailError = auth_forms::validateEmail(m_email);
    m_passwordError = auth_forms::validateSignUpPassword(m_password);
    emit fieldErrorsChanged();
    // All five errors are already set and announced, so this loop only decides whether to go on.
    // It takes pointers to avoid copying the strings.
    for (const QString *e : {&m_inviteCodeError, &m_firstNameError, &m_surnameError, &m_emailError, &m_passwordError}) {
        if (!e->isEmpty())
            co_return;
    }
    QPointer<SignUpViewModel> self(this);
    // Nothing suspends between the busy test at the top and this line, so a second call made
    // during the await below finds busy set.
    setBusy(true);
    setErrorMessage({});
    ProviderContainer *c = container();
    if (!c) {
        setBusy(false);
        co_return;
    }
    // A null string means no failure, which is why isNull is tested later: an empty but non-null
    // text would still count as a failure and release the form.
    QString failure;
    bool signedIn = false;
    try {
        AuthNotifier &notifier = c->notifier(authNotifierProvider);
        co_await notifier.signUpWithInvite(m_email.trimmed(), m_firstName.trimmed(), m_inviteCode.trimmed(),
                                           m_surname.trimmed(), m_password);
        // Held by value, so the user pointer taken from it below stays valid while it is read.
        const AsyncValue<MaybeUser> state = c->read(authNotifierProvider);
        if (state.hasError())
            failure = signUpFailureText(state.error(), state.errorText());
        else if (const MaybeUser *user = state.valueOrNull())
            signedIn = user->has_value();
    } catch (const std::exception &e) {
        failure = auth_forms::failureText(QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    if (!failure.isNull())
        setErrorMessage(failure);
    // Signed in, the person is taken away from the form (Home, or the
    // waiting screen): it stays busy until it has gone.
    if (!failure.isNull() || !signedIn)
        setBusy(false);
}

} // namespace kestrin

#include "moc_auth_view_models.cpp"
