#pragma once

// The change sheets of a family's page, for those who may manage families:
// editing the family's name and notes, linking one of the school's children
// that has no family yet, and adding or editing a parent or guardian.

#include "family_views.h"

#include <nlohmann/json.hpp>
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QQmlEngine>

namespace kestrin {

// The stored relationships of a parent record, in the order the chips show.
struct RelationshipChoice {
    QString value;
    QString label;
    bool operator==(const RelationshipChoice &) const = default;
};
QList<RelationshipChoice> relationshipChoices();

// "Required" when the trimmed text is empty, else nothing.
QString requiredFieldError(const QString &text);

// A trimmed text, or nothing when it is empty after trimming.
std::optional<QString> trimmedOrNull(const QString &text);

// The update of an edited parent record: the full name, phone, relationship
// and emergency flag; the e-mail only while no app account is linked (an
// account's address is its own). The contact flags are never written here.
struct ParentForm {
    QString firstName;
    QString lastName;
    QString email;
    QString phone;
    QString relationship;
    bool emergency = false;
};
nlohmann::ordered_json parentUpdateValues(const ParentForm &form, bool appLinked);

// The edit-family sheet: the family's name (required) and notes.
class EditFamilyViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString familyId MEMBER m_familyId NOTIFY formChanged)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY formChanged)
    Q_PROPERTY(QString notes MEMBER m_notes NOTIFY formChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY errorChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    using ViewModel::ViewModel;
    QString nameError() const { return m_nameError; }
    bool saving() const { return m_saving.isOn(); }
    void setFields(const QString &familyId, const QString &name, const QString &notes);

    // Checks the name and writes the family (one write at a time); ends in
    // saved() or failed().
    Q_INVOKABLE void save();

signals:
    void formChanged();
    void errorChanged();
    void savingChanged();
    void saved();
    void failed(const QString &message);

protected:
    void retranslate() override;

private:
    void showError(const QString &text) override { emit failed(text); }
    // Whether the user may change families (the write is done then).
    QCoro::Task<bool> submit();
    QString m_familyId;
    QString m_name;
    QString m_notes;
    QString m_nameError;
    BusyFlag m_saving{this, &EditFamilyViewModel::savingChanged};
};

struct UnlinkedChildRow {
    QString id;
    QString fullName;
    QString initials;
    QString photoUrl;
    QString classText;
    bool operator==(const UnlinkedChildRow &) const = default;
};

// The children a query (lower-cased) finds anywhere in their full name,
// ignoring case; all of them for an empty query.
QList<Child> searchChildren(const QList<Child> &children, const QString &query);

// The link sheet: the school's active children without a family (Z to A by
// first name), a search over them, and linking one to the family.
class LinkChildViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString familyId MEMBER m_familyId NOTIFY familyChanged)
    Q_PROPERTY(bool hasSchool READ hasSchool NOTIFY loadedChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadedChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY loadedChanged)
    Q_PROPERTY(QAbstractItemModel *children READ children CONSTANT)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY shownChanged)
    Q_PROPERTY(bool linking READ linking NOTIFY linkingChanged)

public:
    using ViewModel::ViewModel;
    bool hasSchool() const { return m_hasSchool; }
    bool loaded() const { return m_loaded; }
    QString loadError() const { return m_loadError; }
    int totalCount() const { return int(m_all.size()); }
    QAbstractItemModel *children() { return &m_rows; }
    int shownCount() const { return int(m_rows.rowCount()); }
    QString query() const { return m_query; }
    void setQuery(const QString &text);
    bool linking() const { return m_linking; }

    // Reads the children without a family once per opening.
    Q_INVOKABLE void load();
    QCoro::Task<void> loadChildren();
    // Links a child to the family; ends in linked() or failed(). Taps while a
    // link runs are ignored.
    Q_INVOKABLE void link(const QString &childId);
    // The link itself: false when the user may not change families.
    QCoro::Task<bool> linkChild(QString childId);

