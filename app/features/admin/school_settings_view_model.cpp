/*
 * Loads the signed-in user's school row, from the backend or the local cache, and drives the
 * settings screen and its edit sheet. Rows flow from schoolDetailProvider into showRow, which
 * fills the details and the weekday toggles. Writes go straight to the backend and then invalidate
 * the provider, so the stored row comes back by the same path. The toggles hold two day sets,
 * shown and stored, and one write loop runs until they agree. Both writers are coroutines that
 * hold a QPointer to their view model, which may be destroyed while a request is pending.
 */
#include "school_settings_view_model.h"
#include "core/backend/failure_text.h"

#include "core/backend/backend_client_provider.h"
#include "core/backend/backend_errors.h"
#include "core/db/entity_cache_service.h"
#include "core/logging.h"
#include "data/repositories/repository_support.h"
#include "features/auth/signed_in_user.h"
#include "features/school/school_modules.h"
#include "operating_days.h"
#include "support/network_json.h"
#include "widgets/snack_bar.h"

#include <QCoreApplication>
#include <QPointer>

namespace kestrin {

using Json = nlohmann::ordered_json;

namespace {

const QString kSchools = QStringLiteral("schools");

// Parameters are taken by value because the coroutine outlives the call that starts it; its frame
// keeps the copies across each co_await.
QCoro::Task<std::optional<Json>> readSchoolOnline(PostgrestBuilder query, std::shared_ptr<EntityCacheService> cache,
                                                  QString schoolId) {
    auto call = query.execute();
    const Json row = co_await call;
    auto keep = repo::writeThroughOne(cache, kSchools, schoolId, row, std::nullopt, lcSchool);
    co_await keep;
    co_return std::optional<Json>(row);
}

// Two optionals are nested: the outer one says that the cache gave an answer, the inner one
// whether that answer holds a row. The outer one is filled here even for an uncached school.
QCoro::Task<std::optional<std::optional<Json>>> readSchoolCached(std::shared_ptr<EntityCacheService> cache,
                                                                 QString schoolId) {
    auto get = cache->get(kSchools, schoolId);
    const std::optional<Json> row = co_await get;
    // Without a cached row the answer is none, not the backend's error.
    co_return std::optional<std::optional<Json>>(row);
}

// Without a user or a role there is no id to ask for, so the answer is none and no request is
// made.
QCoro::Task<std::optional<Json>> loadSchoolDetail(Ref ref) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    const std::optional<QString> school = firstSchoolOf(user);
    if (!school)
        co_return std::nullopt;
    SupabaseClient *client = ref.read(supabaseClientProvider);
    const std::shared_ptr<EntityCacheService> cache = ref.read(entityCacheServiceProvider);
    auto query = client->from(kSchools);
    query.select().eq(QStringLiteral("id"), *school).single();
    const QString schoolId = *school;
    // Both closures capture by value, so each owns its query, cache pointer and id however long
    // readThrough holds on to them.
    std::function<QCoro::Task<std::optional<Json>>()> online = [query, cache, schoolId]() {
        return readSchoolOnline(query, cache, schoolId);
    };
    std::function<QCoro::Task<std::optional<std::optional<Json>>>()> offline = [cache, schoolId]() {
        return readSchoolCached(cache, schoolId);
    };
    auto read = repo::readThrough<std::optional<Json>>({lcSchool, QStringLiteral("[SchoolDetail] offline → cache: ")},
                                                        std::move(online), std::move(offline));
    const auto fetched = co_await read;
    ref.markFromCache(fetched.fromCache());
    co_return fetched.value;
}

// A missing key, a null and a value of another type all give none: {"phone": null} and {"phone":
// 5} read alike. An empty string is still returned as text.
std::optional<QString> textOf(const Json &row, const char *key) {
    if (!row.is_object())
        return std::nullopt;
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Blank input becomes JSON null, so the column is cleared instead of storing an empty string: " 12
// " gives "12", "   " gives null.
Json nullIfBlank(const QString &text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
}

// The settings object of a row: an object, or none (null) when it has none.
Json settingsOf(const Json &row) {
    // A row that is not an object ends up at end() too, so the one test below covers both cases.
    const auto it = row.is_object() ? row.find("settings") : row.end();
    if (it == row.end())
        return nullptr;
    // A column read back as text (a stand-in or a cache of older rows) still counts.
    if (it->is_string()) {
        Json parsed = parseNetworkJson(it->get<std::string>());
        // Text that parses to something other than an object, such as "[1]" or "3", counts as no
        // settings.
        return parsed.is_object() ? parsed : Json(nullptr);
    }
    return it->is_object() ? *it : Json(nullptr);
}

} // namespace

const FutureProvider<std::optional<Json>> schoolDetailProvider("schoolDetailProvider", &loadSchoolDetail, true);

QSet<int> operatingDaysOfRow(const Json &row) {
    try {
        return SchoolModules::fromSettings(settingsOf(row)).operatingDays;
    } catch (const SchoolSettingsTypeError &) {
        return SchoolModules::defaults().operatingDays;
    }
}

// The name is sent as text even when it is blank, so a caller has to check it first, as saveNow
// does.
Json schoolDetailsPatch(const QString &name, const QString &address, const QString &phone, const QString &email) {
    Json patch = Json::object();
    patch["name"] = name.trimmed().toStdString();
    patch["address"] = nullIfBlank(address);
    patch["phone"] = nullIfBlank(phone);
    patch["email"] = nullIfBlank(email);
    return patch;
}

// Gives seven records, Monday first, whatever the set holds. Weekday d takes label d - 1, and
// numbers outside 1 to 7 are ignored: {1, 3, 9} switches on Mon and Wed only.
QList<DayToggle> dayToggles(const QSet<int> &days) {
    static const char *const kLabels[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    QList<DayToggle> out;
    for (int d = 1; d <= 7; ++d)
        out << DayToggle{d, QString::fromLatin1(kLabels[d - 1]), days.contains(d)};
    return out;
}

QList<SchoolDetailLine> schoolDetailLines(const Json &row) {
    QList<SchoolDetailLine> out;
    out << SchoolDetailLine{QStringLiteral("name"), QStringLiteral("school"), QStringLiteral("Name"),
                            textOf(row, "name").value_or(QString())};
    const struct {
        const char *key;
        const char *icon;
        const char *label;
    } optional[] = {{"address", "location_on", "Address"}, {"phone", "phone", "Phone"}, {"email", "email", "Email"}};
    // The table's order is the order of the lines on the card.
    for (const auto &o : optional) {
        const QString value = textOf(row, o.key).value_or(QString());
        if (!value.isEmpty())
            out << SchoolDetailLine{QString::fromLatin1(o.key), QString::fromLatin1(o.icon), QString::fromLatin1(o.label),
                                    value};
    }
    return out;
}

// ---------------------------------------------------------------------------
// The screen.

SchoolSettingsViewModel::SchoolSettingsViewModel(QObject *parent) : ViewModel(parent) {
    // Gives the screen its seven toggles before a row arrives. These days are for show: toggleDay
    // refuses taps until there is a row.
    showDays(SchoolModules::defaults().operatingDays);
}

void SchoolSettingsViewModel::attached() {
    // The modules stay loaded while the screen shows, so that a toggle's
    // invalidation reaches every screen that reads them.
    keepAlive(schoolModulesProvider);
    bindAsync(schoolDetailProvider, &m_state, [this](const std::optional<Json> &row) { showRow(row); });
}

QString SchoolSettingsViewModel::text(const char *key) const {
    return m_row ? textOf(*m_row, key).value_or(QString()) : QString();
}

// Takes over a newly loaded row. Without one the details and the id are emptied, while the toggles
// stay as they are.
void SchoolSettingsViewModel::showRow(const std::optional<Json> &row) {
    m_row = row;
    m_schoolId = row ? textOf(*row, "id").value_or(QString()) : QString();
    m_details.setRecords(row ? schoolDetailLines(*row) : QList<SchoolDetailLine>{});
    // While taps are being written the toggles keep showing them; the rows
    // read back afterwards bring the stored days.
    if (row && !m_writing) {
        // The settings and the stored days must come from the same row, because writeDays sends
        // these settings back with the days replaced.
        m_settings = settingsOf(*row);
        m_storedDays = operatingDaysOfRow(*row);
        showDays(m_storedDays);
    }
    // Emitted last, so that bindings reading the properties find the id, details and days already
    // updated.
    emit rowChanged();
}

// Leaves m_storedDays alone: the difference between the two sets is what writeDays still has to
// write.
void SchoolSettingsViewModel::showDays(const QSet<int> &days) {
    m_shownDays = days;
    m_days.setRecords(dayToggles(days));
}

void SchoolSettingsViewModel::refresh() {
    if (ProviderContainer *c = container()) {
        c->invalidate(schoolDetailProvider);
        c->invalidate(schoolModulesProvider);
    }
}

void SchoolSettingsViewModel::toggleDay(int weekday) {
    // The toggles start from the stored row, never from defaults.
    if (!m_row || m_schoolId.isEmpty() || weekday < 1 || weekday > 7)
        return;
    showDays(toggledOperatingDay(m_shownDays, weekday));
    // A running loop compares the sets again after each write, so a tap made meanwhile needs no
    // second loop.
    if (!m_writing)
        fireAndForget(writeDays());
}

// Writes until the shown and stored days agree. Say {1,2,3,4,5} is stored and {1,2,3,4,5,6} shown:
// the first write sends the six days. If day 3 is switched off meanwhile, the sets still differ
// afterwards and a second write sends {1,2,4,5,6}. Two taps that cancel each other during a write
// cause no further one.
QCoro::Task<void> SchoolSettingsViewModel::writeDays() {
    ProviderContainer *c = container();
    if (!c || m_writing)
        co_return;
    QPointer<SchoolSettingsViewModel> self(this);
    m_writing = true;
    bool wrote = false;
    // Each write waits for the one before it and carries every tap made so far.
    while (self && m_shownDays != m_storedDays) {
        // A copy is taken because taps can change m_shownDays during the wait. Recording this copy
        // as stored, not the current set, keeps later taps counted as unwritten.
        const QSet<int> days = m_shownDays;
        try {
            auto write = saveOperatingDays(c, m_schoolId, m_settings, days);
            co_await write;
        } catch (const BackendException &) {
            // Not reported: the toggles go back to the days last stored.
            if (self)
                showDays(m_storedDays);
            // Leaves the loop, not the coroutine, so that m_writing is still cleared and an
            // earlier successful write still reloads the row.
            break;
        }
        if (!self)
            co_return;
        m_storedDays = days;
        // The next round must build on what was just stored, since the row is not read again
        // between writes.
        m_settings = settingsWithOperatingDays(m_settings, days);
        wrote = true;
    }
    if (!self)
        co_return;
    // Cleared before the reload, because showRow takes over stored days only while no write is
    // running.
    m_writing = false;
    if (wrote)
        c->invalidate(schoolDetailProvider);
}

// ---------------------------------------------------------------------------
// The details sheet.

void EditSchoolViewModel::setFields(const QString &schoolId, const QString &name, const QString &address,
                                    const QString &phone, const QString &email) {
    m_schoolId = schoolId;
    m_name = name;
    m_address = address;
    m_phone = phone;
    m_email = email;
    // One signal after all five assignments, so no binding sees a mix of old and new fields.
    emit fieldsChanged();
}

void EditSchoolViewModel::setBusy(bool on) {
    if (on == m_busy)
        return;
    m_busy = on;
    emit busyChanged();
}

// Checks the name, writes the patch, starts the reloads and then reports. While one save is
// pending, m_busy turns a second one away.
QCoro::Task<void> EditSchoolViewModel::saveNow() {
    ProviderContainer *c = container();
    if (!c || m_busy || m_schoolId.isEmpty())
        co_return;
    const QString error =
        m_name.trimmed().isEmpty() ? QCoreApplication::translate("SchoolSettings", "Required") : QString();
    // A valid name gives an empty error, which differs from an earlier "Required" and so clears
    // it.
    if (error != m_nameError) {
        m_nameError = error;
        emit nameErrorChanged();
    }
    if (!error.isEmpty())
        co_return;
    QPointer<EditSchoolViewModel> self(this);
    setBusy(true);
    SupabaseClient *client = c->read(supabaseClientProvider);
    std::optional<QString> failure;
    try {
        auto query = client->from(kSchools);
        // Selecting the id makes the update return the rows it changed. PostgREST does not treat
        // an update that matches no row as an error, so writeAtLeastOne needs those rows to tell
        // it from a success.
        query.update(schoolDetailsPatch(m_name, m_address, m_phone, m_email))
            .eq(QStringLiteral("id"), m_schoolId)
            .select(QStringLiteral("id"));
        auto call = repo::writeAtLeastOne(query);
        co_await call;
    } catch (const BackendException &e) {
        failure = failureText(e);
    }
    // Stands before the check on self and uses only the container, so the reloads happen even when
    // the sheet was closed during the save.
    if (!failure) {
        c->invalidate(schoolDetailProvider);
        // The signed-in user's memberships carry the school's name (the
        // profile and the home header show it): read them again.
        fireAndForget(c->notifier(authNotifierProvider).reload());
    }
    if (!self)
        co_return;
    if (failure)
        emit message(snackBarErrorText(*failure));
    else
        emit saved();
    setBusy(false);
}

} // namespace kestrin

#include "moc_school_settings_view_model.cpp"
