#pragma once

// Staff management (/admin/staff): the screen (which school), the invite
// codes tab with its generate form, the current staff tab, and the staff
// edit sheet.

#include "staff_management.h"
#include "viewmodel/choice_list_model.h"
#include "viewmodel/view_model.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

namespace kestrin {

// A role chip: the stored value, its label and colour.
struct RoleChoice {
    QString value;
    QString label;
    QColor colour;
    bool operator==(const RoleChoice &) const = default;
};
// The chips of the four roles a membership can be given, in their order.
QList<RoleChoice> roleChoices();

// The screen: the school of the signed-in user's first role.
class StaffInviteViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY userChanged)
    Q_PROPERTY(QString error READ error NOTIFY userChanged)
    Q_PROPERTY(bool hasSchool READ hasSchool NOTIFY userChanged)
    Q_PROPERTY(QString schoolId READ schoolId NOTIFY userChanged)

public:
    using ViewModel::ViewModel;
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool hasSchool() const { return !m_schoolId.isEmpty(); }
    QString schoolId() const { return m_schoolId; }

signals:
    void userChanged();

protected:
    void attached() override;

private:
    bool m_loading = true;
    QString m_error;
    QString m_schoolId;
};

// The invite codes tab: the open codes and the generate form.
class InviteCodesViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString schoolId MEMBER m_schoolId NOTIFY schoolIdChanged)
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(QAbstractItemModel *codes READ codes CONSTANT)
    Q_PROPERTY(QAbstractItemModel *roles READ roles CONSTANT)
    Q_PROPERTY(QString role READ role NOTIFY formChanged)
    Q_PROPERTY(QString classId READ classId NOTIFY formChanged)
    Q_PROPERTY(bool showsClass READ showsClass NOTIFY formChanged)
    Q_PROPERTY(kestrin::ChoiceListModel *classChoices READ classChoices CONSTANT)
    Q_PROPERTY(bool classesLoading READ classesLoading NOTIFY classesChanged)
    Q_PROPERTY(bool classesFailed READ classesFailed NOTIFY classesChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit InviteCodesViewModel(QObject *parent = nullptr);
    AsyncState *state() { return &m_state; }
    QAbstractItemModel *codes() { return &m_codes; }
    QAbstractItemModel *roles() { return &m_roles; }
    QString role() const { return m_role; }
    QString classId() const { return m_classId.value_or(QString()); }
    bool showsClass() const { return staff::isClassRole(m_role); }
    ChoiceListModel *classChoices() { return &m_classChoices; }
    bool classesLoading() const { return m_classesLoading; }
    bool classesFailed() const { return m_classesFailed; }
    QString email() const { return m_email; }
    void setEmail(const QString &text);
    bool busy() const { return m_busy; }
    void setSchoolId(const QString &id) { m_schoolId = id; }

    // A chip: its role becomes the chosen one; a role without a class clears the class.
    Q_INVOKABLE void chooseRole(const QString &role);
    // "" for no class.
    Q_INVOKABLE void chooseClass(const QString &classId);
    Q_INVOKABLE void generate() { fireAndForget(generateNow()); }
    // After the code dialog closed: the e-mail and the class start empty again.
    Q_INVOKABLE void dialogClosed();
    // After the revoke dialog answered yes.
    Q_INVOKABLE void revoke(const QString &code) { fireAndForget(revokeNow(code)); }
    Q_INVOKABLE QString validityLine(const QString &role) const { return staff::validityLine(role); }

    // Generates a code for the form's choices; when an address was given,
    // e-mails it. The dialog is told whether the e-mail went out; a failed
    // e-mail shows its error (the code stays valid).
    QCoro::Task<void> generateNow();
    QCoro::Task<void> revokeNow(QString code);

signals:
    void schoolIdChanged();
    void formChanged();
    void classesChanged();
    void emailChanged();
    void busyChanged();
    // A code was generated: the dialog shows it.
    void codeGenerated(const QString &code, const QString &role, bool emailSent);

protected:
    void attached() override;
    // The role choices are made anew in the new language.
    void retranslate() override;

private:
    void setBusy(bool on);
    void showCodes(const QList<nlohmann::ordered_json> &rows);
    QString m_schoolId;
    AsyncState m_state;
    RecordListModel<staff::InviteCodeRow> m_codes{{{"codeId", &staff::InviteCodeRow::id},
                                                   {"code", &staff::InviteCodeRow::code},
                                                   {"detail", &staff::InviteCodeRow::detail},
                                                   {"expiry", &staff::InviteCodeRow::expiry},
                                                   {"urgent", &staff::InviteCodeRow::urgent}},
                                                  &staff::InviteCodeRow::id};
    RecordListModel<RoleChoice> m_roles{{{"value", &RoleChoice::value},
                                         {"label", &RoleChoice::label},
                                         {"colour", &RoleChoice::colour}},
                                        &RoleChoice::value};
    QString m_role = QStringLiteral("teacher");
    std::optional<QString> m_classId;
    ChoiceListModel m_classChoices;
    bool m_classesLoading = true;
    bool m_classesFailed = false;
    QString m_email;
    bool m_busy = false;
};

