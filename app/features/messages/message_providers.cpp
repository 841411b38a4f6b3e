/*
 * Loads the signed-in user's threads and messages through the message repository, asks the backend
 * directly whether a thread is closed, and patches the held lists after a send, a new thread or a
 * read mark. The list loaders wait for the user first and pass the repository's from-cache mark on
 * to the provider's state. A send or a read mark goes to the backend before the held list changes.
 * The patches apply only to a list that holds data; one that is loading or failed is left to its
 * own reload.
 */
#include "message_providers.h"

#include "core/sync/write_refresh.h"

#include <algorithm>

#include "message_rules.h"

#include "core/backend/backend_client_provider.h"
#include "core/sync/reconnect_refresh.h"
#include "data/repositories/message_repository.h"
#include "features/auth/signed_in_user.h"
#include "support/clock.h"

namespace kestrin {

namespace {

// Class-scoped staff see only the threads of their class.
QCoro::Task<QList<MessageThread>> loadThreads(Ref ref) {
    // The user and the repository are both taken from the ref before the first co_await. The ref
    // may be unmounted by the time the user is known, so mounted() is asked before anything more
    // is read.
    auto userTask = watchSignedInUser(ref);
    const std::shared_ptr<MessageRepository> repo = ref.watch(messageRepositoryProvider);
    const MaybeUser user = co_await userTask;
    const std::optional<QString> school = firstSchoolOf(user);
    if (!school || !ref.mounted())
        co_return QList<MessageThread>{};
    auto read = repo->readThreads(*school, user->authUser.id(), scopedClassOf(*user));
    const repo::Fetched<QList<MessageThread>> fetched = co_await read;
    // Set after the wait because only the answer tells whether it came from the cache; addThread()
    // later carries the same mark on.
    ref.markFromCache(fetched.fromCache());
    co_return fetched.value;
}

// A conversation is the signed-in user's: signed out (or without a school)
// nothing shows, and another user's sign-in drops what the last one saw.
QCoro::Task<QList<Message>> loadMessages(Ref ref, QString threadId) {
    auto userTask = watchSignedInUser(ref);
    const std::shared_ptr<MessageRepository> repo = ref.watch(messageRepositoryProvider);
    const MaybeUser user = co_await userTask;
    if (!firstSchoolOf(user) || !ref.mounted())
        co_return QList<Message>{};
    // Checked after the user, so a signed-out caller with a bad id gets an empty list and no
    // error. The error text holds at most 64 characters of the id, however long the text passed in
    // was.
    if (!isThreadId(threadId))
        throw InvalidThreadIdError("not a thread id: " + threadId.left(64).toStdString());
    auto read = repo->readMessages(threadId);
    const repo::Fetched<QList<Message>> fetched = co_await read;
    ref.markFromCache(fetched.fromCache());
    co_return fetched.value;
}

QCoro::Task<bool> loadClosed(Ref ref, QString threadId) {
    if (!isThreadId(threadId))
        co_return false;
    // Taken with read, not watch: a change of the client does not run this query again.
    SupabaseClient *client = ref.read(supabaseClientProvider);
    auto query = client->from(QStringLiteral("message_threads"));
    query.select(QStringLiteral("is_closed")).eq("id", threadId).single();
    Json row;
    try {
        row = co_await query.execute();
    } catch (const BackendException &) {
        co_return false; // no such thread, several, or no answer: open
    }
    if (!row.is_object())
        co_return false;
    const auto it = row.find("is_closed");
    // A row without the field, or with a null or a text in it, counts as open. The type test must
    // come before get<bool>(), which throws on a value of another type.
    co_return it != row.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

QCoro::Task<QList<MessageThread>> MessageThreadsNotifier::build() { return loadThreads(ref()); }

QCoro::Task<void> MessageThreadsNotifier::refresh() {
    ProviderContainer &container = ref().container();
    container.invalidate(messageThreadsProvider);
    // Asked for after the invalidation, so that the wait is for the new load and not for the one
    // just dropped.
    auto reload = container.future(messageThreadsProvider);
    co_await reload;
}

void MessageThreadsNotifier::addThread(const MessageThread &thread) {
    const AsyncValue<QList<MessageThread>> &held = state();
    if (!held.isData())
        return;
    QList<MessageThread> next = held.value();
    // A conversation answered again (its first answer lost) is listed once.
    next.removeIf([&thread](const MessageThread &t) { return t.id == thread.id; });
    // With [A, B] held and B answered again, the old B is removed first and the new one put on
    // top: [B, A].
    next.prepend(thread);
    // The from-cache mark is carried over: adding one thread does not make a list read from the
    // cache count as fresh.
    setState(AsyncValue<QList<MessageThread>>::data(std::move(next), held.isFromCache()));
}

QCoro::Task<QList<Message>> ThreadMessagesNotifier::build() { return loadMessages(ref(), m_threadId); }

QCoro::Task<std::optional<Message>> ThreadMessagesNotifier::sendMessage(QString body, std::optional<QString> messageId) {
    // A copy of the ref, held in the coroutine's frame, so that mounted() can still be asked after
    // the backend has answered.
    const Ref owner = ref();
    // The sender is the session's user: sending needs no profile read (one
    // that failed, or is still under way, holds nothing up).
    const std::optional<AuthUser> user = owner.read(supabaseClientProvider)->auth().currentUser();
    if (!user || user->id().isEmpty())
        co_return std::nullopt;
    if (!isThreadId(m_threadId))
        throw InvalidThreadIdError("not a thread id");
    const std::shared_ptr<MessageRepository> repo = owner.read(messageRepositoryProvider);
    auto sending = repo->sendMessage(body, user->id(), m_threadId, messageId);
    // A failed send throws here, before the held list is touched.
    const Message sent = co_await sending;
    // A reload that started meanwhile (or a held error) is left alone: the
    // reload's answer replaces the list. A message already shown is not added twice.
    if (owner.mounted() && state().isData() &&
        std::none_of(state().value().begin(), state().value().end(), [&sent](const Message &m) { return m.id == sent.id; })) {
        QList<Message> next = state().value();
        next << sent;
        setState(AsyncValue<QList<Message>>::data(std::move(next), state().isFromCache()));
    }
    co_return sent;
}

QCoro::Task<void> ThreadMessagesNotifier::markRead() {
    const Ref owner = ref();
    // The container may be gone when the backend answers. Its pointer and its alive flag are
    // therefore taken before the first wait, and the flag is tested before the pointer is used
    // again.
    ProviderContainer *container = &owner.container();
    const std::shared_ptr<const bool> alive = container->aliveFlag();
    auto userTask = owner.future(currentUserProvider);
    const MaybeUser user = co_await userTask;
    if (!user || !isThreadId(m_threadId))
        co_return;
    const QString userId = user->authUser.id();
    const std::shared_ptr<MessageRepository> repo = owner.read(messageRepositoryProvider);
    auto marking = repo->markThreadRead(m_threadId, userId);
    co_await marking;
    // The unread figures elsewhere (the home page's) count these no more.
    if (*alive)
        refreshAfterWrite(*container, QStringLiteral("messages"));
    // The refresh above comes first because the backend has changed even if this conversation was
    // closed meanwhile. Only the patch of the held list needs a mounted notifier with data.
    if (!owner.mounted() || !state().isData())
        co_return;
    const QDateTime now = nowFunction(owner.read(clockProvider))();
    QList<Message> next = markedReadBy(state().value(), userId, now);
    // When no message changed, for example in a thread already read, the state is not set again.
    if (next != state().value())
        setState(AsyncValue<QList<Message>>::data(std::move(next), state().isFromCache()));
}

QList<Message> markedReadBy(const QList<Message> &messages, const QString &userId, const QDateTime &now) {
    // For user A, the messages [A unread, B unread, B read at 9:00] change only in the second,
    // which gets `now`. An earlier read time is kept, so marking twice leaves the first mark's
    // time.
    QList<Message> out = messages;
    for (Message &m : out)
        if (m.senderId != userId && !m.readAt)
            m.readAt = now;
    return out;
}

const AsyncNotifierProvider<MessageThreadsNotifier> messageThreadsProvider("messageThreadsProvider");
// Takes the provider in its constructor, so it has to stand below it: the statics of one source
// file are initialised from top to bottom.
static const RefreshOnReconnect messageThreadsOnReconnect(messageThreadsProvider);

const Family<ThreadMessagesProvider, QString> threadMessagesProvider(
    "threadMessagesProvider", [](const QString &threadId, const std::string &name, const FamilyBase *family) {
        // The inner lambda holds its own copy of the id, since it may run after the reference
        // passed in here has ended.
        return std::make_unique<ThreadMessagesProvider>(
            name, [threadId] { return std::make_unique<ThreadMessagesNotifier>(threadId); }, false, family);
    });
static const RefreshOnReconnect threadMessagesOnReconnect(threadMessagesProvider);

const Family<FutureProvider<bool>, QString> threadClosedProvider =
    futureFamily<bool, QString>("threadClosedProvider", &loadClosed, /*autoDispose=*/true);

} // namespace kestrin
