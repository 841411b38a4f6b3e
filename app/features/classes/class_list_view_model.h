/*
 * Gives QML one page state whose values change together under viewChanged, and the class cards as
 * an item model with its own load state and count signal. QML reads the properties and calls back
 * for locations and for shown(). The private fields are filled from the user and class providers
 * once the view model is attached, and until then the state is Loading with no cards.
 */
#pragma once

// The root of the classes branch: the overview of every class for the roles
// that see all classes, the own class for other staff, or a notice.

#include "class_views.h"

#include "viewmodel/async_state.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QQmlEngine>

namespace kestrin {

// One card with its text and colour already worked out, so that a delegate has nothing to format.
// An absent age group is an empty string here.
struct ClassCardRow {
    QString id;
    QString name;
    QString badge;
    QColor colour;
    QString ageGroup;
    QString childrenText;
    bool operator==(const ClassCardRow &) const = default;
};

// The cards of the overview, in the list's order.
QList<ClassCardRow> classCardRows(const QList<SchoolClass> &classes);

// The class id is filled only in OwnClass and the error only in Error; in the other views they are
// empty. The school's name is empty while loading and after an error.
class ClassListViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString ownClassId READ ownClassId NOTIFY viewChanged)
    Q_PROPERTY(QString userError READ userError NOTIFY viewChanged)
    Q_PROPERTY(QString schoolName READ schoolName NOTIFY viewChanged)
    Q_PROPERTY(bool showsSchool READ showsSchool NOTIFY viewChanged)
    Q_PROPERTY(kestrin::AsyncState *classesState READ classesState CONSTANT)
    Q_PROPERTY(QAbstractItemModel *classes READ classes CONSTANT)
    Q_PROPERTY(int classCount READ classCount NOTIFY classCountChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY classCountChanged)
    Q_PROPERTY(QColor logTodayColour READ logTodayColour CONSTANT)
    Q_PROPERTY(QColor weeklyPlanColour READ weeklyPlanColour CONSTANT)

public:
    // Loading and Error come from the state of the current user; the other three match
    // ClassListView one to one.
    enum class View { Loading, Error, Overview, OwnClass, NotAssigned };
    Q_ENUM(View)

    using ViewModel::ViewModel;

    View view() const { return m_view; }
    QString ownClassId() const { return m_ownClassId; }
    QString userError() const { return m_userError; }
    QString schoolName() const { return m_schoolName; }
    bool showsSchool() const { return m_showsSchool; }
    // The model and its load state are members, so their addresses stay the same for the view
    // model's life. That is what lets both properties be CONSTANT.
    AsyncState *classesState() { return &m_classesState; }
    QAbstractItemModel *classes() { return &m_classes; }
    int classCount() const { return m_classCount; }
    QString countText() const { return classCountText(m_classCount); }
    // fromRgba keeps the alpha byte, here 0xFF, so the colour is opaque.
    QColor logTodayColour() const { return QColor::fromRgba(kLogTodayColour); }
    QColor weeklyPlanColour() const { return QColor::fromRgba(kWeeklyPlanColour); }

    Q_INVOKABLE QString cardLocation(const QString &classId, const QString &currentLocation) const {
        return classCardLocation(classId, currentLocation);
    }
    Q_INVOKABLE bool cardShowsBack(const QString &currentLocation) const { return classCardShowsBack(currentLocation); }
    Q_INVOKABLE QString dailyLogLocation(const QString &classId) const {
        return locationWithId(QStringLiteral("/daily-log/"), classId);
    }
    Q_INVOKABLE QString weeklyPlanLocation(const QString &classId) const {
        return locationWithId(QStringLiteral("/weekly-content/"), classId);
    }

    // The page is shown again (its tab chosen again): the classes and the
    // school's name are read again, as others may have renamed them.
    Q_INVOKABLE void shown();

signals:
    void viewChanged();
    void classCountChanged();

protected:
    void attached() override;

private:
    // The only writer of the five view values. One signal covers them all, and none goes out when
    // nothing differs.
    void setView(View view, const QString &ownClassId, const QString &error, const QString &school, bool showsSchool);

    View m_view = View::Loading;
    QString m_ownClassId;
    QString m_userError;
    QString m_schoolName;
    // True when the user has a primary role, even if its school name is empty. shown() also uses
    // it to decide whether to read the account again.
    bool m_showsSchool = false;
    // Set by the first shown() that finds a container, and not reset after that.
    bool m_shownBefore = false;
    QString m_accountSchool; // the first role's school name, as the signed-in account holds it now
    bool m_classesBound = false;
    // The last count signalled. It starts at 0, so a first list that is empty emits nothing.
    int m_classCount = 0;
    AsyncState m_classesState;
    // The role names are what delegates ask for and need not match the fields: id goes out as
    // "classId". The last argument names the field that identifies a row.
    RecordListModel<ClassCardRow> m_classes{{{"classId", &ClassCardRow::id},
                                             {"name", &ClassCardRow::name},
                                             {"badge", &ClassCardRow::badge},
                                             {"colour", &ClassCardRow::colour},
                                             {"ageGroup", &ClassCardRow::ageGroup},
                                             {"childrenText", &ClassCardRow::childrenText}},
                                            &ClassCardRow::id};
};

} // namespace kestrin
