#pragma once

// Manage classes (/admin/classes): the school's active classes, their
// removal (the class is deactivated), and the class form sheet that creates
// or edits a class together with the sections of its daily log.

#include "data/models/school_class.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin {

// A stored class colour "#RRGGBB" as drawn; the app's green without one or
// when it does not read as a number.
QColor classTileColour(const std::optional<QString> &stored);

// One row of the class list.
struct ClassTileRow {
    QString id;
    QString name;
    QString initial;        // first character, upper-cased
    QColor colour;
    QString childrenText;   // "%n children"
    QString ageGroup;       // empty: no chip
    QString capacityText;   // "Cap: %1"; empty without a capacity
    int childCount = 0;
    bool operator==(const ClassTileRow &) const = default;
};
ClassTileRow classTileRowOf(const SchoolClass &schoolClass);

// The removal dialog's body for a class with that many children.
QString deleteClassText(int childCount);

// The ten colours offered for a class, in order; the first is a new class's.
const QStringList &classPalette();

// The capacity typed: a decimal integer, none when blank or not a number.
std::optional<qint64> capacityOf(const QString &text);

// One daily-log section switch of the form.
struct ClassSectionToggle {
    QString key;          // "trackMood", …
    QString iconName;
    QString title;
    QString subtitle;
    bool on = false;
    bool operator==(const ClassSectionToggle &) const = default;
};
QList<ClassSectionToggle> classSectionToggles(const ClassLogConfig &config);
ClassLogConfig withSection(const ClassLogConfig &config, const QString &key, bool on);

class ManageClassesViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(bool userLoading READ userLoading NOTIFY schoolChanged)
    Q_PROPERTY(QString userError READ userError NOTIFY schoolChanged)
    Q_PROPERTY(bool hasSchool READ hasSchool NOTIFY schoolChanged)
    Q_PROPERTY(QString schoolId READ schoolId NOTIFY schoolChanged)
    Q_PROPERTY(QAbstractItemModel *classes READ classes CONSTANT)

public:
    explicit ManageClassesViewModel(QObject *parent = nullptr);
    AsyncState *state() { return &m_state; }
    bool userLoading() const { return m_userLoading; }
    QString userError() const { return m_userError; }
    bool hasSchool() const { return !m_schoolId.isEmpty(); }
    QString schoolId() const { return m_schoolId; }
    QAbstractItemModel *classes() { return &m_classes; }

    Q_INVOKABLE QString deleteTitle(const QString &name) const;
    Q_INVOKABLE QString deleteText(int childCount) const { return deleteClassText(childCount); }
    // After the removal dialog answered yes: one update that deactivates the class.
    Q_INVOKABLE void deactivate(const QString &classId) { fireAndForget(deactivateNow(classId)); }
    QCoro::Task<void> deactivateNow(QString classId);

signals:
    void schoolChanged();

protected:
    void attached() override;

private:
    AsyncState m_state;
    bool m_userLoading = true;
    QString m_userError;
    QString m_schoolId;
    RecordListModel<ClassTileRow> m_classes{{{"classId", &ClassTileRow::id},
                                             {"name", &ClassTileRow::name},
                                             {"initial", &ClassTileRow::initial},
                                             {"colour", &ClassTileRow::colour},
                                             {"childrenText", &ClassTileRow::childrenText},
                                             {"ageGroup", &ClassTileRow::ageGroup},
                                             {"capacityText", &ClassTileRow::capacityText},
                                             {"childCount", &ClassTileRow::childCount}},
                                            &ClassTileRow::id};
};

// The class form sheet. Once a class is created the form goes on as an edit
// of that class, so a failure in a later step and a second save never create
// a second class.
class ClassFormViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString schoolId MEMBER m_schoolId NOTIFY formChanged)
    // Empty to create a class; set by the sheet before it completes.
    Q_PROPERTY(QString classId READ classId WRITE setClassId NOTIFY formChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY formChanged)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY formChanged)
    Q_PROPERTY(QString ageGroup MEMBER m_ageGroup NOTIFY formChanged)
    Q_PROPERTY(QString capacity MEMBER m_capacity NOTIFY formChanged)
    Q_PROPERTY(QString colour MEMBER m_colour NOTIFY formChanged)
    Q_PROPERTY(QStringList palette READ palette CONSTANT)
    Q_PROPERTY(QString nameError READ nameError NOTIFY nameErrorChanged)
    Q_PROPERTY(bool configLoaded READ configLoaded NOTIFY configChanged)
    Q_PROPERTY(QAbstractItemModel *sections READ sections CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    explicit ClassFormViewModel(QObject *parent = nullptr);
    QString classId() const { return m_classId; }
    void setClassId(const QString &id);
    bool editing() const { return !m_classId.isEmpty(); }
    QStringList palette() const { return classPalette(); }
    QString nameError() const { return m_nameError; }
    bool configLoaded() const { return m_config.has_value(); }
    std::optional<ClassLogConfig> config() const { return m_config; }
    QAbstractItemModel *sections() { return &m_sections; }
    bool saving() const { return m_saving; }
    // For C++ callers: the class being edited (none: a new class).
    void start(const QString &schoolId, const std::optional<SchoolClass> &existing);

    Q_INVOKABLE void setSection(const QString &key, bool on);
    Q_INVOKABLE void save() { fireAndForget(saveNow()); }
    // Creates the class (or updates it once it exists), then writes its
    // sections when they are known; a failure is shown and the form stays.
    QCoro::Task<void> saveNow();

signals:
    void formChanged();
    void nameErrorChanged();
    void configChanged();
    void savingChanged();
    void saved();

protected:
    void attached() override;

private:
    void setConfig(const ClassLogConfig &config);
    void setSaving(bool on);
    QCoro::Task<void> loadConfig(QString classId);

    QString m_schoolId;
    QString m_classId;
    QString m_name;
    QString m_ageGroup;
    QString m_capacity;
    QString m_colour = QStringLiteral("#FF6B6B");
    QString m_nameError;
    std::optional<ClassLogConfig> m_config;
    bool m_saving = false;
    RecordListModel<ClassSectionToggle> m_sections{{{"key", &ClassSectionToggle::key},
                                                    {"iconName", &ClassSectionToggle::iconName},
                                                    {"title", &ClassSectionToggle::title},
                                                    {"subtitle", &ClassSectionToggle::subtitle},
                                                    {"on", &ClassSectionToggle::on}},
                                                   &ClassSectionToggle::key};
};

} // namespace kestrin
