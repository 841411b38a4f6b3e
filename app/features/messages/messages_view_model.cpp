#include "messages_view_model.h"

#include "core/sync/write_refresh.h"

#include "message_rules.h"

#include "core/backend/backend_client_provider.h"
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
        const QDateTime now = nowFunction(container()->read(clockProvider))();
        QList<ThreadRow> rows;
        rows.reserve(threads.size());
        for (const MessageThread &t : threads)
            rows << threadRow(t, now);
        const int before = count();
        m_threads.setRecords(rows);
        if (count() != before)
            emit countChanged();
    });
    // Every change to a message this user may see (new ones, read times,
    // in any thread) reloads the list, once per burst.
    SupabaseClient *client = liveClientOf(*container());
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
    const std::optional<QString> school = firstSchoolOf(user);
    if (!school)
        co_return std::nullopt;
    const std::shared_ptr<MessageRepository> repo = container->read(messageRepositoryProvider);
    auto creating = repo->createThread(body, childId, *school, user->authUser.id(), subject, ids);
    const MessageThread thread = co_await creating;
    container->notifier(messageThreadsProvider).addThread(thread);
    co_return thread;
}

UnsentThread threadIdsForSend(const std::optional<UnsentThread> &unsent, const QString &subject, const QString &body,
                              const std::optional<QString> &childId, const std::function<QString()> &newId) {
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

void NewThreadViewModel::attached() {
    follow(visibleChildrenProvider, [this](const AsyncValue<QList<Child>> &state) {
        if (const auto *children = state.valueOrNull()) {
            const bool first = !m_children;
            m_children = *children;
            if (first)
                emit childrenReadyChanged();
        }
    });
}

bool NewThreadViewModel::openChildPicker() {
    if (!m_children)
        return false;
    m_pickerQuery.clear();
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
    m_pickerShown = childPickerChoices(m_children.value_or(QList<Child>{}), m_pickerQuery);
    QList<ChildChoiceRow> rows;
    rows.reserve(m_pickerShown.size());
    for (const Child &c : m_pickerShown)
        rows << ChildChoiceRow{c.id, c.fullName(), c.className.value_or(QString()), c.initials(),
                               c.photoUrl.value_or(QString())};
    m_picker.setRecords(rows);
    emit pickerChanged();
}

QString NewThreadViewModel::pickerEmptyText() const { return childPickerNoMatchText(m_pickerQuery); }

void NewThreadViewModel::childPicked(const QString &childId) {
    for (const Child &c : m_pickerShown)
        if (c.id == childId) {
            m_child = c;
            emit childChanged();
            return;
        }
}

void NewThreadViewModel::clearChild() {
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
    m_unsent = threadIdsForSend(m_unsent, m_subject.trimmed(), m_message.trimmed(), childId(),
                                [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); });
    runAction(
        m_sending,
        [c = container(), unsent = *m_unsent] {
            return startThread(c, unsent.subject, unsent.body, unsent.childId, unsent.ids);
        },
        [this](std::optional<MessageThread> thread) {
            if (!thread) { // without a user or a school nothing is said
                m_sending.set(false);
                return;
            }
            emit created(threadLocation(thread->id), thread->subject);
        },
        AfterSuccess::StayBusy);
}

} // namespace kestrin

#include "moc_messages_view_model.cpp"
