/*
 * Reads and writes message threads and their messages at the backend, and keeps a copy of the rows
 * read in the entity cache for offline use. Each of the two lists has a network reading and a
 * cache reading, which repo::readThrough joins; the network reading resolves names in a lookup of
 * its own and stores them inside the cached rows, since the cache reading makes no lookup. Writes
 * go straight to the backend and leave the cache as it is. A new message or thread travels under
 * an id fixed before the request, so code 23505 (unique violation) on a repeat is taken as a sign
 * that an earlier attempt arrived, and the stored row is read instead.
 */
#include "data/repositories/message_repository.h"

#include "core/backend/backend_client_provider.h"
#include "core/logging.h"
#include "data/repositories/repository_support.h"
#include "support/clock.h"

#include <QSet>
#include <QUuid>

#include <algorithm>

namespace kestrin {

// A thread comes with its newest message alone and the number of its
// unread messages, counted by the backend: the list costs the same however
// long its threads are.
const QString MessageRepository::kThreadSelect = QStringLiteral(
    "*, last:messages(id, thread_id, sender_id, body, read_at, created_at), unread:messages(count)");
// The network read of a thread and both ways sendMessage obtains its stored row use this list, so
// Message::fromRow meets the same columns from each of them. The embedded "last" message above
// names the same columns.
const QString MessageRepository::kMessageSelect = QStringLiteral("id, thread_id, sender_id, body, read_at, created_at");

namespace {
// This is the cache kind and, in createThreadThroughTables, also the table name given to from(),
// so it cannot be changed for the cache alone; the same goes for kMessageKind.
const QString kThreadKind = QStringLiteral("message_threads");
const QString kMessageKind = QStringLiteral("messages");
// The four "__" keys are not backend columns. They are added to rows here before those are cached
// and read back by the same spelling, so renaming one leaves rows already cached without their
// name or count.
const char *kChildName = "__child_name";
const char *kSenderName = "__sender_name";
const char *kUnreadCount = "__unread_count";
const char *kUnreadUser = "__unread_user";

// The count of an embedded `unread:messages(count)`: [{"count": n}].
int unreadCountOf(const Json &thread) {
    // Any other shape, such as a missing key, an empty array or a negative count, ends in the
    // throw below rather than passing as zero unread messages.
    const Json *unread = row::find(thread, "unread");
    if (unread && unread->is_array() && unread->size() == 1 && unread->front().is_object()) {
        const auto it = unread->front().find("count");
        if (it != unread->front().end() && it->is_number_integer() && it->get<qint64>() >= 0)
            return int(it->get<qint64>());
    }
    throw RecordFormatError("message_threads.unread: expected [{\"count\": n}]");
}

// The thread row as the list reads it and the cache keeps it: the thread's
// columns, its newest message as its one embedded message, and the count of
// its unread messages.
Json threadSummary(const Json &thread, const QString &userId) {
    // Read first, so that a row with a malformed count throws before anything is built from it.
    const int unread = unreadCountOf(thread);
    Json out = Json::object();
    // The two aliases exist only in the query. "last" comes back below under "messages" and
    // "unread" as a plain number, so the summary keeps neither alias.
    for (auto it = thread.begin(); it != thread.end(); ++it)
        if (it.key() != "last" && it.key() != "unread")
            out[it.key()] = it.value();
    Json messages = Json::array();
    // At most one message arrives here, because the query limits "last" to 1. A thread without
    // messages gets an empty array.
    for (const Json *m : row::optObjectArray(thread, "last"))
        messages.push_back(*m);
    out["messages"] = std::move(messages);
    out[kUnreadCount] = unread;
    // The count leaves out messages this user sent, so it holds for this user alone; the id kept
    // beside it lets threadFromSummary tell whose count it is.
    out[kUnreadUser] = userId.toStdString();
    return out;
}

// A thread row as summarised above (or cached earlier with all its
// messages, which are counted then). The count is the one read for this
// user; read for another, only the embedded message counts.
MessageThread threadFromSummary(const Json &summary, const QString &userId, const QHash<QString, QString> &names,
                                const std::optional<QString> &childName) {
    // fromRow runs first and its own count stands unless the stored one applies. For a row cached
    // with 7 unread for one user and opened by another, the 7 is ignored; opened by the same user,
    // it replaces the count fromRow made from the one embedded message.
    MessageThread t = MessageThread::fromRow(summary, userId, names, childName);
    const Json *unread = row::find(summary, kUnreadCount);
    const Json *reader = row::find(summary, kUnreadUser);
    if (unread && unread->is_number_integer() && reader && reader->is_string() &&
        QString::fromStdString(reader->get<std::string>()) == userId)
        t.unreadCount = int(unread->get<qint64>());
    return t;
}

// The list keeps the order of first appearance and the set answers whether a value was met before,
// so a, b, a gives a, b without searching the list each time.
void addOnce(QStringList &list, QSet<QString> &seen, const QString &value) {
    if (!seen.contains(value)) {
        seen.insert(value);
        list << value;
    }
}

QList<FilterValue> filterValues(const QStringList &texts) {
    QList<FilterValue> out;
    for (const QString &t : texts)
        out << FilterValue(t);
    return out;
}

// An id without an entry gives nullopt, which keeps "name not known" apart from an empty name.
std::optional<QString> nameIn(const QHash<QString, QString> &names, const QString &id) {
    auto it = names.constFind(id);
    if (it == names.constEnd())
        return std::nullopt;
    return *it;
}
} // namespace

// Without a clock the one from nowFunction(nullptr) is used, so m_now can be called without a
// check.
MessageRepository::MessageRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache, Clock now)
    : m_client(client), m_cache(std::move(cache)),
      m_now(now ? std::move(now) : nowFunction(nullptr)) {}

