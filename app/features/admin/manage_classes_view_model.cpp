/*
 * Lists a school's classes as tiles, deactivates a class, and runs the form that creates or edits
 * one together with its daily log sections. The free functions at the top turn stored values into
 * texts, colours and toggles and back, and both view models build on them. Writes are coroutines
 * that can outlast their page: they copy what they need first, check that the view model still
 * exists before touching it, and invalidate the providers whose data they changed. The form must
 * have its class id before attached() runs, as that decides between default sections and a read of
 * the stored ones.
 */
#include "manage_classes_view_model.h"
#include "data/repositories/repository_support.h"
#include "core/backend/failure_text.h"

#include "viewmodel/read_again.h"

#include "admin_providers.h"
#include "core/backend/backend_client_provider.h"
#include "core/backend/backend_errors.h"
#include "data/repositories/classes_repository.h"
#include "features/auth/auth_providers.h"
#include "features/classes/class_providers.h"
#include "widgets/snack_bar.h"

#include <QCoreApplication>
#include <QPointer>

namespace kestrin {

using Json = nlohmann::ordered_json;

namespace {

// Looks a text up under the one context "ManageClasses". Since the text arrives as a variable,
// callers mark the literal with a QT_TRANSLATE macro, or the translation tools would not find it.
// An n of -1 means no plural form.
QString classesText(const char *text, int n = -1) { return QCoreApplication::translate("ManageClasses", text, nullptr, n); }

} // namespace

QColor classTileColour(const std::optional<QString> &stored) {
    if (!stored)
        return QColor::fromRgba(0xFF9DC49C);
    QString hex = *stored;
    // With the "#" gone and an opaque alpha put in front, "#54A0FF" becomes "FF54A0FF" and parses
    // to 0xFF54A0FF.
    hex.remove(QLatin1Char('#'));
    bool ok = false;
    const quint32 argb = (QStringLiteral("FF") + hex).toUInt(&ok, 16);
    // Text that is not hex falls back on the default, as does a value with its own alpha:
    // "8054A0FF" grows to ten digits, which overflows 32 bits.
    return ok ? QColor::fromRgba(argb) : QColor::fromRgba(0xFF9DC49C);
}

ClassTileRow classTileRowOf(const SchoolClass &c) {
    ClassTileRow r;
    r.id = c.id;
    r.name = c.name;
    // An empty name gives an empty initial.
    r.initial = c.name.left(1).toUpper();
    r.colour = classTileColour(c.color);
    r.childCount = c.childCount;
    r.childrenText = classesText(QT_TRANSLATE_N_NOOP("ManageClasses", "%n children"), c.childCount);
    r.ageGroup = c.ageGroup.value_or(QString());
    // Stays empty without a capacity, so a missing limit does not read as a limit of 0.
    r.capacityText = c.capacity ? classesText(QT_TRANSLATE_NOOP("ManageClasses", "Cap: %1")).arg(*c.capacity) : QString();
    return r;
}

// The removal deactivates the class: its row and its records stay, and its
// children keep it as their class, so the question says so.
QString deleteClassText(int childCount) {
    // An empty class gets a wording without a number; from one child on, %n is filled in and picks
    // the plural form.
    if (childCount < 1)
        return classesText(QT_TRANSLATE_NOOP("ManageClasses", "This class will be removed from the class lists. Its records are kept."));
    return classesText(QT_TRANSLATE_N_NOOP("ManageClasses",
                                      "This class has %n child(ren) enrolled. It will be removed from the class lists; its "
                                      "children stay assigned to it and show no class until you move them to another class."),
                  childCount);
}

// Built once and shared by reference. The order matters: the first colour is the one a new class
// starts with, so the list must not be empty.
const QStringList &classPalette() {
    static const QStringList palette{"#FF6B6B", "#FF9F43", "#FECA57", "#48DBFB", "#54A0FF",
                                     "#5F27CD", "#1DD1A1", "#F368E0", "#C8D6E5", "#576574"};
    return palette;
}

// Reads the whole trimmed text as a decimal number: " 20 " gives 20, while "", "20.5" and "twenty"
// give no capacity.
std::optional<qint64> capacityOf(const QString &text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// One entry per log section, in the order shown, with its state taken from the config. The first
// text of each is the key that withSection() compares, so a new section has to be added in both
// places.
QList<ClassSectionToggle> classSectionToggles(const ClassLogConfig &c) {
    return {
        {"trackMood", "sentiment_satisfied", classesText(QT_TRANSLATE_NOOP("ManageClasses", "Mood tracking")), classesText(QT_TRANSLATE_NOOP("ManageClasses", "Arrival mood (happy, tired, upset, unwell)")),
         c.trackMood},
        {"trackMeals", "restaurant", classesText(QT_TRANSLATE_NOOP("ManageClasses", "Meals")), classesText(QT_TRANSLATE_NOOP("ManageClasses", "Breakfast, snacks, lunch tracking")), c.trackMeals},
        {"trackSleep", "bedtime", classesText(QT_TRANSLATE_NOOP("ManageClasses", "Sleep / nap tracking")), classesText(QT_TRANSLATE_NOOP("ManageClasses", "Multiple sleep periods with start & end times")),
         c.trackSleep},
        {"trackNappy", "baby_changing_station", classesText(QT_TRANSLATE_NOOP("ManageClasses", "Nappy changes")), classesText(QT_TRANSLATE_NOOP("ManageClasses", "Nappy pees & poos (for babies)")),
         c.trackNappy},
        {"trackMilk", "local_drink", classesText(QT_TRANSLATE_NOOP("ManageClasses", "Milk / Bottles")), classesText(QT_TRANSLATE_NOOP("ManageClasses", "Track bottle feeds with amount and time")), c.trackMilk},
        {"trackPotty", "wc", classesText(QT_TRANSLATE_NOOP("ManageClasses", "Potty / toilet")), classesText(QT_TRANSLATE_NOOP("ManageClasses", "Pees, poos & accidents (for toddlers)")), c.trackPotty},
        {"trackSunscreen", "wb_sunny", classesText(QT_TRANSLATE_NOOP("ManageClasses", "Sunscreen")), classesText(QT_TRANSLATE_NOOP("ManageClasses", "Track sunscreen application")), c.trackSunscreen},
    };
}

// Returns a changed copy and leaves the given config as it was. A key that matches no section sets
// nothing in ch.
ClassLogConfig withSection(const ClassLogConfig &config, const QString &key, bool on) {
    ClassLogConfig::Changes ch;
    if (key == QLatin1String("trackMood"))
        ch.trackMood = on;
    else if (key == QLatin1String("trackMeals"))
        ch.trackMeals = on;
    else if (key == QLatin1String("trackSleep"))
        ch.trackSleep = on;
    else if (key == QLatin1String("trackNappy"))
        ch.trackNappy = on;
    else if (key == QLatin1String("trackMilk"))
        ch.trackMilk = on;
    else if (key == QLatin1String("trackPotty"))
        ch.trackPotty = on;
    else if (key == QLatin1String("trackSunscreen"))
        ch.trackSunscreen = on;
    return config.copyWith(ch);
}

// ---------------------------------------------------------------------------
// The list.

ManageClassesViewModel::ManageClassesViewModel(QObject *parent) : ViewModel(parent) {}

void ManageClassesViewModel::attached() {
    follow(currentUserProvider, [this](const AsyncValue<MaybeUser> &state) {
        const AdminUserView user = adminUserViewOf(state);
        // Nothing is announced when the loading state, error and school are all as before.
        if (user.loading == m_userLoading && user.error == m_userError && user.schoolId == m_schoolId)
            return;
        m_userLoading = user.loading;
        m_userError = user.error;
        m_schoolId = user.schoolId;
        emit schoolChanged();
    });
    bindAsync(schoolClassesProvider, &m_state, [this](const QList<SchoolClass> &classes) {
        QList<ClassTileRow> rows;
        for (const SchoolClass &c : classes)
            rows << classTileRowOf(c);
        // The tiles are made anew from each list received; m_state carries the loading and error
        // side for the page.
        m_classes.setRecords(rows);
    });
    // Opened again: classes renamed, added or removed elsewhere since.
    readAgainIfHeld(*container(), schoolClassesProvider);
}

QString ManageClassesViewModel::deleteTitle(const QString &name) const { return classesText(QT_TRANSLATE_NOOP("ManageClasses", "Delete %1?")).arg(name); }

// Takes the id by value, because the coroutine can still be suspended after the caller's string is
// gone.
QCoro::Task<void> ManageClassesViewModel::deactivateNow(QString classId) {
    ProviderContainer *c = container();
    if (!c || classId.isEmpty())
        co_return;
    // The page may be closed during the write. The container is used without this check
    // afterwards, so it has to outlive the call.
    QPointer<ManageClassesViewModel> self(this);
    SupabaseClient *client = c->read(supabaseClientProvider);
    std::optional<QString> failure;
    try {
        auto query = client->from(QStringLiteral("classes"));
        // The class is switched off, not deleted. The select has the backend return the ids it
        // changed, which shows whether the update matched a row.
        query.update(Json{{"is_active", false}}).eq(QStringLiteral("id"), classId).select(QStringLiteral("id"));
        auto call = repo::writeAtLeastOne(query);
        co_await call;
    } catch (const BackendException &e) {
        failure = failureText(e);
    }
    if (!failure) {
        // Runs even if the page has closed, since the list of classes is shared with other users
        // of the provider.
        c->invalidate(schoolClassesProvider);
        co_return;
    }
    if (self)
        emit message(snackBarErrorText(*failure));
}

// ---------------------------------------------------------------------------
// The form.

ClassFormViewModel::ClassFormViewModel(QObject *parent) : ViewModel(parent) {}

// Sets the id alone. The fields follow in attached(), or are already there when saveNow() calls
// this after a creation.
void ClassFormViewModel::setClassId(const QString &id) {
    if (id == m_classId)
        return;
    m_classId = id;
    emit formChanged();
}

// Fills the fields from a class, or blanks them for a new one. The sections are not touched here;
// attached() sees to those.
void ClassFormViewModel::start(const QString &schoolId, const std::optional<SchoolClass> &existing) {
    m_schoolId = schoolId;
    m_classId = existing ? existing->id : QString();
    m_name = existing ? existing->name : QString();
    m_ageGroup = existing ? existing->ageGroup.value_or(QString()) : QString();
    // The counterpart of capacityOf(): 20 becomes "20", and no capacity becomes an empty field.
    m_capacity = existing && existing->capacity ? QString::number(*existing->capacity) : QString();
    m_colour = existing && existing->color ? *existing->color : classPalette().first();
    emit formChanged();
}

void ClassFormViewModel::attached() {
    // A sheet opened for a listed class starts from that class as listed.
    if (!m_classId.isEmpty() && m_name.isEmpty()) {
        // A single read rather than a subscription, so a later change to the list does not replace
        // what is being typed. The state is kept in a local because classes points into it.
        const auto state = container()->read(schoolClassesProvider);
        if (const QList<SchoolClass> *classes = state.valueOrNull())
            for (const SchoolClass &c : *classes)
                if (c.id == m_classId)
                    start(m_schoolId, c);
    }
    // A new class has nothing stored to read, so its sections can be shown at once; an existing
    // one has no config until the read returns.
    if (m_classId.isEmpty())
        setConfig(ClassLogConfig::defaults(m_schoolId));
    else
        fireAndForget(loadConfig(m_classId));
}

QCoro::Task<void> ClassFormViewModel::loadConfig(QString classId) {
    ProviderContainer *c = container();
    if (!c)
        co_return;
    QPointer<ClassFormViewModel> self(this);
    try {
        auto read = c->future(classLogConfigProvider(classId));
        const ClassLogConfig config = co_await read;
        // A config set in the meantime wins over the late answer.
        if (self && !m_config)
            setConfig(config);
    } catch (const BackendException &) {
        // Not reported: the sections stay loading and a save writes only the class.
    }
}

// The one place that sets m_config, so the toggles shown and the config that gets saved stay in
// step.
void ClassFormViewModel::setConfig(const ClassLogConfig &config) {
    m_config = config;
    m_sections.setRecords(classSectionToggles(config));
    emit configChanged();
}

void ClassFormViewModel::setSection(const QString &key, bool on) {
    // Before the config is there a toggle has nothing to change and is ignored.
    if (m_config)
        setConfig(withSection(*m_config, key, on));
}

void ClassFormViewModel::setSaving(bool on) {
    if (on == m_saving)
        return;
    m_saving = on;
    emit savingChanged();
}

QCoro::Task<void> ClassFormViewModel::saveNow() {
    ProviderContainer *c = container();
    // A second press during a save ends here, so one form does not create two classes.
    if (!c || m_saving)
        co_return;
    const QString error = m_name.trimmed().isEmpty() ? classesText(QT_TRANSLATE_NOOP("ManageClasses", "Required")) : QString();
    // Compared first, so the signal comes when the error appears and again when a corrected name
    // clears it, not on each attempt.
    if (error != m_nameError) {
        m_nameError = error;
        emit nameErrorChanged();
    }
    if (!error.isEmpty() || m_schoolId.isEmpty())
        co_return;
    QPointer<ClassFormViewModel> self(this);
    setSaving(true);
    // From here to the first co_await the inputs are copied: edits made during the save do not mix
    // into it, and the writes can finish without the form.
    const std::shared_ptr<ClassesRepository> repository = c->read(classesRepositoryProvider);
    const QString name = m_name.trimmed();
    const QString age = m_ageGroup.trimmed();
    const std::optional<QString> ageGroup = age.isEmpty() ? std::nullopt : std::optional<QString>(age);
    const std::optional<qint64> capacity = capacityOf(m_capacity);
    const QString colour = m_colour;
    const QString schoolId = m_schoolId;
    const std::optional<ClassLogConfig> sections = m_config;
    std::optional<QString> failure;
    try {
        QString classId = m_classId;
        if (classId.isEmpty()) {
            auto create = repository->createClass(NewClass{schoolId, name, colour, ageGroup, capacity});
            const SchoolClass created = co_await create;
            classId = created.id;
            // From here on the form edits this class: a retry never makes another.
            if (self)
                setClassId(classId);
            // Done right after the creation, because the sections are still to be written and may
            // fail while the class already exists.
            c->invalidate(schoolClassesProvider);
        } else {
            ClassChanges changes;
            changes.name = name;
            // emplace marks a field as changed even when the value inside is empty, so a cleared
            // age group or capacity is written as none instead of being left as it was.
            changes.color.emplace(colour);
            changes.ageGroup.emplace(ageGroup);
            changes.capacity.emplace(capacity);
            auto update = repository->updateClass(classId, changes);
            co_await update;
            // The class's own page shows its name too.
            c->invalidate(classDetailProvider(classId));
        }
        // No config means the sections never loaded; writing some here would replace stored ones
        // the form has not seen.
        if (sections) {
            ClassLogConfig config = *sections;
            // The config of a new class was made from defaults before the class had an id, so both
            // ids are filled in now.
            config.classId = classId;
            config.schoolId = schoolId;
            auto write = saveClassLogConfig(*c, config);
            co_await write;
            c->invalidate(classLogConfigProvider(classId));
        }
        c->invalidate(schoolClassesProvider);
    } catch (const BackendException &e) {
        failure = failureText(e);
    }
    // With the form gone the writes still count; just the signals are dropped.
    if (!self)
        co_return;
    if (failure)
        emit message(snackBarErrorText(*failure));
    else
        emit saved();
    // Reached after a backend failure as well, which lets the user try again.
    setSaving(false);
}

} // namespace kestrin

#include "moc_manage_classes_view_model.cpp"
