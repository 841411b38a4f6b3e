#pragma once

// The profile screen's view model (the user's own account: photo, name, date
// of birth, role and school, appearance and language, sign-out and account
// deletion) and the change-password sheet's.

#include "data/models/kestrin_role.h"
#include "viewmodel/view_model.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

namespace kestrin {

class ProfileViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY userChanged)
    Q_PROPERTY(QString userId READ userId NOTIFY userChanged)
    Q_PROPERTY(QString fullName READ fullName NOTIFY userChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY userChanged)
    Q_PROPERTY(QString email READ email NOTIFY userChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY userChanged)
    Q_PROPERTY(bool hasRole READ hasRole NOTIFY userChanged)
    Q_PROPERTY(QString roleText READ roleText NOTIFY userChanged)
    Q_PROPERTY(QString schoolName READ schoolName NOTIFY userChanged)
    Q_PROPERTY(bool editingName READ editingName NOTIFY nameEditorChanged)
    Q_PROPERTY(bool savingName READ savingName NOTIFY nameEditorChanged)
    Q_PROPERTY(QString nameDraft MEMBER m_nameDraft NOTIFY nameDraftChanged)
    Q_PROPERTY(bool loadingBirthday READ loadingBirthday NOTIFY birthdayChanged)
    Q_PROPERTY(bool birthdaySet READ birthdaySet NOTIFY birthdayChanged)
    Q_PROPERTY(QString birthdayText READ birthdayText NOTIFY birthdayChanged)
    Q_PROPERTY(QDate pickerStart READ pickerStart NOTIFY birthdayChanged)
    Q_PROPERTY(QDate pickerFirst READ pickerFirst CONSTANT)
    Q_PROPERTY(QDate pickerLast READ pickerLast NOTIFY birthdayChanged)
    Q_PROPERTY(QString themeOption READ themeOption NOTIFY appearanceChanged)
    Q_PROPERTY(QString languageOption READ languageOption NOTIFY appearanceChanged)
    // Whether flags can be drawn (an emoji font is installed); else the
    // language options show their codes.
    Q_PROPERTY(bool showsFlags READ showsFlags CONSTANT)

public:
    explicit ProfileViewModel(QObject *parent = nullptr);

    bool hasUser() const { return m_hasUser; }
    QString userId() const { return m_userId; }
    QString fullName() const { return m_fullName; }
    QString initials() const;
    QString email() const { return m_email; }
    QString avatarUrl() const { return m_avatarUrl; }
    bool hasRole() const { return m_role.has_value(); }
    QString roleText() const;
    QString schoolName() const { return m_schoolName; }
    bool editingName() const { return m_editingName; }
    bool savingName() const { return m_savingName; }
    QString nameDraft() const { return m_nameDraft; }
    void setNameDraft(const QString &text);
    bool loadingBirthday() const { return m_loadingBirthday; }
    bool birthdaySet() const { return m_birthday.has_value(); }
    std::optional<QDate> birthday() const { return m_birthday; }
    QString birthdayText() const;
    QDate pickerStart() const;
    QDate pickerFirst() const;
    QDate pickerLast() const;
    QString themeOption() const { return m_themeOption; }
    QString languageOption() const { return m_languageOption; }
    static bool showsFlags();

    // The name editor: opened with the full name; cancel writes nothing.
    // The page is shown again: the account is read again (a name, a role or
    // the school's name changed elsewhere since).
    Q_INVOKABLE void readAgain();
    Q_INVOKABLE void startEditingName();
    Q_INVOKABLE void cancelEditingName();
    Q_INVOKABLE void saveName() { fireAndForget(submitName()); }
    // A day picked in the birthday picker.
    Q_INVOKABLE void saveBirthday(const QDate &day) { fireAndForget(submitBirthday(day)); }
    // After the confirmation dialogs answered yes.
    Q_INVOKABLE void signOut() { fireAndForget(signOutNow()); }
    Q_INVOKABLE void deleteAccount() { fireAndForget(deleteAccountNow()); }
    Q_INVOKABLE void selectTheme(const QString &option);
    Q_INVOKABLE void selectLanguage(const QString &option);
    // A foreground update check; its outcome is not shown here.
    Q_INVOKABLE void checkForUpdates();
    // The avatar stored a new photo: read the user again for its address.
    Q_INVOKABLE void avatarUploaded();

    QCoro::Task<void> loadBirthday();
    // A blank name writes nothing and says nothing; the editor stays open.
    QCoro::Task<void> submitName();
    QCoro::Task<void> submitBirthday(QDate day);
    // A failed sign-out shows nothing.
    QCoro::Task<void> signOutNow();
    // A refused deletion keeps the user signed in and says why. A deletion
    // that succeeded is reported and ends the session here, whatever the
    // server answers to the sign-out.
    QCoro::Task<void> deleteAccountNow();

signals:
    void userChanged();
    void nameEditorChanged();
    void nameDraftChanged();
    void birthdayChanged();
    void appearanceChanged();

protected:
    void attached() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setSavingName(bool on);
    void setEditingName(bool on);

    bool m_hasUser = false;
    QString m_userId;
    QString m_fullName;
    QString m_email;
    QString m_avatarUrl;
    std::optional<KestrinRole> m_role;
    QString m_schoolId;
    QString m_schoolName;
    bool m_editingName = false;
    bool m_savingName = false;
    QString m_nameDraft;
    bool m_loadingBirthday = true;
    std::optional<QDate> m_birthday;
    QString m_themeOption;
    QString m_languageOption;
};

class ChangePasswordViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString newPassword MEMBER m_newPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmPassword MEMBER m_confirmPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString newPasswordError READ newPasswordError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString confirmPasswordError READ confirmPasswordError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(bool newPasswordHidden READ newPasswordHidden NOTIFY hiddenChanged)
    Q_PROPERTY(bool confirmPasswordHidden READ confirmPasswordHidden NOTIFY hiddenChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    using ViewModel::ViewModel;
    QString newPasswordError() const { return m_newPasswordError; }
    QString confirmPasswordError() const { return m_confirmPasswordError; }
    bool newPasswordHidden() const { return m_newPasswordHidden; }
    bool confirmPasswordHidden() const { return m_confirmPasswordHidden; }
    bool saving() const { return m_saving; }
    QString errorMessage() const { return m_errorMessage; }
    void setFields(const QString &password, const QString &confirm);

    Q_INVOKABLE void toggleNewPasswordHidden();
    Q_INVOKABLE void toggleConfirmPasswordHidden();
    Q_INVOKABLE void save() { fireAndForget(submit()); }
    // Validates; when valid sends the new password and then either emits
    // changed() or shows the fixed failure message.
    QCoro::Task<void> submit();

signals:
    void fieldsChanged();
    void fieldErrorsChanged();
    void hiddenChanged();
    void savingChanged();
    void errorMessageChanged();
    // The password was changed: the sheet closes and says so.
    void changed(const QString &message);

private:
    void setSaving(bool on);
    void setErrorMessage(const QString &text);
    QString m_newPassword;
    QString m_confirmPassword;
    QString m_newPasswordError;
    QString m_confirmPasswordError;
    bool m_newPasswordHidden = true;
    bool m_confirmPasswordHidden = true;
    bool m_saving = false;
    QString m_errorMessage;
};

} // namespace kestrin