// Looks up all ids in one request. A profile without full_name is named "User", while an id for
// which no row came back has no entry at all. An empty list is answered without a request.
QCoro::Task<QHash<QString, QString>> MessageRepository::resolveNames(QStringList userIds) {
    QHash<QString, QString> names;
    if (userIds.isEmpty())
        co_return names;
    try {
        // The lookup sits in its own try because names are an addition: a BackendException here
        // must not fail the list or the sent message that asked for them.
        auto query = m_client.from(QStringLiteral("user_profiles"));
        query.select(QStringLiteral("id, full_name")).inFilter("id", filterValues(userIds));
        const Json answer = co_await query.execute();
        for (const Json &p : repo::rowsOf(answer))
            names.insert(row::requireText(p, "id"), row::optText(p, "full_name").value_or(QStringLiteral("User")));
    } catch (const BackendException &) {
        names.clear(); // a lookup the backend does not answer names no one
    }
    co_return names;
}

// Works as resolveNames does, but first and last name are both required and joined by one space:
// "Ada" and "Berg" give "Ada Berg". There is no substitute name, so a child not found stays
// without one.
QCoro::Task<QHash<QString, QString>> MessageRepository::resolveChildNames(QStringList childIds) {
    QHash<QString, QString> names;
    if (childIds.isEmpty())
        co_return names;
    try {
        auto query = m_client.from(QStringLiteral("children"));
        query.select(QStringLiteral("id, first_name, last_name")).inFilter("id", filterValues(childIds));
        const Json answer = co_await query.execute();
        for (const Json &c : repo::rowsOf(answer))
            names.insert(row::requireText(c, "id"),
                         row::requireText(c, "first_name") + QLatin1Char(' ') + row::requireText(c, "last_name"));
    } catch (const BackendException &) {
        // Drops names collected before the exception, so the caller gets either the whole answer
        // or none of it.
        names.clear();
    }
    co_return names;
}

// The same read as readThreads for callers that need only the list; what else Fetched carries is
// dropped here.
QCoro::Task<QList<MessageThread>> MessageRepository::fetchThreads(QString schoolId, QString userId,
                                                                  std::optional<QString> classId) {
    auto read = readThreads(std::move(schoolId), std::move(userId), std::move(classId));
    const repo::Fetched<QList<MessageThread>> fetched = co_await read;
    co_return fetched.value;
}

