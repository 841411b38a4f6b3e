#pragma once

// One family's page: the header, its codes, notes and balance, its children
// and parents, a medical summary and its invoices. Changes of the family,
// its children and parents are for those who may manage families; any staff
// member sees and copies the codes, and the backend renews them only for the
// school's administrators (a refusal shows as the page's error).

#include "family_views.h"

#include "viewmodel/async_state.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QQmlEngine>

namespace kestrin {

struct FamilyChildRow {
    QString id;
    QString fullName;
    QString initials;
    QString photoUrl;
    QString classText;
    QString ageText;
    bool operator==(const FamilyChildRow &) const = default;
};

struct FamilyParentRow {
    QString id;
    QString fullName;
    QString initial;
    QString relationship;
    QString email;
    QString phone;
    bool primary = false;
    bool billing = false;
    bool emergency = false;
    bool appLinked = false;
    bool operator==(const FamilyParentRow &) const = default;
};

struct BillingRow {
    QString id;
    QString text;
    QString amountText;
    QColor colour;
    bool operator==(const BillingRow &) const = default;
};

struct MedicalRow {
    QString id;
    QString text;
    QString severityLabel; // empty for a condition
    bool severe = false;
    bool operator==(const MedicalRow &) const = default;
};

// Unlinking a child: its family cleared, then every guardian link of the
// child removed, whichever account it names.
QCoro::Task<void> unlinkChildFromFamily(ProviderContainer &container, QString childId);

class FamilyDetailViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString familyId READ familyId WRITE setFamilyId NOTIFY familyChanged)
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY familyChanged)
    // Something the page shows (the family's record, its children, parents
    // or invoices) is the copy kept on this machine, not the backend's.
    Q_PROPERTY(bool fromCache READ fromCache NOTIFY fromCacheChanged)
    // No family at the backend has the id of the location (or it is no id at
    // all): a family only missing from the loaded list is not "not found".
    Q_PROPERTY(bool notFound READ notFound NOTIFY familyChanged)
    Q_PROPERTY(QString title READ title NOTIFY familyChanged)
    Q_PROPERTY(QString initial READ initial NOTIFY familyChanged)
    Q_PROPERTY(QString countsLine READ countsLine NOTIFY familyChanged)
    Q_PROPERTY(QString debtorCode READ debtorCode NOTIFY familyChanged)
    Q_PROPERTY(QString familyCode READ familyCode NOTIFY familyChanged)
    Q_PROPERTY(QString notes READ notes NOTIFY familyChanged)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY isAdminChanged)
    Q_PROPERTY(kestrin::AsyncState *childrenState READ childrenState CONSTANT)
    Q_PROPERTY(QAbstractItemModel *children READ children CONSTANT)
    Q_PROPERTY(int childCount READ childCount NOTIFY listsChanged)
    Q_PROPERTY(kestrin::AsyncState *parentsState READ parentsState CONSTANT)
    Q_PROPERTY(QAbstractItemModel *parents READ parents CONSTANT)
    Q_PROPERTY(int parentCount READ parentCount NOTIFY listsChanged)
    Q_PROPERTY(kestrin::AsyncState *billingState READ billingState CONSTANT)
    Q_PROPERTY(QAbstractItemModel *billing READ billing CONSTANT)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY listsChanged)
    Q_PROPERTY(QString moreText READ moreText NOTIFY listsChanged)
    Q_PROPERTY(QString paidText READ paidText NOTIFY listsChanged)
    Q_PROPERTY(bool showsOutstanding READ showsOutstanding NOTIFY listsChanged)
    Q_PROPERTY(QString outstandingText READ outstandingText NOTIFY listsChanged)
    Q_PROPERTY(QAbstractItemModel *medical READ medical CONSTANT)
    Q_PROPERTY(bool hasMedical READ hasMedical NOTIFY listsChanged)
    Q_PROPERTY(bool medicalAlert READ medicalAlert NOTIFY listsChanged)
    // The debtor code is being written (the dialog's Save is busy).
    Q_PROPERTY(bool savingDebtorCode READ savingDebtorCode NOTIFY savingDebtorCodeChanged)
    Q_PROPERTY(QColor alertColour READ alertColour CONSTANT)
    Q_PROPERTY(QColor cautionColour READ cautionColour CONSTANT)
    Q_PROPERTY(QColor accentColour READ accentColour CONSTANT)

