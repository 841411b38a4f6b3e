/*
 * Declares the object that QML binds the class screen to. The header's properties derive from one
 * optional class and are announced together by classChanged(), while the count and its text follow
 * childrenChanged(). The rows live in a list model whose pointer stays the same. Setting classId
 * and attaching to a container, in either order, start the loading; the locations for navigation
 * are built from ids alone.
 */
#pragma once

// One class: its header (name, age group, counts, shortcuts) and its children
// in alphabetical order.

#include "class_views.h"

#include "viewmodel/async_state.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QQmlEngine>

namespace kestrin {

// One child in the class list, holding only what its row shows, not the whole child.
struct ClassChildRow {
    QString id;
    QString fullName;
    QString initials;
    QString photoUrl;
    // Fixed when the row is made, for the day given to classChildRows().
    QString ageText;
    bool allergyAlert = false;
    bool operator==(const ClassChildRow &) const = default;
};

// The day is a parameter, so the same children and day give the same ages whatever the clock says.
QList<ClassChildRow> classChildRows(const QList<Child> &children, const QDate &today);

class ClassDetailViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString classId READ classId WRITE setClassId NOTIFY classIdChanged)
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    // No class has the id of the location (or it is no id at all).
    Q_PROPERTY(bool notFound READ notFound NOTIFY notFoundChanged)
    Q_PROPERTY(QAbstractItemModel *children READ children CONSTANT)
    Q_PROPERTY(int childCount READ childCount NOTIFY childrenChanged)
    Q_PROPERTY(QString childrenText READ childrenText NOTIFY childrenChanged)
    Q_PROPERTY(bool hasClass READ hasClass NOTIFY classChanged)
    Q_PROPERTY(QString className READ className NOTIFY classChanged)
    Q_PROPERTY(QString badge READ badge NOTIFY classChanged)
    Q_PROPERTY(QColor colour READ colour NOTIFY classChanged)
    // The header's texts and icons, and the letter on its badge (both read
    // on the class colour whatever it is).
    Q_PROPERTY(QColor ink READ ink NOTIFY classChanged)
    Q_PROPERTY(QColor badgeInk READ badgeInk NOTIFY classChanged)
    Q_PROPERTY(QColor pillColour READ pillColour NOTIFY classChanged)
    Q_PROPERTY(QColor pillHoverColour READ pillHoverColour NOTIFY classChanged)
    Q_PROPERTY(qreal badgeOpacity READ badgeOpacity CONSTANT)
    Q_PROPERTY(QString ageGroup READ ageGroup NOTIFY classChanged)
    Q_PROPERTY(QString capacityText READ capacityText NOTIFY classChanged)

public:
    using ViewModel::ViewModel;

    QString classId() const { return m_classId; }
    void setClassId(const QString &id);
    AsyncState *state() { return &m_state; }
    bool notFound() const { return m_notFound; }
    QAbstractItemModel *children() { return &m_children; }
    int childCount() const { return m_childCount; }
    QString childrenText() const { return classChildrenText(m_childCount); }
    bool hasClass() const { return m_class.has_value(); }
    QString className() const;
    // Gets an empty name until the class is loaded, so classBadgeLetter() has to cope with one.
    QString badge() const { return classBadgeLetter(m_class ? m_class->name : QString()); }
    // The inks and pill colours below are computed from this colour, which is why they share its
    // signal.
    QColor colour() const { return classHeaderColour(m_class); }
    QColor ink() const { return classHeaderInk(colour()); }
    QColor badgeInk() const { return classBadgeInk(colour()); }
    // The flag tells the resting shade from the hovered one, which pillHoverColour() asks for with
    // true.
    QColor pillColour() const { return classHeaderPill(colour(), false); }
    QColor pillHoverColour() const { return classHeaderPill(colour(), true); }
    qreal badgeOpacity() const { return kClassBadgeOpacity; }
    QString ageGroup() const { return m_class ? m_class->ageGroup.value_or(QString()) : QString(); }
    // No class and a class without a capacity both pass none.
    QString capacityText() const { return classCapacityText(m_class ? m_class->capacity : std::nullopt); }

    Q_INVOKABLE QString childLocation(const QString &childId) const {
        return locationWithId(QStringLiteral("/child/"), childId);
    }
    // Uses m_classId and not the loaded class, so the shortcuts have their locations while the
    // header is still loading.
    Q_INVOKABLE QString dailyLogLocation() const { return locationWithId(QStringLiteral("/daily-log/"), m_classId); }
    Q_INVOKABLE QString weeklyPlanLocation() const {
        return locationWithId(QStringLiteral("/weekly-content/"), m_classId);
    }
    // Here the class goes into the query, not the path as in the locations above.
    Q_INVOKABLE QString addChildLocation() const {
        return locationWithId(QStringLiteral("/add-child?classId="), m_classId);
    }

signals:
    void classIdChanged();
    void childrenChanged();
    void classChanged();
    void notFoundChanged();

protected:
    // Starts the loading when the id was set first; otherwise setClassId() does so later.
    void attached() override { bind(); }

private:
    void bind();
    void setNotFound(bool on);

    QString m_classId;
    // Stays false after an id of the wrong shape, so the next id gets its chance.
    bool m_bound = false;
    bool m_notFound = false;
    std::optional<SchoolClass> m_class;
    // The last count announced, kept so that bind() can tell whether a new list changes it.
    int m_childCount = 0;
    AsyncState m_state;
    // The role names are the contract with the QML delegates, and the last argument names the
    // identifying field.
    RecordListModel<ClassChildRow> m_children{{{"childId", &ClassChildRow::id},
                                               {"fullName", &ClassChildRow::fullName},
                                               {"initials", &ClassChildRow::initials},
                                               {"photoUrl", &ClassChildRow::photoUrl},
                                               {"ageText", &ClassChildRow::ageText},
                                               {"allergyAlert", &ClassChildRow::allergyAlert}},
                                              &ClassChildRow::id};
};

} // namespace kestrin