QCoro::Task<repo::Fetched<QList<MessageThread>>> MessageRepository::readThreads(QString schoolId, QString userId,
                                                                                std::optional<QString> classId) {
    // The arguments are captured by copy, because they are needed both for the network reading and
    // for a later cache reading. The lambda itself is no coroutine: it passes the values on to a
    // member function, whose task does not depend on the lambda staying alive. It does hold this,
    // so the repository has to outlive the read.
    std::function<QCoro::Task<QList<MessageThread>>()> online = [this, schoolId, userId, classId]() {
        return fetchThreadsNetwork(schoolId, userId, classId);
    };
    std::function<QCoro::Task<std::optional<QList<MessageThread>>>()> offline = [this, schoolId, userId, classId]() {
        return fetchThreadsFromCache(schoolId, userId, classId);
    };
    auto read = repo::readThrough<QList<MessageThread>>(
        {lcMessages, QStringLiteral("[Messages] fetchThreads offline → cache: ")}, std::move(online),
        std::move(offline));
    co_return co_await read;
}

QCoro::Task<QList<MessageThread>> MessageRepository::fetchThreadsNetwork(QString schoolId, QString userId,
                                                                         std::optional<QString> classId) {
    auto query = m_client.from(QStringLiteral("message_threads"));
    query.select(kThreadSelect).eq("school_id", schoolId);
    // Class scope takes a request of its own, ahead of the thread query, to learn the ids of the
    // active children in the class. Threads without a child belong to no class and stay visible in
    // both branches below.
    if (classId) {
        auto childrenQuery = m_client.from(QStringLiteral("children"));
        childrenQuery.select(QStringLiteral("id")).eq("class_id", *classId).eq("is_active", true);
        const Json children = co_await childrenQuery.execute();
        QStringList ids;
        for (const Json &c : repo::rowsOf(children))
            ids << repo::idOf(c);
        // A class without active children gets only the threads without a child. The separate
        // branch avoids sending an "in" filter with no values.
        if (ids.isEmpty())
            query.orFilter({FilterCondition::isNull(QStringLiteral("child_id"))});
        else
            query.orFilter({FilterCondition::in(QStringLiteral("child_id"), filterValues(ids)),
                            FilterCondition::isNull(QStringLiteral("child_id"))});
    }
    // order() without further arguments sorts newest first, which fetchMessagesNetwork relies on
    // too, so the limit cuts off the oldest threads.
    query.order("created_at").limit(kThreadLimit);
    // This order and limit name the embedded "last", so they act within each thread: one newest
    // message per thread, not one message for the whole list.
    query.order("created_at", false, false, QStringLiteral("last")).limit(1, QStringLiteral("last"));
    // Both filters narrow the embedded rows that are counted and not the threads returned. With
    // five messages, two sent by this user and one of the others already read, the count is 2; a
    // thread with nothing unread still comes back, with 0.
    query.neq("unread.sender_id", userId).isNull(QStringLiteral("unread.read_at"));
    const Json answer = co_await query.execute();
    std::vector<Json> rows;
    for (const Json &t : repo::rowsOf(answer))
        rows.push_back(threadSummary(t, userId));

    // Ids are gathered over all threads before any lookup, so names cost at most two requests
    // however many threads there are.
    QStringList senders, children;
    QSet<QString> seenSenders, seenChildren;
    for (const Json &t : rows) {
        for (const Json *m : row::optObjectArray(t, "messages"))
            if (auto s = row::optText(*m, "sender_id"))
                addOnce(senders, seenSenders, *s);
        if (auto c = row::optText(t, "child_id"))
            addOnce(children, seenChildren, *c);
    }
    const QHash<QString, QString> senderNames = co_await resolveNames(senders);
    const QHash<QString, QString> childNames = co_await resolveChildNames(children);

    // The cached copy differs from the row only by the child's name, which the cache reading
    // needs. Sender names are not added to thread rows.
    std::vector<Json> payloads;
    payloads.reserve(rows.size());
    for (const Json &t : rows) {
        Json p = t;
        if (auto c = row::optText(t, "child_id"))
            p[kChildName] = row::toJson(nameIn(childNames, *c));
        payloads.push_back(std::move(p));
    }
    QList<MessageThread> threads;
    for (const Json &t : rows) {
        const auto child = row::optText(t, "child_id");
        threads << threadFromSummary(t, userId, senderNames, child ? nameIn(childNames, *child) : std::nullopt);
    }
    // Kept under the school's scope, the same one fetchThreadsFromCache lists; the two have to
    // agree or the rows are not found offline.
    auto keep = repo::writeThrough(m_cache, kThreadKind, std::move(payloads), repo::schoolScope(schoolId), lcMessages);
    co_await keep;
    co_return threads;
}