// The current staff tab.
class CurrentStaffViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString schoolId MEMBER m_schoolId NOTIFY schoolIdChanged)
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(QAbstractItemModel *staff READ staff CONSTANT)

public:
    explicit CurrentStaffViewModel(QObject *parent = nullptr);
    AsyncState *state() { return &m_state; }
    QAbstractItemModel *staff() { return &m_staff; }
    void setSchoolId(const QString &id) { m_schoolId = id; }

signals:
    void schoolIdChanged();

protected:
    void attached() override;

private:
    void showRows();
    QString m_schoolId;
    AsyncState m_state;
    QList<nlohmann::ordered_json> m_rows;
    QHash<QString, QString> m_classNames;
    RecordListModel<staff::StaffRow> m_staff{{{"roleId", &staff::StaffRow::id},
                                              {"role", &staff::StaffRow::role},
                                              {"classId", &staff::StaffRow::classId},
                                              {"roleLabel", &staff::StaffRow::roleLabel},
                                              {"roleColour", &staff::StaffRow::roleColour},
                                              {"className", &staff::StaffRow::className},
                                              {"active", &staff::StaffRow::active},
                                              {"name", &staff::StaffRow::name},
                                              {"initials", &staff::StaffRow::initials},
                                              {"avatarUrl", &staff::StaffRow::avatarUrl},
                                              {"userId", &staff::StaffRow::userId},
                                              {"editable", &staff::StaffRow::editable}},
                                             &staff::StaffRow::id};
};

// The staff edit sheet: one membership's role, class and access.
class StaffEditViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    // Set by the sheet from the listed row before it completes.
    Q_PROPERTY(QString schoolId MEMBER m_schoolId NOTIFY rowChanged)
    Q_PROPERTY(QString roleId MEMBER m_roleId NOTIFY rowChanged)
    Q_PROPERTY(QString memberUserId MEMBER m_memberUserId NOTIFY rowChanged)
    Q_PROPERTY(QString initialRole MEMBER m_initialRole NOTIFY rowChanged)
    Q_PROPERTY(QString initialClassId MEMBER m_initialClassId NOTIFY rowChanged)
    Q_PROPERTY(bool active MEMBER m_active NOTIFY rowChanged)
    Q_PROPERTY(QAbstractItemModel *roles READ roles CONSTANT)
    Q_PROPERTY(QString role READ role NOTIFY formChanged)
    Q_PROPERTY(QString classId READ classId NOTIFY formChanged)
    Q_PROPERTY(bool showsClass READ showsClass NOTIFY formChanged)
    Q_PROPERTY(kestrin::ChoiceListModel *classChoices READ classChoices CONSTANT)
    Q_PROPERTY(bool classesLoading READ classesLoading NOTIFY classesChanged)
    Q_PROPERTY(bool classesFailed READ classesFailed NOTIFY classesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit StaffEditViewModel(QObject *parent = nullptr);
    QAbstractItemModel *roles() { return &m_roles; }
    QString role() const { return m_role; }
    QString classId() const { return m_classId.value_or(QString()); }
    bool showsClass() const { return staff::isClassRole(m_role); }
    ChoiceListModel *classChoices() { return &m_classChoices; }
    bool classesLoading() const { return m_classesLoading; }
    bool classesFailed() const { return m_classesFailed; }
    bool busy() const { return m_busy; }
    // For C++ callers: the row the sheet was opened for.
    void setRow(const QString &schoolId, const QString &roleId, const QString &role, const QString &classId,
                bool active, const QString &memberUserId = {});

    Q_INVOKABLE void chooseRole(const QString &role);
    Q_INVOKABLE void chooseClass(const QString &classId);
    Q_INVOKABLE void save() { fireAndForget(saveNow()); }
    Q_INVOKABLE void toggleAccess() { fireAndForget(toggleAccessNow()); }

    QCoro::Task<void> saveNow();
    QCoro::Task<void> toggleAccessNow();

signals:
    void rowChanged();
    void formChanged();
    void classesChanged();
    void busyChanged();
    // The change was saved: the list reloads and the sheet closes.
    void done();

protected:
    void attached() override;
    // The role choices are made anew in the new language.
    void retranslate() override;

private:
    // What a change the backend applied to no membership says.
    static QString notChangedText();
    void setBusy(bool on);
    QString m_schoolId;
    QString m_roleId;
    QString m_memberUserId;
    QString m_initialRole;
    QString m_initialClassId;
    bool m_active = true;
    RecordListModel<RoleChoice> m_roles{{{"value", &RoleChoice::value},
                                         {"label", &RoleChoice::label},
                                         {"colour", &RoleChoice::colour}},
                                        &RoleChoice::value};
    QString m_role;
    std::optional<QString> m_classId;
    ChoiceListModel m_classChoices;
    bool m_classesLoading = true;
    bool m_classesFailed = false;
    bool m_busy = false;
};

} // namespace kestrin