public:
    using ViewModel::ViewModel;

    QString familyId() const { return m_familyId; }
    void setFamilyId(const QString &id);
    bool hasRecord() const { return m_family.has_value(); }
    bool fromCache() const { return m_fromCache; }
    bool notFound() const { return m_notFound; }
    QString title() const;
    QString initial() const { return familyInitial(m_family ? m_family->displayName : QString(), QStringLiteral("F")); }
    QString countsLine() const { return m_family ? familyCountsLine(m_family->childCount, m_family->parentCount) : QString(); }
    QString debtorCode() const { return m_family ? m_family->debtorCode.value_or(QString()) : QString(); }
    QString familyCode() const { return m_family ? m_family->inviteCode.value_or(QString()) : QString(); }
    QString notes() const { return m_family ? m_family->notes.value_or(QString()) : QString(); }
    bool isAdmin() const { return m_isAdmin; }
    AsyncState *childrenState() { return &m_childrenState; }
    QAbstractItemModel *children() { return &m_children; }
    int childCount() const { return int(m_children.rowCount()); }
    AsyncState *parentsState() { return &m_parentsState; }
    QAbstractItemModel *parents() { return &m_parents; }
    int parentCount() const { return int(m_parents.rowCount()); }
    AsyncState *billingState() { return &m_billingState; }
    QAbstractItemModel *billing() { return &m_billing; }
    int lineCount() const { return m_lineCount; }
    QString moreText() const { return m_split.moreOutstanding > 0 ? moreOutstandingText(m_split.moreOutstanding) : QString(); }
    QString paidText() const { return m_split.paid > 0 ? paidInvoicesText(m_split.paid) : QString(); }
    bool showsOutstanding() const { return m_outstanding && *m_outstanding > 0; }
    QString outstandingText() const { return m_outstanding ? randText(*m_outstanding) : QString(); }
    QAbstractItemModel *medical() { return &m_medical; }
    bool hasMedical() const { return m_medical.rowCount() > 0; }
    bool medicalAlert() const { return m_medicalAlert; }
    bool savingDebtorCode() const { return m_savingDebtorCode; }
    QColor alertColour() const { return QColor::fromRgba(0xFFE79A9A); }
    QColor cautionColour() const { return QColor::fromRgba(0xFFF5C430); }
    QColor accentColour() const { return QColor::fromRgba(0xFF9DC49C); }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE QString childLocation(const QString &childId) const;
    Q_INVOKABLE void copyDebtorCode();
    Q_INVOKABLE void copyFamilyCode();
    // Writes a new debtor code (blank: nothing happens); the list reloads and
    // the dialog closes. A change the rights refuse (no row changed) says so
    // and leaves the dialog open.
    Q_INVOKABLE void saveDebtorCode(const QString &text);
    Q_INVOKABLE void regenerateFamilyCode();
    Q_INVOKABLE void unlinkChild(const QString &childId);
    Q_INVOKABLE void removeParent(const QString &parentId);

signals:
    // A code was put on the clipboard: the short note that says so.
    void copied(const QString &text);
    void familyChanged();
    void fromCacheChanged();
    void isAdminChanged();
    void listsChanged();
    void debtorCodeSaved();
    void savingDebtorCodeChanged();

protected:
    void attached() override { bind(); }

private:
    void bind();
    // Asks the backend whether any family has the id (the loaded list has none).
    QCoro::Task<void> lookUpFamily();
    void updateOutstanding();
    void updateFromCache();

    QString m_familyId;
    bool m_bound = false;
    bool m_notFound = false;
    bool m_lookingUp = false;
    bool m_isAdmin = false;
    std::optional<billing::Family> m_family;
    bool m_recordFromCache = false;
    bool m_fromCache = false;
    QList<billing::FeeAssignmentWithDetails> m_lines;
    bool m_linesLoaded = false;
    std::optional<double> m_outstanding;
    BillingSplit m_split;
    int m_lineCount = 0;
    bool m_medicalAlert = false;
    BusyFlag m_savingDebtorCode{this, &FamilyDetailViewModel::savingDebtorCodeChanged};
    AsyncState m_childrenState;
    AsyncState m_parentsState;
    AsyncState m_billingState;
    RecordListModel<FamilyChildRow> m_children{{{"childId", &FamilyChildRow::id},
                                                {"fullName", &FamilyChildRow::fullName},
                                                {"initials", &FamilyChildRow::initials},
                                                {"photoUrl", &FamilyChildRow::photoUrl},
                                                {"classText", &FamilyChildRow::classText},
                                                {"ageText", &FamilyChildRow::ageText}},
                                               &FamilyChildRow::id};
    RecordListModel<FamilyParentRow> m_parents{{{"parentId", &FamilyParentRow::id},
                                                {"fullName", &FamilyParentRow::fullName},
                                                {"initial", &FamilyParentRow::initial},
                                                {"relationship", &FamilyParentRow::relationship},
                                                {"email", &FamilyParentRow::email},
                                                {"phone", &FamilyParentRow::phone},
                                                {"primary", &FamilyParentRow::primary},
                                                {"billingContact", &FamilyParentRow::billing},
                                                {"emergency", &FamilyParentRow::emergency},
                                                {"appLinked", &FamilyParentRow::appLinked}},
                                               &FamilyParentRow::id};
    RecordListModel<BillingRow> m_billing{{{"lineId", &BillingRow::id},
                                           {"text", &BillingRow::text},
                                           {"amountText", &BillingRow::amountText},
                                           {"colour", &BillingRow::colour}},
                                          &BillingRow::id};
    RecordListModel<MedicalRow> m_medical{{{"rowId", &MedicalRow::id},
                                           {"text", &MedicalRow::text},
                                           {"severityLabel", &MedicalRow::severityLabel},
                                           {"severe", &MedicalRow::severe}},
                                          &MedicalRow::id};
};

} // namespace kestrin