// Rebuilds the list from cached summaries, in the order the cache gives them. It answers a list in
// every case, an empty one when nothing is cached, and never nullopt.
QCoro::Task<std::optional<QList<MessageThread>>>
MessageRepository::fetchThreadsFromCache(QString schoolId, QString userId, std::optional<QString> classId) {
    const std::vector<Json> cached = co_await m_cache->list(kThreadKind, repo::schoolScope(schoolId));
    // Class-scoped staff see only their class's threads, offline too. The
    // class's children are known from the cached children rows; a child not
    // cached as active in the class keeps its threads hidden.
    std::optional<QSet<QString>> allowedChildren;
    // An unset optional means no class was asked for and nothing is filtered. A set but empty one
    // means no cached child qualifies, and then only threads without a child pass.
    if (classId) {
        allowedChildren.emplace();
        const std::vector<Json> children = co_await m_cache->list(QStringLiteral("children"));
        for (const Json &c : children) {
            // The children rows are examined field by field, so a row whose class_id or id is
            // missing or not text is passed over instead of failing the whole list.
            const Json *cls = row::find(c, "class_id");
            const Json *active = row::find(c, "is_active");
            const bool inClass = cls && cls->is_string() && QString::fromStdString(cls->get<std::string>()) == *classId;
            // Only an explicit false excludes a child; a cached row without a boolean is_active
            // still counts.
            const bool inactive = active && active->is_boolean() && !active->get<bool>();
            const Json *id = row::find(c, "id");
            if (inClass && !inactive && id && id->is_string())
                allowedChildren->insert(QString::fromStdString(id->get<std::string>()));
        }
    }
    QList<MessageThread> threads;
    for (const Json &t : cached) {
        const auto child = row::optText(t, "child_id");
        if (allowedChildren && child && !allowedChildren->contains(*child))
            continue;
        // The empty map is passed because thread rows hold no sender names; the child's name comes
        // from the key added when the row was cached.
        threads << threadFromSummary(t, userId, {}, row::optText(t, kChildName));
    }
    co_return threads;
}

QCoro::Task<QList<Message>> MessageRepository::fetchMessagesNetwork(QString threadId) {
    // The newest messages, turned back into time order: a long thread shows
    // its latest 500, not its first.
    auto query = m_client.from(QStringLiteral("messages"));
    query.select(kMessageSelect).eq("thread_id", threadId).order("created_at").limit(kMessageLimit);
    const Json answer = co_await query.execute();
    std::vector<Json> rows = repo::rowsOf(answer);
    // Of 620 messages the query gives number 620 down to 121; reversed, the list runs from 121 to
    // 620. The cached payloads are built from this order as well.
    std::reverse(rows.begin(), rows.end());

    QStringList senders;
    QSet<QString> seen;
    for (const Json &m : rows)
        if (auto s = row::optText(m, "sender_id"))
            addOnce(senders, seen, *s);
    const QHash<QString, QString> names = co_await resolveNames(senders);

    std::vector<Json> payloads;
    payloads.reserve(rows.size());
    QList<Message> messages;
    for (const Json &m : rows) {
        messages << Message::fromRow(m, names);
        Json p = m;
        const auto sender = row::optText(m, "sender_id");
        // The sender's name is stored with every message, so the cached thread can be shown
        // without a profile lookup.
        p[kSenderName] = row::toJson(sender ? nameIn(names, *sender) : std::nullopt);
        payloads.push_back(std::move(p));
    }
    auto keep = repo::writeThrough(m_cache, kMessageKind, std::move(payloads), repo::threadScope(threadId), lcMessages);
    co_await keep;
    co_return messages;
}

