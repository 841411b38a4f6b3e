#pragma once

// The view models of the splash, login, waiting and sign-up screens. Each
// works on the container of its scope (see ViewModel), calls the auth
// notifier and exposes what its screen shows. None of them navigates: the
// router's redirect moves on once the auth state settles.

#include "theme/kestrin_theme.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

namespace kestrin {

class SplashViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int animationMs READ animationMs CONSTANT)
    Q_PROPERTY(int fadeMs READ fadeMs CONSTANT)
    Q_PROPERTY(qreal scaleFrom READ scaleFrom CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(bool settled READ isSettled NOTIFY settledChanged)

public:
    using ViewModel::ViewModel;
    int animationMs() const { return 900; }
    int fadeMs() const { return 450; }
    qreal scaleFrom() const { return 0.7; }
    // The splash keeps its sage green in both themes.
    QColor background() const { return KestrinTheme::instance()->splash()->background(); }
    static constexpr int kAuthCheckDelayMs = 1800;
    bool isSettled() const { return m_settled; }

    // Waits the splash delay, then for the settled auth state (and ignores it).
    Q_INVOKABLE void start();
    QCoro::Task<void> checkAuthAfterDelay(int delayMs = kAuthCheckDelayMs);

signals:
    void settledChanged();

private:
    bool m_settled = false;
};

class LoginViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email MEMBER m_email NOTIFY emailChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY passwordChanged)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY passwordHiddenChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString emailHint READ emailHint CONSTANT)

public:
    using ViewModel::ViewModel;
    bool passwordHidden() const { return m_passwordHidden; }
    bool busy() const { return m_busy; }
    QString errorMessage() const { return m_errorMessage; }
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    QString emailHint() const { return QStringLiteral("teacher@sunbird.school"); }
    void setEmail(const QString &v) { m_email = v; emit emailChanged(); }
    void setPassword(const QString &v) { m_password = v; emit passwordChanged(); }

    Q_INVOKABLE void togglePasswordHidden();
    Q_INVOKABLE void signIn() { fireAndForget(submit()); }
    Q_INVOKABLE void forgotPassword() { fireAndForget(requestPasswordReset()); }
    // Puts the sign-up screen over the login screen; the location stays.
    Q_INVOKABLE void openSignUp();
    // Validates; when valid signs in and sets the banner from the outcome.
    QCoro::Task<void> submit();
    QCoro::Task<void> requestPasswordReset();

signals:
    void emailChanged();
    void passwordChanged();
    void passwordHiddenChanged();
    void busyChanged();
    void errorMessageChanged();
    void fieldErrorsChanged();
    void snackBar(const QString &message);

private:
    void setBusy(bool on);
    void setErrorMessage(const QString &text);
    QString m_email;
    QString m_password;
    bool m_passwordHidden = true;
    bool m_busy = false;
    QString m_errorMessage;
    QString m_emailError;
    QString m_passwordError;
};

class WaitingViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY userChanged)
    Q_PROPERTY(QString email READ email NOTIFY userChanged)

public:
    using ViewModel::ViewModel;
    bool hasUser() const { return m_hasUser; }
    QString email() const { return m_email; }

    // Reads the user again; the router moves on when it now has a school role.
    Q_INVOKABLE void checkAgain() { fireAndForget(reload()); }
    Q_INVOKABLE void signOut() { fireAndForget(signOutQuietly()); }
    QCoro::Task<void> reload();
    // A failed sign-out shows nothing.
    QCoro::Task<void> signOutQuietly();

signals:
    void userChanged();

protected:
    void attached() override;

private:
    bool m_hasUser = false;
    QString m_email;
};

class SignUpViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString firstName MEMBER m_firstName NOTIFY fieldsChanged)
    Q_PROPERTY(QString surname MEMBER m_surname NOTIFY fieldsChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY fieldsChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY fieldsChanged)
    Q_PROPERTY(QString inviteCode MEMBER m_inviteCode NOTIFY fieldsChanged)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY passwordHiddenChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString inviteCodeError READ inviteCodeError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString firstNameError READ firstNameError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString surnameError READ surnameError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString emailHint READ emailHint CONSTANT)

public:
    using ViewModel::ViewModel;
    bool passwordHidden() const { return m_passwordHidden; }
    bool busy() const { return m_busy; }
    QString errorMessage() const { return m_errorMessage; }
    QString inviteCodeError() const { return m_inviteCodeError; }
    QString firstNameError() const { return m_firstNameError; }
    QString surnameError() const { return m_surnameError; }
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    QString emailHint() const { return QStringLiteral("teacher@sunbird.school"); }

    void setFields(const QString &code, const QString &firstName, const QString &surname, const QString &email,
                   const QString &password);
    // What the code field shows after an edit that produced `text`.
    Q_INVOKABLE QString formatInviteCode(const QString &text) const;
    Q_INVOKABLE void togglePasswordHidden();
    Q_INVOKABLE void createAccount() { fireAndForget(submit()); }
    // Back to the login screen.
    Q_INVOKABLE void back();
    QCoro::Task<void> submit();

signals:
    void fieldsChanged();
    void passwordHiddenChanged();
    void busyChanged();
    void errorMessageChanged();
    void fieldErrorsChanged();

private:
    // The text of a failed sign-up: the reason given, or for a failure on the
    // way a sentence in the user's words.
    static QString signUpFailureText(const std::exception_ptr &error, const QString &text);
    void setBusy(bool on);
    void setErrorMessage(const QString &text);
    QString m_firstName, m_surname, m_email, m_password, m_inviteCode;
    bool m_passwordHidden = true;
    bool m_busy = false;
    QString m_errorMessage;
    QString m_inviteCodeError, m_firstNameError, m_surnameError, m_emailError, m_passwordError;
};

} // namespace kestrin