signals:
    void familyChanged();
    void loadedChanged();
    void shownChanged();
    void linkingChanged();
    void linked();
    void failed(const QString &message);

private:
    void show();
    QString m_familyId;
    QString m_query;
    bool m_hasSchool = true;
    bool m_loaded = false;
    bool m_linking = false;
    QString m_loadError;
    QList<Child> m_all;
    RecordListModel<UnlinkedChildRow> m_rows{{{"childId", &UnlinkedChildRow::id},
                                              {"fullName", &UnlinkedChildRow::fullName},
                                              {"initials", &UnlinkedChildRow::initials},
                                              {"photoUrl", &UnlinkedChildRow::photoUrl},
                                              {"classText", &UnlinkedChildRow::classText}},
                                             &UnlinkedChildRow::id};
};

// The add-parent and edit-parent sheets: with a parent id the sheet edits
// that record of the family, without one it adds a new record.
class ParentFormViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString familyId MEMBER m_familyId NOTIFY formChanged)
    Q_PROPERTY(QString parentId READ parentId WRITE setParentId NOTIFY formChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY formChanged)
    Q_PROPERTY(bool appLinked READ appLinked NOTIFY formChanged)
    Q_PROPERTY(QString firstName MEMBER m_firstName NOTIFY formChanged)
    Q_PROPERTY(QString lastName MEMBER m_lastName NOTIFY formChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY formChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY formChanged)
    Q_PROPERTY(QString relationship MEMBER m_relationship NOTIFY formChanged)
    Q_PROPERTY(bool emergency MEMBER m_emergency NOTIFY formChanged)
    Q_PROPERTY(QAbstractItemModel *relationships READ relationships CONSTANT)
    Q_PROPERTY(QString firstNameError READ firstNameError NOTIFY errorChanged)
    Q_PROPERTY(QString lastNameError READ lastNameError NOTIFY errorChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    explicit ParentFormViewModel(QObject *parent = nullptr);
    QString parentId() const { return m_parentId; }
    // Starts editing that record of the family (its values fill the form).
    void setParentId(const QString &id);
    bool editing() const { return !m_parentId.isEmpty(); }
    bool appLinked() const { return m_appLinked; }
    QAbstractItemModel *relationships() { return &m_relationships; }
    QString firstNameError() const { return m_firstNameError; }
    QString lastNameError() const { return m_lastNameError; }
    bool saving() const { return m_saving.isOn(); }
    ParentForm form() const { return {m_firstName, m_lastName, m_email, m_phone, m_relationship, m_emergency}; }
    void setForm(const ParentForm &form);
    // Fills the form from a record (the edit sheet's start).
    void startFrom(const billing::ParentRecord &record);

    // Checks both names, then adds or updates the record (one write at a
    // time); ends in saved() or failed(); without a school role an addition
    // stops silently.
    Q_INVOKABLE void save();

signals:
    void formChanged();
    void errorChanged();
    void savingChanged();
    void saved();
    void failed(const QString &message);

protected:
    void attached() override;
    void retranslate() override;

private:
    void showError(const QString &text) override { emit failed(text); }
    // Whether the record was written (not: no right, or no school).
    QCoro::Task<bool> submit();
    bool validate();
    QString m_familyId;
    QString m_parentId;
    bool m_appLinked = false;
    bool m_started = false;
    QString m_firstName;
    QString m_lastName;
    QString m_email;
    QString m_phone;
    QString m_relationship = QStringLiteral("mother");
    bool m_emergency = false;
    QString m_firstNameError;
    QString m_lastNameError;
    BusyFlag m_saving{this, &ParentFormViewModel::savingChanged};
    RecordListModel<RelationshipChoice> m_relationships{
        {{"value", &RelationshipChoice::value}, {"label", &RelationshipChoice::label}}, &RelationshipChoice::value};
};

} // namespace kestrin