// Rebuilds the sender names from the messages themselves, then puts the messages in time order
// instead of relying on the order in which the cache lists them.
QCoro::Task<std::optional<QList<Message>>> MessageRepository::fetchMessagesFromCache(QString threadId) {
    auto list = m_cache->list(kMessageKind, repo::threadScope(threadId));
    const std::vector<Json> cached = co_await list;
    // The pointers refer into cached, which is const and lives to the end of this function, so
    // sorting moves small pairs and not whole rows.
    std::vector<std::pair<QDateTime, const Json *>> dated;
    QHash<QString, QString> names;
    for (const Json &m : cached) {
        dated.emplace_back(row::requireDateTime(m, "created_at"), &m);
        const Json *name = row::find(m, kSenderName);
        // One entry per sender: if cached messages carry different names for the same sender, the
        // last one read applies to all of that sender's messages.
        if (name && name->is_string())
            names.insert(row::requireText(m, "sender_id"), QString::fromStdString(name->get<std::string>()));
    }
    // Only the times are compared, and the sort is stable, so messages with the same created_at
    // keep their cached order. Comparing whole pairs would fall back to pointer values on a tie.
    std::stable_sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Message> messages;
    for (const auto &[at, m] : dated)
        messages << Message::fromRow(*m, names);
    co_return messages;
}

QCoro::Task<QList<Message>> MessageRepository::fetchMessages(QString threadId) {
    auto read = readMessages(std::move(threadId));
    const repo::Fetched<QList<Message>> fetched = co_await read;
    co_return fetched.value;
}

// Built like readThreads: two readings over a copied thread id, handed to repo::readThrough.
QCoro::Task<repo::Fetched<QList<Message>>> MessageRepository::readMessages(QString threadId) {
    std::function<QCoro::Task<QList<Message>>()> online = [this, threadId]() { return fetchMessagesNetwork(threadId); };
    std::function<QCoro::Task<std::optional<QList<Message>>>()> offline = [this, threadId]() {
        return fetchMessagesFromCache(threadId);
    };
    auto read = repo::readThrough<QList<Message>>(
        {lcMessages, QStringLiteral("[Messages] fetchMessages offline → cache: ")}, std::move(online),
        std::move(offline));
    co_return co_await read;
}

QCoro::Task<Message> MessageRepository::sendMessage(QString body, QString senderId, QString threadId,
                                                   std::optional<QString> messageId) {
    // The message carries its own id, so that a send repeated (by the network
    // layer after a lost answer, or by the user) stores it once.
    const QString id = messageId && !messageId->isEmpty() ? *messageId : QUuid::createUuid().toString(QUuid::WithoutBraces);
    Json row = Json::object();
    row["id"] = id.toStdString();
    row["thread_id"] = threadId.toStdString();
    row["sender_id"] = senderId.toStdString();
    row["body"] = body.toStdString();
    Json stored;
    // The flag carries the duplicate case out of the handler, because C++ does not allow co_await
    // inside a catch block. The same pattern is used twice in createThreadThroughTables.
    bool alreadyStored = false;
    try {
        auto query = m_client.from(QStringLiteral("messages"));
        query.insert(row).select(kMessageSelect).single();
        auto sending = query.execute();
        stored = co_await sending;
    } catch (const PostgrestException &e) {
        // 23505 is PostgreSQL's code for a unique violation; here it means a row with this id
        // exists. Any other refusal goes on to the caller.
        if (e.code() != QLatin1String("23505"))
            throw;
        alreadyStored = true; // an earlier send of this message reached the backend
    }
    if (alreadyStored) {
        auto query = m_client.from(QStringLiteral("messages"));
        // Reads the row the earlier send stored, so the caller gets that row's body and created_at
        // rather than values from this attempt.
        query.select(kMessageSelect).eq("id", id).single();
        auto reading = query.execute();
        stored = co_await reading;
    }
    // The name is looked up for the sender in the stored row. If that lookup fails, the message is
    // still returned, since it is already stored.
    const QStringList sender{row::requireText(stored, "sender_id")};
    const QHash<QString, QString> names = co_await resolveNames(sender);
    co_return Message::fromRow(stored, names);
}

namespace {
QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
} // namespace

