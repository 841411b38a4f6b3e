#pragma once

// Manage children (/admin/children): the school's active children with a
// name search and a class filter, each with age, class and allergy alert.

#include "data/models/child.h"
#include "data/models/school_class.h"
#include "viewmodel/view_model.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

namespace kestrin {

// The children shown: those whose lower-cased full name holds the search as
// typed (lower-cased; blanks count) and that are in the chosen class (any
// class without one), by first name in the app's language's order (letter
// case makes no difference).
QList<Child> filteredChildren(const QList<Child> &children, const QString &search,
                              const std::optional<QString> &classId);

// One row of the list.
struct ChildAdminRow {
    QString id;
    QString name;
    QString initials;
    QString photoUrl;
    QString detail;       // the age, then " · " and the class name when there is one
    bool allergy = false;
    bool operator==(const ChildAdminRow &) const = default;
};
ChildAdminRow childAdminRowOf(const Child &child, const QHash<QString, QString> &classNames, const QDate &today);

// A class filter chip ("" is "All Classes").
struct ClassFilterChip {
    QString classId;
    QString label;
    bool operator==(const ClassFilterChip &) const = default;
};

class ManageChildrenViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool userLoading READ userLoading NOTIFY schoolChanged)
    Q_PROPERTY(QString userError READ userError NOTIFY schoolChanged)
    Q_PROPERTY(bool hasSchool READ hasSchool NOTIFY schoolChanged)
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(QAbstractItemModel *children READ children CONSTANT)
    Q_PROPERTY(QAbstractItemModel *classChips READ classChips CONSTANT)
    Q_PROPERTY(bool showsChips READ showsChips NOTIFY listChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY listChanged)
    Q_PROPERTY(QString classFilter READ classFilter WRITE setClassFilter NOTIFY listChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY listChanged)
    Q_PROPERTY(bool filtered READ filtered NOTIFY listChanged)

public:
    explicit ManageChildrenViewModel(QObject *parent = nullptr);
    bool userLoading() const { return m_userLoading; }
    QString userError() const { return m_userError; }
    bool hasSchool() const { return !m_schoolId.isEmpty(); }
    AsyncState *state() { return &m_state; }
    QAbstractItemModel *children() { return &m_rows; }
    QAbstractItemModel *classChips() { return &m_chips; }
    bool showsChips() const { return m_chips.rowCount() > 1; }
    QString search() const { return m_search; }
    void setSearch(const QString &text);
    QString classFilter() const { return m_classFilter.value_or(QString()); }
    void setClassFilter(const QString &classId);
    QString countText() const;
    bool filtered() const { return !m_search.isEmpty() || m_classFilter.has_value(); }
    int shownCount() const { return m_rows.rowCount(); }

signals:
    void schoolChanged();
    void listChanged();

protected:
    void attached() override;
    void retranslate() override;

private:
    void showClasses();
    void bindChildren();
    void update();

    bool m_userLoading = true;
    QString m_userError;
    QString m_schoolId;
    AsyncState m_state;
    QList<Child> m_children;
    QList<SchoolClass> m_classes;
    bool m_classesSeen = false;
    QHash<QString, QString> m_classNames;
    QString m_search;
    std::optional<QString> m_classFilter;
    RecordListModel<ChildAdminRow> m_rows{{{"childId", &ChildAdminRow::id},
                                           {"name", &ChildAdminRow::name},
                                           {"initials", &ChildAdminRow::initials},
                                           {"photoUrl", &ChildAdminRow::photoUrl},
                                           {"detail", &ChildAdminRow::detail},
                                           {"allergy", &ChildAdminRow::allergy}},
                                          &ChildAdminRow::id};
    RecordListModel<ClassFilterChip> m_chips{{{"classId", &ClassFilterChip::classId},
                                              {"label", &ClassFilterChip::label}},
                                             &ClassFilterChip::classId};
};

} // namespace kestrin
