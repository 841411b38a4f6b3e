/*
 * Feeds the conversation list and the sheet that starts a new conversation. The list turns each
 * loaded thread into a tile row and reloads on live changes or a pull. The sheet's send() gives
 * the conversation its ids, then sendUnsentThread() keeps it in memory and the local store, has
 * startThread() create it at the backend and releases it once it is made. An attempt that fails or
 * is cut short leaves it kept, and the next sheet reads it back and offers it under the same ids.
 * The order of keep, create and release is what makes a retry repeatable.
 */
#include "messages_view_model.h"

#include "core/sync/write_refresh.h"

#include "message_rules.h"

#include "core/backend/backend_client_provider.h"
#include "core/db/entity_cache_service.h"
#include "core/logging.h"
#include "data/models/row_reader.h"
#include "data/repositories/message_repository.h"
#include "features/auth/signed_in_user.h"
#include "features/classes/class_providers.h"
#include "support/clock.h"

#include <QUuid>

namespace kestrin {

ThreadRow threadRow(const MessageThread &thread, const QDateTime &now) {
    ThreadRow r;
    r.threadId = thread.id;
    r.subject = thread.subject;
    r.childName = thread.childName.value_or(QString());
    if (thread.lastMessage) {
        r.hasLast = true;
        r.lastBody = thread.lastMessage->body;
        r.timeText = thread.lastMessage->timeFormatted(now);
    }
    // The flag and the text follow the same count and agree: both show nothing at zero or below.
    r.unread = thread.unreadCount > 0;
    r.unreadText = unreadBadgeText(thread.unreadCount);
    r.closed = thread.isClosed;
    return r;
}

QString threadLocation(const QString &threadId) { return QStringLiteral("/messages/thread/") + threadId; }

// --- MessagesViewModel -------------------------------------------------------

MessagesViewModel::~MessagesViewModel() = default;

void MessagesViewModel::attached() {
    bindAsync(messageThreadsProvider, &m_state, [this](const QList<MessageThread> &threads) {
        // Read once for the whole list, so that the times on all tiles are worked out from the
        // same moment.
        const QDateTime now = nowFunction(container()->read(clockProvider))();
        QList<ThreadRow> rows;
        rows.reserve(threads.size());
        for (const MessageThread &t : threads)
            rows << threadRow(t, now);
        // Taken before the records are replaced, since count() reads the model. A reload that
        // changes texts but not the number of rows emits no countChanged().
        const int before = count();
        m_threads.setRecords(rows);
        if (count() != before)
            emit countChanged();
    });
    // Every change to a message this user may see (new ones, read times,
    // in any thread) reloads the list, once per burst.
    SupabaseClient *client = liveClientOf(*container());
    // The callback captures the container itself, as it needs nothing of the view model.
    ProviderContainer *c = container();
    if (client)
        m_changes = std::make_unique<MessageChanges>(
        *client, QStringLiteral("staff-thread-list"), QString(), nullptr,
        [c] {
            c->invalidate(messageThreadsProvider);
            refreshAfterWrite(*c, QStringLiteral("messages"));
        },
        this);
}

void MessagesViewModel::setRefreshing(bool on) {
    if (on == m_refreshing)
        return;
    m_refreshing = on;
    emit refreshingChanged();
}

void MessagesViewModel::refresh() {
    if (!container() || m_refreshing)
        return;
    // Both endings below clear the flag; if one did not, each later pull would stop at the check
    // above.
    setRefreshing(true);
    // The list shows its own error; the pull only ends.
    run(
        container()->notifier(messageThreadsProvider).refresh(), [this] { setRefreshing(false); },
        [this](std::exception_ptr) { setRefreshing(false); });
}

// --- NewThreadViewModel ------------------------------------------------------

QCoro::Task<std::optional<MessageThread>> startThread(ProviderContainer *container, QString subject, QString body,
                                                      std::optional<QString> childId,
                                                      MessageRepository::NewThreadIds ids) {
    auto userTask = container->future(currentUserProvider);
    const MaybeUser user = co_await userTask;
    // No user and a user without a school both end as an empty answer, whereas a backend failure
    // is thrown to the caller.
    const std::optional<QString> school = firstSchoolOf(user);
    if (!school)
        co_return std::nullopt;
    const std::shared_ptr<MessageRepository> repo = container->read(messageRepositoryProvider);
    auto creating = repo->createThread(body, childId, *school, user->authUser.id(), subject, ids);
    const MessageThread thread = co_await creating;
    // Reached only once the backend has answered. A thread that a retry returns again replaces its
    // earlier entry by id.
    container->notifier(messageThreadsProvider).addThread(thread);
    co_return thread;
}

UnsentThread threadIdsForSend(const std::optional<UnsentThread> &unsent, const QString &subject, const QString &body,
                              const std::optional<QString> &childId, const std::function<QString()> &newId) {
    // A retry with the same subject, body and child returns the old ids. Changing the body from
    // "Trip" to "Trip on Friday" makes it another conversation with two new ids. send() passes
    // trimmed texts, so a blank added at the end still counts as the same.
    if (unsent && unsent->subject == subject && unsent->body == body && unsent->childId == childId)
        return *unsent;
    UnsentThread next;
    next.ids.clientId = newId();
    next.ids.messageId = newId();
    next.subject = subject;
    next.body = body;
    next.childId = childId;
    return next;
}

// --- UnsentThreads -----------------------------------------------------------

namespace {
// One fixed row id, so a newly kept conversation overwrites the one before it.
const QString kUnsentRow = QStringLiteral("new_thread");

EntityCacheService::Json unsentRow(const UnsentThread &t) {
    EntityCacheService::Json row = EntityCacheService::Json::object();
    row["id"] = kUnsentRow.toStdString();
    row["client_id"] = t.ids.clientId.toStdString();
    row["message_id"] = t.ids.messageId.toStdString();
    row["subject"] = t.subject.toStdString();
    row["body"] = t.body.toStdString();
    row["child_id"] = row::toJson(t.childId);
    return row;
}

// QUuid also parses the braced form of 38 characters; the length test leaves the plain form that
// createUuid() gives here. An id of all zeros is refused too, because QUuid reports it as null,
// just like a failed parse.
bool isId(const QString &text) { return !QUuid::fromString(text).isNull() && text.size() == 36; }

std::optional<UnsentThread> unsentOf(const EntityCacheService::Json &row) {
    UnsentThread t;
    t.ids.clientId = row::optText(row, "client_id").value_or(QString());
    t.ids.messageId = row::optText(row, "message_id").value_or(QString());
    // A row lacking either id counts as nothing kept, while ids that are present but malformed are
    // replaced below.
    if (t.ids.clientId.isEmpty() || t.ids.messageId.isEmpty())
        return std::nullopt;
    if (!isId(t.ids.clientId) || !isId(t.ids.messageId)) {
        // A damaged entry: no backend ever stored a conversation under these
        // ids, so the text the user wrote goes out under new ones.
        qCWarning(lcMessages).noquote() << "[Messages] unsent conversation had unreadable ids; it gets new ones";
        // Both ids are renewed even when only one was damaged.
        t.ids.clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        t.ids.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    t.subject = row::optText(row, "subject").value_or(QString());
    t.body = row::optText(row, "body").value_or(QString());
    t.childId = row::optText(row, "child_id");
    return t;
}
} // namespace

// An unconfirmed conversation is kept until it is known made, however long that takes.
static const KeptCacheKind keptUnsentThreads(QString::fromLatin1(UnsentThreads::kKind));

UnsentThreads::UnsentThreads(std::shared_ptr<EntityCacheService> cache) : m_cache(std::move(cache)) {}

// The key of m_kept. Without a cache or an owner it is empty, and the conversation is kept under
// that empty key.
QString UnsentThreads::owner() const { return m_cache ? m_cache->owner().value_or(QString()) : QString(); }

QCoro::Task<std::optional<UnsentThread>> UnsentThreads::read() {
    // Fixed before the wait: if the user changes while the store is read, the result is still
    // filed under the user it was asked for.
    const QString key = owner();
    if (auto it = m_kept.constFind(key); it != m_kept.constEnd())
        co_return *it;
    // This copy of the pointer keeps the cache service alive across the wait.
    auto cache = m_cache;
    if (!cache)
        co_return std::nullopt;
    std::optional<UnsentThread> kept;
    try {
        auto reading = cache->get(QString::fromLatin1(kKind), kUnsentRow);
        const std::optional<EntityCacheService::Json> row = co_await reading;
        if (row)
            kept = unsentOf(*row);
    } catch (const std::exception &e) {
        // A failed read ends like an empty store. Nothing is put in m_kept, so the next read()
        // asks the store again.
        qCWarning(lcMessages).noquote() << "[Messages] unsent conversation not read:" << e.what();
    }
    // Looked up afresh, as keep() may have run during the wait. Its conversation is newer than the
    // row, and the row must not overwrite it.
    if (auto it = m_kept.constFind(key); it != m_kept.constEnd())
        co_return *it; // kept meanwhile
    // Remembered in memory because release() looks only there.
    if (kept)
        m_kept.insert(key, *kept);
    co_return kept;
}

QCoro::Task<void> UnsentThreads::keep(UnsentThread thread) {
    // Memory comes first, so the conversation is held even if the write below fails. That failure
    // is logged and not thrown, and the send goes on.
    m_kept.insert(owner(), thread);
    auto cache = m_cache;
    if (!cache)
        co_return;
    try {
        auto write = cache->put(QString::fromLatin1(kKind), kUnsentRow, unsentRow(thread));
        co_await write;
    } catch (const std::exception &e) {
        qCWarning(lcMessages).noquote() << "[Messages] unsent conversation kept in memory only:" << e.what();
    }
}

QCoro::Task<void> UnsentThreads::release(QString clientId) {
    auto it = m_kept.find(owner());
    // If A's answer arrives after B was kept, the ids differ and B stays.
    if (it == m_kept.end() || it->ids.clientId != clientId)
        co_return; // another conversation is kept now
    // Erased before any wait, because another call could change the hash meanwhile and leave the
    // iterator invalid.
    m_kept.erase(it);
    auto cache = m_cache;
    if (!cache)
        co_return;
    try {
        sql::Batch batch;
        if (!cache->addRemove(batch, QString::fromLatin1(kKind), kUnsentRow))
            co_return;
        auto run = cache->database()->batch(std::move(batch));
        co_await run;
    } catch (const std::exception &e) {
        // Not thrown: the conversation is already made, and an error here would report the send as
        // failed. The row then stays in the store with its ids unchanged.
        qCWarning(lcMessages).noquote() << "[Messages] unsent conversation not released:" << e.what();
    }
}

// The cache is watched, so another cache service brings a new UnsentThreads whose memory starts
// empty.
const Provider<std::shared_ptr<UnsentThreads>> unsentThreadsProvider(
    "unsentThreadsProvider", [](Ref ref) { return std::make_shared<UnsentThreads>(ref.watch(entityCacheServiceProvider)); });

QCoro::Task<std::optional<MessageThread>> sendUnsentThread(ProviderContainer *container, UnsentThread thread) {
    const std::shared_ptr<UnsentThreads> unsent = container->read(unsentThreadsProvider);
    // Kept in the local store before the request leaves: sent again (after a
    // failure, or by the app started again), the conversation is made once.
    auto keeping = unsent->keep(thread);
    co_await keeping;
    auto starting = startThread(container, thread.subject, thread.body, thread.childId, thread.ids);
    const std::optional<MessageThread> made = co_await starting;
    // An empty answer or an exception from startThread() skips the release, so the conversation
    // stays kept for a retry.
    if (made) {
        auto releasing = unsent->release(thread.ids.clientId);
        co_await releasing;
    }
    co_return made;
}

// --- NewThreadViewModel (the sheet) -------------------------------------------

void NewThreadViewModel::attached() {
    // The children and the kept conversation load independently and may arrive in either order.
    // selectPendingChild() is therefore called from both sides and acts once it has both.
    follow(visibleChildrenProvider, [this](const AsyncValue<QList<Child>> &state) {
        if (const auto *children = state.valueOrNull()) {
            // childrenReady turns true once and is not taken back here, so only the first list
            // emits its signal; later lists just replace the children.
            const bool first = !m_children;
            m_children = *children;
            if (first)
                emit childrenReadyChanged();
            selectPendingChild();
        }
    });
    run(
        container()->read(unsentThreadsProvider)->read(),
        [this](std::optional<UnsentThread> unsent) {
            if (unsent)
                offerUnsent(*unsent);
        },
        [](std::exception_ptr) {}); // read() logs its own failure

}

void NewThreadViewModel::offerUnsent(const UnsentThread &unsent) {
    // Only a sheet the user has not started to fill takes it.
    if (m_unsent || m_sending || !m_subject.isEmpty() || !m_message.isEmpty() || m_child)
        return;
    // Remembered here so that an unchanged Send finds the same ids in threadIdsForSend().
    m_unsent = unsent;
    m_subject = unsent.subject;
    m_message = unsent.body;
    // The members were set directly, not through their properties, so the signals have to be
    // emitted by hand.
    emit subjectChanged();
    emit messageChanged();
    m_pendingChildId = unsent.childId;
    selectPendingChild();
}

void NewThreadViewModel::selectPendingChild() {
    if (!m_pendingChildId || !m_children)
        return;
    for (const Child &c : *m_children)
        if (c.id == *m_pendingChildId) {
            m_child = c;
            emit childChanged();
            break;
        }
    // Cleared even when no child matched, so a later load of the children does not select one
    // unasked.
    m_pendingChildId.reset();
}

bool NewThreadViewModel::openChildPicker() {
    if (!m_children)
        return false;
    m_pickerQuery.clear();
    // Rebuilt at each opening, from the children as they are now and with the query empty.
    refreshPicker();
    return true;
}

void NewThreadViewModel::setPickerQuery(const QString &query) {
    if (query == m_pickerQuery)
        return;
    m_pickerQuery = query;
    refreshPicker();
}

void NewThreadViewModel::refreshPicker() {
    // The full children behind the rows are held as well: childPicked() gets only an id and looks
    // it up here.
    m_pickerShown = childPickerChoices(m_children.value_or(QList<Child>{}), m_pickerQuery);
    QList<ChildChoiceRow> rows;
    rows.reserve(m_pickerShown.size());
    for (const Child &c : m_pickerShown)
        rows << ChildChoiceRow{c.id, c.fullName(), c.className.value_or(QString()), c.initials(),
                               c.photoUrl.value_or(QString())};
    m_picker.setRecords(rows);
    // One signal serves the query, the count and the empty text, which all change with the filter.
    emit pickerChanged();
}

QString NewThreadViewModel::pickerEmptyText() const { return childPickerNoMatchText(m_pickerQuery); }

void NewThreadViewModel::childPicked(const QString &childId) {
    // A pick by hand overrides the offered child. An id that is not among those shown leaves the
    // selected child as it was.
    m_pendingChildId.reset();
    for (const Child &c : m_pickerShown)
        if (c.id == childId) {
            m_child = c;
            emit childChanged();
            return;
        }
}

void NewThreadViewModel::clearChild() {
    // Comes before the check: an offered child may still be waiting for the children to load, and
    // it would otherwise appear after being cleared.
    m_pendingChildId.reset();
    if (!m_child)
        return;
    m_child.reset();
    emit childChanged();
}

void NewThreadViewModel::send() {
    if (m_sending || !container())
        return;
    if (const std::optional<QString> error = newThreadError(m_subject, m_message)) {
        emit notice(*error);
        return;
    }
    // Busy from the click; made, the sheet closes and stays busy on its way
    // out, so that a second click starts nothing more.
    // A retry of the same conversation keeps its ids: one is stored.
    // An offered conversation's child counts while the children still load.
    const std::optional<QString> child = m_pendingChildId ? m_pendingChildId : childId();
    // Stored before the request starts, so that after a failure the next Send can compare with it
    // and reuse its ids.
    m_unsent = threadIdsForSend(m_unsent, m_subject.trimmed(), m_message.trimmed(), child,
                                [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); });
    runAction(
        m_sending, [c = container(), unsent = *m_unsent] { return sendUnsentThread(c, unsent); },
        [this](std::optional<MessageThread> thread) {
            if (!thread) {
                // With StayBusy a successful end leaves the flag set. An empty answer counts as
                // one, so it must be cleared by hand here or Send would stay blocked.
                m_sending.set(false);
                // A user without a school is told nothing; one whose school
                // is not known yet (the user was read from what this machine
                // kept, and it held none) is told that nothing was sent, and
                // the sheet keeps the conversation for another Send.
                if (container() && container()->read(currentUserProvider).isFromCache())
                    emit notice(tr("Your school is not known on this device yet, so nothing was sent. "
                                   "Try again once the server answers."));
                return;
            }
            emit created(threadLocation(thread->id), thread->subject);
        },
        AfterSuccess::StayBusy);
}

} // namespace kestrin

#include "moc_messages_view_model.cpp"