// Tries the backend procedure first and goes through the tables when callOptionalProcedure gives
// no answer. An id made here is new on each call, so only a caller that keeps its ids and passes
// them again can finish an earlier attempt.
QCoro::Task<MessageThread> MessageRepository::createThread(QString body, std::optional<QString> childId,
                                                           QString schoolId, QString senderId, QString subject,
                                                           NewThreadIds ids) {
    // The ids make a repeated call (an answer lost, the app started again)
    // finish the conversation made first rather than start a second one.
    if (ids.clientId.isEmpty())
        ids.clientId = newUuid();
    if (ids.messageId.isEmpty())
        ids.messageId = newUuid();
    // With the optional migration: one call, one transaction at the backend;
    // the thread, its people and its first message are stored together or
    // not at all. The sender is the signed-in caller.
    Json args = Json::object();
    args["p_client_id"] = ids.clientId.toStdString();
    args["p_message_id"] = ids.messageId.toStdString();
    args["p_school_id"] = schoolId.toStdString();
    args["p_subject"] = subject.toStdString();
    args["p_child_id"] = row::toJson(childId);
    args["p_body"] = body.toStdString();
    auto call = repo::callOptionalProcedure(m_client, QStringLiteral("create_message_thread"), std::move(args),
                                            lcMessages);
    const std::optional<Json> answer = co_await call;
    Json thread;
    if (answer) {
        // An answer that is not an object is an error and not a reason to take the table path,
        // because the procedure has answered and may have stored the conversation.
        if (!answer->is_object())
            throw RecordFormatError("create_message_thread answered no thread");
        thread = *answer;
    } else {
        auto through = createThreadThroughTables(body, childId, schoolId, senderId, subject, ids);
        thread = co_await through;
    }

    // Only the id, the subject and, where found, the child's name are filled in; the other fields
    // keep their defaults.
    MessageThread t;
    t.id = repo::idOf(thread);
    // The stored subject: the one sent, or that of the conversation made first.
    t.subject = row::optText(thread, "subject").value_or(subject);
    if (const std::optional<QString> child = row::optText(thread, "child_id")) {
        const QStringList children{*child};
        const QHash<QString, QString> names = co_await resolveChildNames(children);
        t.childName = nameIn(names, *child);
    }
    co_return t;
}

// Returns the thread row, either as inserted or as found from an earlier attempt. An exception at
// any step leaves the earlier steps stored, and a repeat with the same ids continues from there.
QCoro::Task<Json> MessageRepository::createThreadThroughTables(QString body, std::optional<QString> childId,
                                                               QString schoolId, QString senderId, QString subject,
                                                               NewThreadIds ids) {
    // Without the procedure: the thread under the client's id, its people,
    // then its first message under its own id, each a request of its own.
    // Sent again, each step finds what an earlier attempt stored and adds
    // only what is missing, so the one conversation is finished: a thread
    // its guardians already see gets its first message then.
    const QString threadId = ids.clientId;
    Json threadRow = Json::object();
    threadRow["id"] = threadId.toStdString();
    threadRow["school_id"] = schoolId.toStdString();
    threadRow["subject"] = subject.toStdString();
    threadRow["child_id"] = row::toJson(childId);
    Json thread;
    bool madeBefore = false;
    try {
        auto insert = m_client.from(kThreadKind);
        insert.insert(threadRow).select(QStringLiteral("*")).single();
        auto inserting = insert.execute();
        thread = co_await inserting;
    } catch (const PostgrestException &e) {
        if (e.code() != QLatin1String("23505"))
            throw;
        madeBefore = true;
    }
    if (madeBefore) {
        auto read = m_client.from(kThreadKind);
        // maybeSingle allows for no row, which arrives as null and is treated below as a
        // conversation that is not this one. School, child and subject must all match before the
        // steps go on.
        read.select(QStringLiteral("*")).eq("id", threadId).maybeSingle();
        auto reading = read.execute();
        thread = co_await reading;
        // Another conversation has the id (or one this user may not read):
        // never answered as this one.
        if (thread.is_null() || row::optText(thread, "school_id") != std::optional(schoolId) ||
            row::optText(thread, "child_id") != childId || row::optText(thread, "subject") != std::optional(subject))
            throw PostgrestException(QStringLiteral("Another conversation has this id"), QStringLiteral("23505"), 409);
    }

    // The sender, then the child's guardians (each once, never the sender again).
    QStringList guardians;
    // A thread without a child gets the sender as its only participant. With links to G1, G2, G1
    // and the sender, guardians becomes G1, G2.
    if (childId) {
        auto links = m_client.from(QStringLiteral("child_guardian_links"));
        links.select(QStringLiteral("user_id")).eq("child_id", *childId);
        auto reading = links.execute();
        const Json answer = co_await reading;
        for (const Json &link : repo::rowsOf(answer))
            if (const std::optional<QString> user = row::optText(link, "user_id"))
                if (*user != senderId && !guardians.contains(*user))
                    guardians << *user;
    }
    // Stays empty for a thread just inserted, so everyone is added. If an earlier attempt stopped
    // after adding the sender, it holds that one id, and only the guardians are inserted now.
    QSet<QString> present;
    if (madeBefore) {
        auto people = m_client.from(QStringLiteral("message_thread_participants"));
        people.select(QStringLiteral("user_id")).eq("thread_id", threadId);
        auto reading = people.execute();
        const Json answer = co_await reading;
        for (const Json &p : repo::rowsOf(answer))
            if (const std::optional<QString> user = row::optText(p, "user_id"))
                present.insert(*user);
    }
    auto participant = [&threadId](const QString &user) {
        Json p = Json::object();
        p["thread_id"] = threadId.toStdString();
        p["user_id"] = user.toStdString();
        return p;
    };
    if (!present.contains(senderId)) {
        auto insert = m_client.from(QStringLiteral("message_thread_participants"));
        insert.insert(participant(senderId));
        auto inserting = insert.execute();
        co_await inserting;
    }
    Json others = Json::array();
    for (const QString &g : std::as_const(guardians))
        if (!present.contains(g))
            others.push_back(participant(g));
    // The guardians still missing go in one request; with none missing, no empty insert is sent.
    if (!others.empty()) {
        auto insert = m_client.from(QStringLiteral("message_thread_participants"));
        insert.insert(others);
        auto inserting = insert.execute();
        co_await inserting;
    }

    // The first message, under its own id.
    Json message = Json::object();
    message["id"] = ids.messageId.toStdString();
    message["thread_id"] = threadId.toStdString();
    message["sender_id"] = senderId.toStdString();
    message["body"] = body.toStdString();
    bool sentBefore = false;
    try {
        auto insert = m_client.from(kMessageKind);
        insert.insert(message);
        auto inserting = insert.execute();
        co_await inserting;
    } catch (const PostgrestException &e) {
        if (e.code() != QLatin1String("23505"))
            throw;
        sentBefore = true;
    }
    // A duplicate message id is accepted only when the stored message is in this thread. If it is
    // in another, or cannot be read, the call fails instead of reporting a first message this
    // thread does not have.
    if (sentBefore) {
        auto read = m_client.from(kMessageKind);
        read.select(QStringLiteral("thread_id")).eq("id", ids.messageId).maybeSingle();
        auto reading = read.execute();
        const Json stored = co_await reading;
        if (stored.is_null() || row::optText(stored, "thread_id") != std::optional(threadId))
            throw PostgrestException(QStringLiteral("Another message has this id"), QStringLiteral("23505"), 409);
    }
    co_return thread;
}

