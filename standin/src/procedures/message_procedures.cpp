// create_message_thread(p_client_id, p_school_id, p_subject, p_child_id,
//   p_body, p_message_id): starts a conversation in one transaction: the
//   `message_threads` row (carrying p_client_id), the caller as participant,
//   each guardian of the child (p_child_id, none for a thread about no child)
//   as participant once, and the first message (p_message_id, or a new id)
//   from the caller. Either all of it is stored or none of it. p_client_id is
//   the caller's own id for the conversation: called again with it by the
//   same caller (a resend after a lost answer, after a restart), nothing more
//   is stored and the conversation made first is answered. Whose it is tells
//   the conversation's first message: a client id of the school whose
//   conversation someone else started is refused as the key refuses a second
//   row (409 23505), and nothing is stored. Each row is checked against its
//   table's own insert policy for the caller (42501: 401 signed out, 403
//   signed in). Answers the thread row with "created": whether this call
//   made it. Bad ids are 22P02, an empty body 22023.

#include "procedures/procedures.h"

#include "rights/row_rights.h"
#include "standin_server.h"

#include <QSet>
#include <QUuid>

namespace kestrin::standin {

using json = nlohmann::ordered_json;

namespace {

StandinError badUuid() { return StandinError{400, QStringLiteral("22P02"), QStringLiteral("invalid input syntax for type uuid")}; }

std::optional<QString> optionalText(const json &args, const char *key) {
    const auto it = args.find(key);
    if (it == args.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw StandinError{400, QStringLiteral("22P02"), QStringLiteral("%1 must be text").arg(QLatin1String(key))};
    return QString::fromStdString(it->get<std::string>());
}

QString requiredUuid(const json &args, const char *key) {
    const std::optional<QString> text = optionalText(args, key);
    if (!text || !Store::isUuid(*text))
        throw badUuid();
    return *text;
}

// Stores `row` in `table` when the caller's insert policy of the table lets it.
json insertChecked(Store &store, const QString &tableName, const json &row) {
    const Table *table = store.table(tableName);
    if (!table || !rights::recordMeets(store, *table, row, rights::checkFor(store, *table, rights::Command::Insert)))
        throw rights::violation(store, *table);
    return store.insertRow(tableName, row);
}

json answerWith(json thread, bool created) {
    thread["created"] = created;
    return thread;
}

json createMessageThread(StandinContext &ctx, const json &args) {
    Store &store = ctx.store;
    const QString clientId = requiredUuid(args, "p_client_id");
    const QString schoolId = requiredUuid(args, "p_school_id");
    const std::optional<QString> childId = optionalText(args, "p_child_id");
    if (childId && !Store::isUuid(*childId))
        throw badUuid();
    const std::optional<QString> messageArg = optionalText(args, "p_message_id");
    if (messageArg && !Store::isUuid(*messageArg))
        throw badUuid();
    const std::optional<QString> subject = optionalText(args, "p_subject");
    const QString body = optionalText(args, "p_body").value_or(QString());
    if (body.trimmed().isEmpty())
        throw StandinError{400, QStringLiteral("22023"), QStringLiteral("a conversation starts with a message")};
    if (!ctx.userId)
        throw rights::violation(store, *store.table(QStringLiteral("message_threads")));
    const QString sender = *ctx.userId;

    const Table *threads = store.table(QStringLiteral("message_threads"));
    const auto before = store.select(QStringLiteral("SELECT * FROM message_threads WHERE school_id = ? AND client_id = ?"),
                                     {json(schoolId.toStdString()), json(clientId.toStdString())}, threads);
    if (!before.isEmpty()) {
        // Made by an earlier call: answered as it is, to the caller who made
        // it. Someone who may not read it learns nothing of it; a colleague
        // who sends the same client id is told it is taken.
        const json &made = before.front();
        if (!rights::mayRead(store, QStringLiteral("message_threads"), made))
            throw rights::violation(store, *threads);
        const auto first = store.query(QStringLiteral("SELECT sender_id FROM messages WHERE thread_id = ? "
                                                      "ORDER BY created_at, rowid LIMIT 1"),
                                       {QString::fromStdString(made["id"].get<std::string>())});
        if (first.isEmpty() || first.front()["sender_id"] != json(sender.toStdString())) {
            StandinError taken{409, QStringLiteral("23505"),
                               QStringLiteral("duplicate key value violates unique constraint "
                                              "\"message_threads_school_id_client_id_key\"")};
            taken.details = QStringLiteral("Key (school_id, client_id)=(%1, %2) already exists.")
                                .arg(schoolId.toLower(), clientId.toLower())
                                .toStdString();
            throw taken;
        }
        return answerWith(made, false);
    }

    json threadRow;
    threadRow["school_id"] = schoolId.toStdString();
    threadRow["child_id"] = childId ? json(childId->toStdString()) : json(nullptr);
    threadRow["subject"] = subject ? json(subject->toStdString()) : json(nullptr);
    threadRow["client_id"] = clientId.toStdString();
    const json thread = insertChecked(store, QStringLiteral("message_threads"), threadRow);
    const std::string threadId = thread["id"].get<std::string>();

    QStringList people{sender};
    if (childId) {
        QSet<QString> seen{sender};
        for (const json &link : store.query("SELECT user_id FROM child_guardian_links WHERE child_id = ? ORDER BY rowid",
                                            {*childId})) {
            if (!link["user_id"].is_string())
                continue;
            const QString guardian = QString::fromStdString(link["user_id"].get<std::string>());
            if (!seen.contains(guardian)) {
                seen.insert(guardian);
                people << guardian;
            }
        }
    }
    for (const QString &person : people)
        insertChecked(store, QStringLiteral("message_thread_participants"),
                      json{{"thread_id", threadId}, {"user_id", person.toStdString()}});

    const QString messageId = messageArg ? *messageArg : QUuid::createUuid().toString(QUuid::WithoutBraces);
    insertChecked(store, QStringLiteral("messages"),
                  json{{"id", messageId.toStdString()}, {"thread_id", threadId}, {"sender_id", sender.toStdString()},
                       {"body", body.toStdString()}});
    return answerWith(thread, true);
}

} // namespace

void registerMessageProcedures(StandinServer &server) {
    server.registerRpc(QStringLiteral("create_message_thread"),
                       {QStringLiteral("p_body"), QStringLiteral("p_child_id"), QStringLiteral("p_client_id"),
                        QStringLiteral("p_message_id"), QStringLiteral("p_school_id"), QStringLiteral("p_subject")},
                       createMessageThread);
}

} // namespace kestrin::standin
