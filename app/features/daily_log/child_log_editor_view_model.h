#pragma once

// The child log editor: one child's care log of today in a sheet. It opens
// with what the daily-log screen holds for the child (editorOpening), keeps
// the form and its rows, shows the sections the class's configuration and the
// school's modules switch on, and saves through the care-log repository.

#include "child_log_save.h"
#include "daily_log_decisions.h"
#include "daily_log_view_model.h"
#include "data/models/school_class.h"
#include "viewmodel/view_model.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QQmlEngine>
#include <QTime>

#include <functional>
#include <optional>

namespace kestrin {

namespace carelog {

// One line of the expanded medical alert: an allergy with its severity
// badge, or a condition (badge empty).
struct MedicalLine {
    QString key;
    QString badge;
    QString text;
    bool operator==(const MedicalLine &) const = default;
};

// "Medical Alert: 1 allergy, 2 conditions"; empty for a child with neither.
QString medicalAlertTitle(const Child &child);
QList<MedicalLine> medicalLines(const Child &child);
// "Mild", "Moderate", "Severe", "ANAPHYLACTIC" (one form in both languages).
QString severityBadge(AllergenSeverity severity);

// The sections of the editor that show for a present child.
struct EditorSections {
    bool mood = true;
    bool meals = true;
    bool milk = false;
    bool sleep = false;
    bool nappy = false;
    bool potty = false;
    bool sunscreen = false;
    bool operator==(const EditorSections &) const = default;
};
// Without a configuration (loading or failed): mood and meals only.
EditorSections editorSections(const std::optional<ClassLogConfig> &config);

// "Error saving: <error>".
QString saveErrorMessage(const QString &error);

} // namespace carelog

class ChildLogEditorViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The header.
    Q_PROPERTY(bool opened READ opened NOTIFY openingChanged)
    Q_PROPERTY(QString childId READ childId NOTIFY openingChanged)
    Q_PROPERTY(QString schoolId READ schoolId NOTIFY openingChanged)
    Q_PROPERTY(QString childName READ childName NOTIFY openingChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY openingChanged)
    Q_PROPERTY(QString photoUrl READ photoUrl NOTIFY openingChanged)
    Q_PROPERTY(QString ageText READ ageText NOTIFY textsChanged)
    Q_PROPERTY(bool allergyAlert READ allergyAlert NOTIFY openingChanged)
    Q_PROPERTY(bool hasNavigation READ hasNavigation NOTIFY openingChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY openingChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY openingChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY openingChanged)
    // The medical alert banner.
    Q_PROPERTY(bool hasMedical READ hasMedical NOTIFY openingChanged)
    Q_PROPERTY(QString medicalTitle READ medicalTitle NOTIFY textsChanged)
    Q_PROPERTY(QAbstractItemModel *medicalLines READ medicalLines CONSTANT)
    // The sections shown.
    Q_PROPERTY(bool showSupply READ showSupply NOTIFY sectionsChanged)
    Q_PROPERTY(bool showMood READ showMood NOTIFY sectionsChanged)
    Q_PROPERTY(bool showMeals READ showMeals NOTIFY sectionsChanged)
    Q_PROPERTY(bool showMilk READ showMilk NOTIFY sectionsChanged)
    Q_PROPERTY(bool showSleep READ showSleep NOTIFY sectionsChanged)
    Q_PROPERTY(bool showNappy READ showNappy NOTIFY sectionsChanged)
    Q_PROPERTY(bool showPotty READ showPotty NOTIFY sectionsChanged)
    Q_PROPERTY(bool showSunscreen READ showSunscreen NOTIFY sectionsChanged)
    // The form. Moods 0 happy, 1 tired, 2 upset, 3 unwell; meals 0 ate well,
    // 1 ate some, 2 ate none; -1 none.
    Q_PROPERTY(bool present READ present WRITE setPresent NOTIFY formChanged)
    Q_PROPERTY(int mood READ mood NOTIFY formChanged)
    Q_PROPERTY(int dayMood READ dayMood NOTIFY formChanged)
    Q_PROPERTY(QString moodNotes READ moodNotes WRITE setMoodNotes NOTIFY formChanged)
    Q_PROPERTY(QString dayMoodNotes READ dayMoodNotes WRITE setDayMoodNotes NOTIFY formChanged)
    Q_PROPERTY(int breakfast READ breakfast NOTIFY formChanged)
    Q_PROPERTY(int morningSnack READ morningSnack NOTIFY formChanged)
    Q_PROPERTY(int lunch READ lunch NOTIFY formChanged)
    Q_PROPERTY(int afternoonSnack READ afternoonSnack NOTIFY formChanged)
    Q_PROPERTY(int pottyPees READ pottyPees NOTIFY formChanged)
    Q_PROPERTY(int pottyPoos READ pottyPoos NOTIFY formChanged)
    Q_PROPERTY(int pottyAccidents READ pottyAccidents NOTIFY formChanged)
    Q_PROPERTY(QString pottyNotes READ pottyNotes WRITE setPottyNotes NOTIFY formChanged)
    Q_PROPERTY(QString accidentsNotes READ accidentsNotes WRITE setAccidentsNotes NOTIFY formChanged)
    Q_PROPERTY(bool sunscreenApplied READ sunscreenApplied WRITE setSunscreenApplied NOTIFY formChanged)
    Q_PROPERTY(QString teacherNote READ teacherNote WRITE setTeacherNote NOTIFY formChanged)
    Q_PROPERTY(QStringList moodLabels READ moodLabels NOTIFY textsChanged)
    Q_PROPERTY(QStringList moodEmojis READ moodEmojis CONSTANT)
    Q_PROPERTY(QAbstractItemModel *sleepRows READ sleepRows CONSTANT)
    Q_PROPERTY(QAbstractItemModel *nappyRows READ nappyRows CONSTANT)
    Q_PROPERTY(QAbstractItemModel *milkRows READ milkRows CONSTANT)
    Q_PROPERTY(QAbstractItemModel *nappyTypes READ nappyTypes CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // The editor keeps the day it opened on. Once the app's clock has passed
    // midnight, that day is no longer today: the editor says which day it
    // is, saves what it holds on that day, and adds no new nap, nappy or milk
    // rows (they would carry the new day's times).
    Q_PROPERTY(bool dayIsToday READ dayIsToday NOTIFY dayChanged)
    Q_PROPERTY(QString dayNotice READ dayNotice NOTIFY dayChanged)
    // The colours that carry meaning: present and ate well, absent and ate
    // none, ate some.
    Q_PROPERTY(QColor presentColour READ presentColour CONSTANT)
    Q_PROPERTY(QColor absentColour READ absentColour CONSTANT)
    Q_PROPERTY(QColor cautionColour READ cautionColour CONSTANT)

public:
    explicit ChildLogEditorViewModel(QObject *parent = nullptr);

    // Opens on what the daily-log screen holds for the child now; again for
    // every opening of a kept editor (the same child or another).
    Q_INVOKABLE void open(kestrin::DailyLogViewModel *screen, const QString &childId);
    void begin(const dailylog::EditorOpening &opening);

    bool opened() const { return m_opening.has_value(); }
    QString childId() const { return m_opening ? m_opening->child.id : QString(); }
    QString schoolId() const { return m_opening ? m_opening->child.schoolId : QString(); }
    QString childName() const { return m_opening ? m_opening->child.fullName() : QString(); }
    QString initials() const { return m_opening ? m_opening->child.initials() : QString(); }
    QString photoUrl() const { return m_opening ? m_opening->child.photoUrl.value_or(QString()) : QString(); }
    QString ageText() const;
    bool allergyAlert() const { return m_opening && m_opening->child.hasAllergyAlert(); }
    bool hasNavigation() const { return hasPrevious() || hasNext(); }
    bool hasPrevious() const { return m_opening && !m_opening->previousChildId.isEmpty(); }
    bool hasNext() const { return m_opening && !m_opening->nextChildId.isEmpty(); }
    QString positionText() const;
    bool hasMedical() const;
    QString medicalTitle() const { return m_opening ? carelog::medicalAlertTitle(m_opening->child) : QString(); }
    QAbstractItemModel *medicalLines() { return &m_medical; }

    bool showSupply() const { return m_supplyModule; }
    bool showMood() const { return m_sections.mood; }
    bool showMeals() const { return m_sections.meals; }
    bool showMilk() const { return m_sections.milk; }
    bool showSleep() const { return m_sections.sleep; }
    bool showNappy() const { return m_sections.nappy; }
    bool showPotty() const { return m_sections.potty; }
    bool showSunscreen() const { return m_sections.sunscreen; }

    const carelog::EditorForm &form() const { return m_form; }
    // The log a save replaces: the opened one, then the last saved.
    const std::optional<DailyLog> &log() const { return m_log; }
    bool present() const { return m_form.isPresent; }
    void setPresent(bool present);
    int mood() const { return m_form.mood ? int(*m_form.mood) : -1; }
    int dayMood() const { return m_form.dayMood ? int(*m_form.dayMood) : -1; }
    QString moodNotes() const { return m_form.moodNotes; }
    void setMoodNotes(const QString &t) { setText(m_form.moodNotes, t); }
    QString dayMoodNotes() const { return m_form.dayMoodNotes; }
    void setDayMoodNotes(const QString &t) { setText(m_form.dayMoodNotes, t); }
    int breakfast() const { return mealIndex(m_form.breakfast); }
    int morningSnack() const { return mealIndex(m_form.morningSnack); }
    int lunch() const { return mealIndex(m_form.lunch); }
    int afternoonSnack() const { return mealIndex(m_form.afternoonSnack); }
    int pottyPees() const { return int(m_form.pottyPees); }
    int pottyPoos() const { return int(m_form.pottyPoos); }
    int pottyAccidents() const { return int(m_form.pottyAccidents); }
    QString pottyNotes() const { return m_form.pottyNotes; }
    void setPottyNotes(const QString &t) { setText(m_form.pottyNotes, t); }
    QString accidentsNotes() const { return m_form.accidentsNotes; }
    void setAccidentsNotes(const QString &t) { setText(m_form.accidentsNotes, t); }
    bool sunscreenApplied() const { return m_form.sunscreenApplied; }
    void setSunscreenApplied(bool on);
    QString teacherNote() const { return m_form.teacherNote; }
    void setTeacherNote(const QString &t) { setText(m_form.teacherNote, t); }
    QStringList moodLabels() const;
    QStringList moodEmojis() const;
    QAbstractItemModel *sleepRows() { return &m_sleepRows; }
    QAbstractItemModel *nappyRows() { return &m_nappyRows; }
    QAbstractItemModel *milkRows() { return &m_milkRows; }
    QAbstractItemModel *nappyTypes() { return &m_nappyTypes; }
    bool saving() const { return m_saving; }
    // The day the editor writes (none before an opening).
    QDate day() const { return m_opening ? m_opening->date : QDate(); }
    bool dayIsToday() const;
    QString dayNotice() const;
    static QColor presentColour() { return QColor::fromRgba(dailylog::kPresentColour); }
    static QColor absentColour() { return QColor::fromRgba(dailylog::kAbsentColour); }
    static QColor cautionColour() { return QColor::fromRgba(dailylog::kInProgressColour); }

    // A mood tile: selects it, or clears the mood when it is the selected one.
    Q_INVOKABLE void pickMood(int mood);
    Q_INVOKABLE void pickDayMood(int mood);
    // Meals 0 breakfast, 1 morning snack, 2 lunch, 3 afternoon snack.
    Q_INVOKABLE void pickMeal(int meal, int status);
    // Counters 0 pees, 1 poos, 2 accidents; never below 0.
    Q_INVOKABLE void changeCounter(int counter, int delta);

    Q_INVOKABLE void addSleep();
    Q_INVOKABLE void addNappy();
    Q_INVOKABLE void addMilk();
    Q_INVOKABLE void removeSleep(const QString &key);
    Q_INVOKABLE void removeNappy(const QString &key);
    Q_INVOKABLE void removeMilk(const QString &key);
    Q_INVOKABLE void setSleepStart(const QString &key, int hour, int minute);
    Q_INVOKABLE void setSleepEnd(const QString &key, int hour, int minute);
    Q_INVOKABLE void setSleepNotes(const QString &key, const QString &notes);
    Q_INVOKABLE void setNappyTime(const QString &key, int hour, int minute);
    Q_INVOKABLE void setNappyType(const QString &key, int type);
    Q_INVOKABLE void setNappyNotes(const QString &key, const QString &notes);
    Q_INVOKABLE void setMilkTime(const QString &key, int hour, int minute);
    Q_INVOKABLE void setMilkAmount(const QString &key, const QString &text);
    Q_INVOKABLE void setMilkSource(const QString &key, int source);
    Q_INVOKABLE void setMilkNotes(const QString &key, const QString &notes);

    // "Save & Close" (step 0), "Prev" (-1) or "Next" (1).
    Q_INVOKABLE void save(int step);
    // The save itself: true when everything was written. Failures are told
    // through message(); a user without a school role saves nothing, silently.
    QCoro::Task<bool> saveNow();

signals:
    void openingChanged();
    void textsChanged();
    void sectionsChanged();
    void formChanged();
    void savingChanged();
    // The day edited, or what today is, changed.
    void dayChanged();
    // The sheet closes (a successful "Save & Close").
    void closeRequested();
    // The sheet closes and the editor of this child opens (a successful "Prev" or "Next").
    void stepRequested(const QString &childId);

protected:
    void attached() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static int mealIndex(const std::optional<MealStatus> &s) { return s ? int(*s) : -1; }
    void setText(QString &field, const QString &text);
    QString nextKey() { return QStringLiteral("row%1").arg(++m_keys); }
    // The local time of day the add buttons stamp: the app's clock.
    QTime now() const;
    void syncRows();
    void bindSections();
    template<class Session, class Change>
    void changeRow(QList<Session> &rows, const QString &key, Change change);

    // A child opened without a log: its stored log is read from the backend
    // (a colleague's, or one a list from the cache lacks) and, while nothing
    // has been changed yet, the editor shows it.
    void readStoredLog();

    std::optional<dailylog::EditorOpening> m_opening;
    std::optional<DailyLog> m_log;
    carelog::EditorForm m_form;
    carelog::EditorForm m_openedForm; // the form as this opening showed it first
    carelog::EditorSections m_sections;
    bool m_supplyModule = false;
    bool m_saving = false;
    int m_keys = 0;
    // Counts the openings: what a save of an earlier one answers is dropped.
    quint64 m_openingGeneration = 0;
    std::optional<Subscription> m_configSubscription;
    // The screen the editor opened from: it tells when a new day begins.
    QMetaObject::Connection m_screenDay;
    RecordListModel<carelog::MedicalLine> m_medical;
    RecordListModel<carelog::SleepSession> m_sleepRows;
    RecordListModel<carelog::NappySession> m_nappyRows;
    RecordListModel<carelog::MilkSession> m_milkRows;
    struct NappyTypeChoice {
        int type;
        QString emoji;
        QString label;
        bool operator==(const NappyTypeChoice &) const = default;
    };
    RecordListModel<NappyTypeChoice> m_nappyTypes;
    void refreshTexts();
};

} // namespace kestrin