// Stamps the messages of others that have no read_at yet, so a time set earlier is not
// overwritten. These are the conditions the unread count in fetchThreadsNetwork uses, and they
// have to change together for a read thread to count 0.
QCoro::Task<void> MessageRepository::markThreadRead(QString threadId, QString userId) {
    Json values = Json::object();
    values["read_at"] = row::utcTimestamp(m_now()).toStdString();
    auto query = m_client.from(QStringLiteral("messages"));
    query.update(values).eq("thread_id", threadId).neq("sender_id", userId).isNull("read_at");
    co_await query.execute();
}

// Updates is_closed alone, for both closing and reopening. The cached thread row is not touched
// and shows the old state until it is written again.
QCoro::Task<void> MessageRepository::setClosed(QString threadId, bool closed) {
    Json values = Json::object();
    values["is_closed"] = closed;
    auto query = m_client.from(QStringLiteral("message_threads"));
    query.update(values).eq("id", threadId);
    co_await query.execute();
}

QCoro::Task<void> MessageRepository::closeThread(QString threadId) {
    co_await setClosed(threadId, true);
}

QCoro::Task<void> MessageRepository::reopenThread(QString threadId) {
    co_await setClosed(threadId, false);
}

// The clock comes from clockProvider, so the time markThreadRead writes follows whatever clock
// that provider supplies.
const Provider<std::shared_ptr<MessageRepository>> messageRepositoryProvider(
    "messageRepositoryProvider", [](Ref ref) {
        return std::make_shared<MessageRepository>(*ref.watch(supabaseClientProvider),
                                                   ref.watch(entityCacheServiceProvider),
                                                   nowFunction(ref.watch(clockProvider)));
    });

} // namespace kestrin
