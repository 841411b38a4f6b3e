/*
 * Turns the announcements, the ids cleared on the device and the user's role into what the QML
 * screen binds to. Provider callbacks store their part in a member, and show() then rebuilds both
 * row models from the stored list and ids. User actions go to the notifiers, whose new state comes
 * back through those same callbacks, so the actions never edit the models themselves. A second
 * view model resolves photo keys to signed URLs, one request at a time.
 */
#include "announcements_view_model.h"
#include "announcement_rules.h"

#include "core/backend/backend_client_provider.h"
#include "data/repositories/photo_repository.h"
#include "features/auth/signed_in_user.h"
#include "features/photos/photo_providers.h"
#include "support/clock.h"
#include "support/clock_tick.h"

namespace kestrin {

// The cleared flag is passed in because it belongs to the device and not to the announcement.
AnnouncementRow announcementRow(const Announcement &a, bool cleared, const QDateTime &now) {
    AnnouncementRow r;
    r.announcementId = a.id;
    r.title = a.title;
    r.body = a.body;
    r.urgent = a.isUrgent;
    r.cleared = cleared;
    r.schoolWide = !a.classId.has_value();
    r.audience = audienceText(a);
    r.age = announcementAge(a.createdAt, now);
    r.status = announcementStatusText(a);
    r.sent = a.sentAt.has_value();
    r.photoCount = int(a.photoKeys.size());
    r.photoKeys = a.photoKeys;
    return r;
}

void AnnouncementsViewModel::attached() {
    // Asked before bindAsync, because binding may itself bring the provider into being and hide
    // whether it was held earlier.
    m_heldBeforeOpening = container()->exists(announcementsNotifierProvider);
    bindAsync(announcementsNotifierProvider, &m_state, [this](const QList<Announcement> &list) {
        m_announcements = list;
        show();
    });
    // The ages ("5m ago") move on with the clock.
    onChange(minuteTickProvider, [this](const QDateTime &) { show(); });
    follow(staffClearedAnnouncementIdsProvider, [this](const QStringList &ids) {
        m_cleared = ids;
        show();
    });
    follow(authNotifierProvider, [this](const AsyncValue<MaybeUser> &state) {
        // No value yet and a value without a user both become a null pointer, which leaves every
        // right off.
        const AppUser *user = state.hasValue() && state.value() ? &*state.value() : nullptr;
        const std::optional<KestrinRole> role = user ? user->role() : std::nullopt;
        // Any role may create; deleting needs an administrator role.
        const bool create = role.has_value();
        const bool remove = mayDeleteAnnouncements(role);
        const std::optional<QString> createClass = user ? createClassFor(role, user->classId()) : std::nullopt;
        // Authentication updates that change none of the three rights stop here, so QML bindings
        // are not evaluated again for nothing.
        if (create == m_canCreate && remove == m_canDelete && createClass == m_createClass)
            return;
        m_canCreate = create;
        m_canDelete = remove;
        m_createClass = createClass;
        emit rightsChanged();
    });
}

void AnnouncementsViewModel::show() {
    // The cleared ids or a minute tick can arrive before the first list; there is nothing to split
    // until then.
    if (!m_announcements || !container())
        return;
    // Read once, so all rows in this pass measure their age from the same moment.
    const QDateTime now = nowFunction(container()->read(clockProvider))();
    const AnnouncementSplit split = splitAnnouncements(*m_announcements, m_cleared);
    QList<AnnouncementRow> active, past;
    for (const Announcement &a : split.active)
        active << announcementRow(a, false, now);
    for (const Announcement &a : split.past)
        past << announcementRow(a, true, now);
    // Both models are filled before the signal, because the counts and the header are read from
    // their row counts.
    m_active.setRecords(active);
    m_past.setRecords(past);
    emit listsChanged();
}

void AnnouncementsViewModel::refresh() {
    if (container())
        container()->invalidate(announcementsNotifierProvider);
}

void AnnouncementsViewModel::shown() {
    // The exchange returns the old flag, so `first` is true for one call only. A first showing
    // with nothing held earlier returns early, as attaching has already started the load.
    const bool first = !std::exchange(m_shownBefore, true);
    if (first && !m_heldBeforeOpening)
        return;
    refresh();
}

void AnnouncementsViewModel::clear(const QString &id) {
    // The notifier changes its state before saving, so the row moves to "Past" even when the save
    // fails and the error is dropped here.
    if (container())
        run(container()->notifier(staffClearedAnnouncementIdsProvider).clear(id), [] {}, [](std::exception_ptr) {});
}

void AnnouncementsViewModel::unclear(const QString &id) {
    if (container())
        run(container()->notifier(staffClearedAnnouncementIdsProvider).unclear(id), [] {}, [](std::exception_ptr) {});
}

void AnnouncementsViewModel::remove(const QString &id) {
    // The right is checked here as well as exposed to QML, so a call made without it does nothing.
    if (!container() || !m_canDelete)
        return;
    run(container()->notifier(announcementsNotifierProvider).remove(id), [] {}, [](std::exception_ptr) {});
}

// Searches the whole list, active and past alike, and returns the first match.
QVariantMap AnnouncementsViewModel::detail(const QString &id) const {
    if (!m_announcements)
        return {};
    for (const Announcement &a : *m_announcements) {
        if (a.id != id)
            continue;
        return {{QStringLiteral("announcementId"), a.id},
                {QStringLiteral("title"), a.title},
                {QStringLiteral("body"), a.body},
                {QStringLiteral("urgent"), a.isUrgent},
                {QStringLiteral("time"), announcementDetailTime(a)},
                {QStringLiteral("audience"), audienceText(a)},
                {QStringLiteral("schoolWide"), !a.classId.has_value()},
                {QStringLiteral("creator"), a.createdByName.value_or(QString())},
                {QStringLiteral("status"), announcementStatusText(a)},
                {QStringLiteral("sent"), a.sentAt.has_value()},
                {QStringLiteral("photoKeys"), a.photoKeys}};
    }
    return {};
}

// --- AnnouncementPhotoUrls -----------------------------------------------------

namespace {

// The signed URL of one photo: its storage key from `photos`, then a URL for it.
QCoro::Task<std::optional<QString>> photoUrlOf(ProviderContainer *container, QString photoId) {
    SupabaseClient *client = container->read(supabaseClientProvider);
    const std::shared_ptr<PhotoRepository> photos = container->read(photoRepositoryProvider);
    auto query = client->from(QStringLiteral("photos"));
    query.select(QStringLiteral("r2_key")).eq("id", photoId).maybeSingle();
    nlohmann::ordered_json row;
    try {
        row = co_await query.execute();
    } catch (const BackendException &) {
        // A backend error counts as "no URL"; other exceptions pass to the caller's error handler.
        co_return std::nullopt;
    }
    // Covers an id without a row as well as a row whose key is null or not text.
    if (!row.is_object() || !row.contains("r2_key") || !row["r2_key"].is_string())
        co_return std::nullopt;
    auto signing = photos->getSignedUrl(QString::fromStdString(row["r2_key"].get<std::string>()));
    co_return co_await signing;
}

} // namespace

bool AnnouncementPhotoUrls::empty() const { return photoStripEmpty(m_loaded, int(m_urls.size())); }

QString AnnouncementPhotoUrls::moreText() const {
    // Without a limit all the photos are meant to show, so there is no remainder to count.
    return m_limit > 0 ? previewMoreText(int(m_keys.size()), m_loaded, int(m_urls.size())) : QString();
}

void AnnouncementPhotoUrls::setPhotoKeys(const QStringList &keys) {
    if (keys == m_keys)
        return;
    m_keys = keys;
    emit photoKeysChanged();
}

void AnnouncementPhotoUrls::attached() { loadFrom(0); }

// Handles one key, then calls itself for the next from the callback, which keeps the URLs in key
// order. With keys [a, b, c] and a limit of 2 it tries a and b, then stops at index 2; if b fails,
// the URLs hold only a.
void AnnouncementPhotoUrls::loadFrom(int index) {
    // The limit counts keys tried, not URLs found, so a failed key is not replaced by a later one.
    const int end = m_limit > 0 ? std::min<int>(m_limit, int(m_keys.size())) : int(m_keys.size());
    // With no keys this holds at once, so loading finishes without a request.
    if (index >= end) {
        m_loaded = true;
        emit urlsChanged();
        return;
    }
    run(
        photoUrlOf(container(), m_keys[index]),
        [this, index](std::optional<QString> url) {
            if (url) {
                // Announced after each URL, so thumbnails can appear while later ones are still
                // being looked up.
                m_urls << *url;
                emit urlsChanged();
            }
            loadFrom(index + 1);
        },
        [this, index](std::exception_ptr) { loadFrom(index + 1); });
}

} // namespace kestrin

#include "moc_announcements_view_model.cpp"
