#include "data_fixture.h"

#include "data/repositories/children_repository.h"
#include "data/repositories/message_repository.h"

#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;

namespace {
const QString kAmahleThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");
// The one seeded thread about no child, which is why it stays in the list whichever class is asked
// for.
const QString kOutingThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004202");
// About a child outside the Butterflies class: it is in the school's list and drops out under that
// class filter.
const QString kPieterThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004203");
const QString kParent = QStringLiteral("5c4f2a10-0000-4000-8000-000000004a01");
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");

// Keeps the order of the list, so comparing the result also checks the sorting. A test that does
// not care about the order sorts the ids first.
QStringList idsOf(const QList<MessageThread> &threads) {
    QStringList ids;
    for (const auto &t : threads)
        ids << t.id;
    return ids;
}
// Returns a reference into the list passed in. With a temporary list, as in byId(run(...), id), it
// is valid only until the end of that statement: copy the thread with plain auto, or read one
// field at once. Bind a reference only when the list has a name.
const MessageThread &byId(const QList<MessageThread> &threads, const QString &id) {
    for (const auto &t : threads)
        if (t.id == id)
            return t;
    // Ends the process, so a missing thread stops the whole run and not just one test; it also
    // means no value has to be returned here.
    qFatal("thread not listed");
}
} // namespace

class TestMessageRepository : public QObject {
    Q_OBJECT

private slots:
    // The full online read for one user: order, names, unread counts, the number of requests, the
    // exact query and the cached rows.
    void threadListOnline() {
        DataFixture f(DemoUser::Teacher); // the class teacher writes and reads the threads
        MessageRepository repo(*f.client, f.cache);
        const auto threads = run(repo.fetchThreads(f.kSchool, f.kTeacher));
        QCOMPARE(idsOf(threads), (QStringList{kOutingThread, kPieterThread, kAmahleThread})); // newest created first
        const auto &amahle = byId(threads, kAmahleThread);
        QCOMPARE(amahle.childName, std::optional<QString>("Amahle Dlamini"));
        QCOMPARE(amahle.unreadCount, 1); // the parent's first message was read, the teacher's own never counts
        QCOMPARE(amahle.lastMessage->id, QStringLiteral("5c4f2a10-0000-4000-8000-000000004303"));
        QCOMPARE(amahle.lastMessage->senderName, std::optional<QString>("Nomsa Dlamini"));
        const auto &outing = byId(threads, kOutingThread);
        QVERIFY(!outing.childName);
        QCOMPARE(outing.subject, QStringLiteral("Outing to the farm"));
        QCOMPARE(outing.unreadCount, 2);
        QCOMPARE(outing.lastMessage->senderName, std::optional<QString>("Nomsa Dlamini"));
        // One thread read and one lookup each for senders and children.
        QCOMPARE(f.server.requests().size(), 3);
        // Two embeds on the same table do the work. "last" is ordered newest first and limited to
        // one message, while "unread" is only a count, filtered to messages not sent by this user
        // and without a read time. The user's id is therefore part of the query, and the count
        // holds for that user alone.
        QCOMPARE(paramsText(f.requestsTo("message_threads").first()),
                 QStringLiteral("select=*,last:messages(id,thread_id,sender_id,body,read_at,created_at),"
                                "unread:messages(count)&school_id=eq.%1"
                                "&order=created_at.desc.nullslast&limit=100&last.order=created_at.desc.nullslast"
                                "&last.limit=1&unread.sender_id=neq.%2&unread.read_at=is.null")
                     .arg(f.kSchool, f.kTeacher));
        const auto cached = run(f.cache->get("message_threads", kAmahleThread));
        // The looked-up child's name is stored in the cached row under a key of its own, beside
        // the backend's columns.
        QVERIFY((*cached)["__child_name"] == Json("Amahle Dlamini"));
        // For a thread about no child the key is left out, not set to null. The row itself must be
        // cached, or the dereference here fails.
        QVERIFY(!run(f.cache->get("message_threads", kOutingThread))->contains("__child_name"));
    }

    // A class filter works through the children of the class: threads about one of them are
    // listed, and so are threads about no child.
    void threadListForAClassOnline() {
        DataFixture f(DemoUser::Teacher); // the class teacher writes and reads the threads
        MessageRepository repo(*f.client, f.cache);
        const auto threads = run(repo.fetchThreads(f.kSchool, f.kTeacher, QString(f.kButterflies)));
        QCOMPARE(idsOf(threads), (QStringList{kOutingThread, kAmahleThread}));
        // One request more than the three of the unfiltered list, since the class's children have
        // to be known before the threads can be filtered.
        QCOMPARE(f.server.requests().size(), 4);
        const QString params = paramsText(f.requestsTo("message_threads").first());
        // Both halves belong to one or=() group. As separate parameters they would have to hold
        // together, and no thread could match.
        QVERIFY2(params.contains("&or=(child_id.in.(") && params.contains("),child_id.is.null)"), qPrintable(params));
        QVERIFY(params.contains(kAmahle));

        // A class without active children sees only the threads about no child.
        f.server.store().exec("UPDATE children SET is_active = 0 WHERE class_id = ?", {f.kLions});
        // With no active child left, the in.() part is dropped altogether instead of being sent as
        // an empty list.
        QCOMPARE(idsOf(run(repo.fetchThreads(f.kSchool, f.kTeacher, QString(f.kLions)))), QStringList{kOutingThread});
        // Uses last() because the read for the other class has already left a request for the same
        // table.
        QVERIFY(paramsText(f.requestsTo("message_threads").last()).contains("&or=(child_id.is.null)"));
    }

    // The 105 old threads and the three seeded ones make 108, of which the limit lets 100 through.
    void threadLimit() {
        DataFixture f(DemoUser::Teacher); // the class teacher writes and reads the threads
        for (int i = 0; i < 105; ++i)
            f.server.store().exec("INSERT INTO message_threads (school_id, subject, created_at) VALUES (?, ?, ?)",
                                  {f.kSchool, QStringLiteral("Old %1").arg(i), "2020-01-01T08:00:00+00:00"});
        MessageRepository repo(*f.client, f.cache);
        QCOMPARE(run(repo.fetchThreads(f.kSchool, f.kTeacher)).size(), 100);
    }

    // The list reads each thread's newest message and its unread count from
    // the backend, not every message: the answer is the same as counting
    // them all, and the cached row holds the one message.
    void threadSummaryMatchesEveryMessage_data() {
        // 0 covers a thread with no last message, 1 a last message written by the reader, and 240
        // a mixture of senders, read marks and equal times.
        QTest::addColumn<int>("messages");
        QTest::newRow("none") << 0;
        QTest::newRow("one of the user's own") << 1;
        QTest::newRow("many, some read") << 240;
    }
    // Works out the expected unread count and last message from the stored rows, then compares the
    // online list, the cached row and the offline list with them.
    void threadSummaryMatchesEveryMessage() {
        QFETCH(int, messages);
        DataFixture f;
        const QString thread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004298");
        f.server.store().insertRow("message_threads", {{"id", thread.toStdString()},
                                                       {"school_id", f.kSchool},
                                                       {"subject", "Long thread"},
                                                       {"created_at", "2030-01-01T08:00:00+00:00"}});
        const QDateTime start(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
        // One transaction around all the inserts, which keeps the case of 240 messages quick.
        f.server.store().begin();
        for (int i = 0; i < messages; ++i) {
            // Every third message is the teacher's and every fifth is read. Of 240, 160 are the
            // parent's and 32 of those are read, which leaves 128 unread for the teacher.
            const bool own = i % 3 == 0;
            // Two messages share each minute: the first written of the latest pair is the last message.
            f.server.store().exec(
                "INSERT INTO messages (id, thread_id, sender_id, body, read_at, created_at) VALUES (?, ?, ?, ?, ?, ?)",
                {QStringLiteral("5c4f2a10-0000-4000-8000-9%1").arg(i, 11, 10, QLatin1Char('0')), thread,
                 own ? QString(f.kTeacher) : kParent, QStringLiteral("m%1").arg(i),
                 i % 5 == 0 ? QVariant("2025-06-01T08:00:00+00:00") : QVariant(),
                 start.addSecs(60 * (i / 2)).toString("yyyy-MM-ddTHH:mm:ss+00:00")});
        }
        // Has to come before the queries below, which read these messages.
        f.server.store().commit();

        // What the rule gives over every message.
        int unread = 0;
        // Counted here in plain code, not with the filter the repository sends, so that a mistake
        // in that filter cannot hide in the expected value.
        for (const Json &m : f.rows("SELECT sender_id, read_at FROM messages WHERE thread_id = ?", {thread}))
            if (m["sender_id"] != Json(f.kTeacher) && m["read_at"].is_null())
                ++unread;
        // Rounds the last index down to the even one, the first of the pair that shares the newest
        // minute. For 240 messages, 239 / 2 * 2 is 238 and the body is "m238"; for a single
        // message it is "m0".
        const QString expectedLast = messages == 0 ? QString() : QStringLiteral("m%1").arg((messages - 1) / 2 * 2);

        MessageRepository repo(*f.client, f.cache);
        // The thread is copied out, because the list it comes from is gone after this statement.
        const auto online = byId(run(repo.fetchThreads(f.kSchool, f.kTeacher)), thread);
        QCOMPARE(online.unreadCount, unread);
        // A missing last message is compared as an empty string. The stored bodies start with "m",
        // so the two cannot be confused.
        QCOMPARE(online.lastMessage ? online.lastMessage->body : QString(), expectedLast);
        // Message 0 is divisible by three and so the teacher's own: it shows as the last message,
        // with the sender's name, yet does not count as unread.
        if (messages == 1)
            QCOMPARE(online.lastMessage->senderName, std::optional<QString>("Thandi Mokoena"));
        const auto cached = run(f.cache->get("message_threads", thread));
        // However long the thread, the cached row holds a single message, or an empty list when
        // there is none.
        QCOMPARE(int((*cached)["messages"].size()), messages ? 1 : 0);

        // Offline, the same from the cache; another user on this machine counts only what was kept.
        f.server.setUnreachable(true);
        const auto offline = byId(run(repo.fetchThreads(f.kSchool, f.kTeacher)), thread);
        // For 240 messages this is 128, which cannot be counted from the one message kept. The
        // backend's count has to be stored with the row for the user who read it.
        QCOMPARE(offline.unreadCount, unread);
        QCOMPARE(offline.lastMessage ? offline.lastMessage->body : QString(), expectedLast);
        // The kept count was made for the teacher and must not be shown to the headmaster. Only
        // the one cached message is left to count, so the result is 0 or 1.
        const auto other = byId(run(repo.fetchThreads(f.kSchool, f.kHeadmaster)), thread);
        QVERIFY(other.unreadCount <= 1);
    }

    // A thread row without its unread count is a row that does not build:
    // it is not taken for a thread without unread messages.
    void threadSummaryWithoutCountIsNotTrusted() {
        // The answer is a good 200 with an empty "last" but no "unread" at all, which must not be
        // read as a count of zero.
        DataFixture f;
        MessageRepository repo(*f.client, f.cache);
        f.server.injectFault("GET", "/rest/v1/message_threads",
                             {200, QStringLiteral(R"([{"id":"t-1","school_id":"%1","last":[]}])").arg(f.kSchool).toUtf8()});
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, run(repo.fetchThreads(f.kSchool, f.kTeacher)));
        // The row must not reach the cache either, or a later offline read would meet it again.
        QVERIFY(!run(f.cache->get("message_threads", "t-1")));
    }

    // Offline, the class filter has to be applied on this machine and depends on the class's
    // children being cached. The test reads once without them and once with them.
    void threadListOfflineKeepsTheClassFilter() {
        DataFixture f(DemoUser::Teacher); // the class teacher writes and reads the threads
        MessageRepository repo(*f.client, f.cache);
        // A headmaster's read on this machine cached every thread of the school.
        QCOMPARE(run(repo.fetchThreads(f.kSchool, f.kHeadmaster)).size(), 3);
        f.server.setUnreachable(true);
        LogCapture log;
        // Offline, without the class's children known, only threads about no child are shown.
        QCOMPARE(idsOf(run(repo.fetchThreads(f.kSchool, f.kTeacher, QString(f.kButterflies)))),
                 QStringList{kOutingThread});
        QCOMPARE(log.startingWith("[Messages] fetchThreads offline → cache: ").size(), 1);

        // Back online just long enough to cache the children of the class. Both repositories share
        // f.cache, which is how the thread list comes to know them.
        f.server.setUnreachable(false);
        ChildrenRepository children(*f.client, f.cache);
        run(children.getChildrenForClass(f.kButterflies));
        f.server.setUnreachable(true);
        const auto teacher = run(repo.fetchThreads(f.kSchool, f.kTeacher, QString(f.kButterflies)));
        QStringList ids = idsOf(teacher);
        // The order from the cache is not what is checked here, so the ids are sorted; the
        // expected list is in ascending order too.
        ids.sort();
        QCOMPARE(ids, (QStringList{kAmahleThread, kOutingThread}));
        const auto &amahle = byId(teacher, kAmahleThread);
        QCOMPARE(amahle.childName, std::optional<QString>("Amahle Dlamini"));
        QVERIFY(!amahle.lastMessage->senderName); // no names offline
        // These rows were cached by the headmaster's read, so the count stored for that reader
        // does not apply. The 1 is the kept last message, written by the parent and not yet read.
        QCOMPARE(amahle.unreadCount, 1);
        // Without a class the children do not matter, and all three cached threads come back.
        QCOMPARE(run(repo.fetchThreads(f.kSchool, f.kHeadmaster)).size(), 3); // whole-school roles see all
    }

    // A name lookup the backend does not answer names no one, and the list is
    // still the backend's; a lookup answered with a row that cannot be read
    // fails the read instead of passing for "offline".
    void nameLookups() {
        // The same lookup fails in two ways: first with a 503, then with a 200 whose row has no
        // id. Only the second may fail the read.
        DataFixture f(DemoUser::Teacher); // the class teacher writes and reads the threads
        MessageRepository repo(*f.client, f.cache);
        f.server.injectFault("GET", "/rest/v1/user_profiles", {503, R"({"message":"upstream unavailable"})"});
        LogCapture log;
        const auto threads = run(repo.fetchThreads(f.kSchool, f.kTeacher));
        QCOMPARE(threads.size(), 3);
        // Just the senders' names are missing. The children are looked up by a separate request,
        // which was not disturbed.
        QVERIFY(!byId(threads, kAmahleThread).lastMessage->senderName);
        QCOMPARE(byId(threads, kAmahleThread).childName, std::optional<QString>("Amahle Dlamini"));
        // No fallback was logged, so the threads are the backend's own answer and not the cached
        // ones.
        QVERIFY(log.startingWith("[Messages]").isEmpty());

        // Takes the 503 away first, so that the next read meets the unreadable row and nothing
        // else.
        f.server.clearFaults();
        f.server.injectFault("GET", "/rest/v1/user_profiles", {200, R"([{"full_name":"No id"}])"});
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, run(repo.fetchThreads(f.kSchool, f.kTeacher)));
        // The first read has filled the cache, so a fallback would have had rows to show. The log
        // still being empty shows that it was not tried.
        QVERIFY(log.startingWith("[Messages]").isEmpty());
    }

    // A conversation longer than the limit has to lose its oldest messages, not its newest, and
    // still be shown oldest first.
    void newestMessagesInTimeOrder() {
        DataFixture f(DemoUser::Teacher); // the class teacher writes and reads the threads
        const QDateTime start(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
        const QString thread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004299");
        f.server.store().insertRow("message_threads", {{"id", thread.toStdString()}, {"school_id", f.kSchool}});
        f.server.store().begin();
        // Numbered from 1 and one minute apart, so no two share a time and the strict comparison
        // below can hold. Odd numbers are the parent's and even ones the teacher's.
        for (int i = 1; i <= 600; ++i)
            f.server.store().exec("INSERT INTO messages (id, thread_id, sender_id, body, created_at) VALUES (?, ?, ?, ?, ?)",
                                  {QStringLiteral("5c4f2a10-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
                                   thread, i % 2 ? kParent : QString(f.kTeacher), QStringLiteral("m%1").arg(i),
                                   start.addSecs(60 * i).toString("yyyy-MM-ddTHH:mm:ss+00:00")});
        f.server.store().commit();
        MessageRepository repo(*f.client, f.cache);
        const auto messages = run(repo.fetchMessages(thread));
        QCOMPARE(messages.size(), 500);
        // 600 messages less the limit of 500 leaves out m1 to m100, so the list starts at m101.
        QCOMPARE(messages.first().body, QStringLiteral("m101"));
        QCOMPARE(messages.last().body, QStringLiteral("m600"));
        for (int i = 1; i < messages.size(); ++i)
            QVERIFY(messages[i - 1].createdAt < messages[i].createdAt);
        // m600 is even and therefore the teacher's.
        QCOMPARE(messages.last().senderName, std::optional<QString>("Thandi Mokoena"));
        // Asked for newest first, since the limit cuts off the end of the backend's order; the
        // repository then turns the rows round.
        QCOMPARE(paramsText(f.requestsTo("messages").first()),
                 QStringLiteral("select=id,thread_id,sender_id,body,read_at,created_at&thread_id=eq.%1"
                                "&order=created_at.desc.nullslast&limit=500")
                     .arg(thread));

        f.server.setUnreachable(true);
        LogCapture log;
        const auto offline = run(repo.fetchMessages(thread));
        QCOMPARE(offline.size(), 500);
        QCOMPARE(offline.first().body, QStringLiteral("m101"));
        QCOMPARE(offline.last().body, QStringLiteral("m600"));
        // Here the sender's name is available offline, unlike that of the last message in a thread
        // list.
        QCOMPARE(offline.last().senderName, std::optional<QString>("Thandi Mokoena"));
        QCOMPARE(log.startingWith("[Messages] fetchMessages offline → cache: ").size(), 1);
    }

    // The same links are stored in both cases; only passing the child to createThread makes its
    // guardians take part.
    void createThreadParticipants_data() {
        QTest::addColumn<bool>("withChild");
        QTest::newRow("no child: the sender alone") << false;
        QTest::newRow("a child: each guardian once, never the sender twice") << true;
    }
    // A new thread is made by one call to a backend function. The test checks the thread returned,
    // that single request, and the participants and first message it left in the store.
    void createThreadParticipants() {
        QFETCH(bool, withChild);
        DataFixture f(DemoUser::Teacher); // the class teacher writes and reads the threads
        if (!f.server.store().table("child_guardian_links"))
            QSKIP("the stand-in has no child_guardian_links table yet (it comes with the families)");
        // The parent is given twice, and the teacher, who is the sender, is also made a guardian:
        // these are the duplicates the participants must not show. OR IGNORE lets the inserts pass
        // where the table refuses a repeated link.
        for (const QString &user : {kParent, kParent, QString(f.kTeacher), QStringLiteral("5c4f2a10-0000-4000-8000-000000004a02")})
            f.server.store().exec("INSERT OR IGNORE INTO child_guardian_links (id, child_id, user_id) VALUES (?, ?, ?)",
                                  {standin::Store::newUuid(), kAmahle, user});
        // Built from what the table really holds, because the fixture may have links of its own.
        // The sender and repeated users are left out, and the order of the rows is kept.
        QStringList linked;
        for (const Json &r : f.rows("SELECT user_id FROM child_guardian_links WHERE child_id = ?", {kAmahle})) {
            const QString user = QString::fromStdString(r["user_id"].get<std::string>());
            if (user != QLatin1String(f.kTeacher) && !linked.contains(user))
                linked << user;
        }
        MessageRepository repo(*f.client, f.cache);
        const std::optional<QString> child = withChild ? std::optional<QString>(kAmahle) : std::nullopt;
        // The caller chooses both ids. They have to turn up unchanged in the call, and the message
        // id also on the stored message.
        const MessageRepository::NewThreadIds ids{QStringLiteral("9d2c4e6a-1b3f-4c5d-8e7f-0a1b2c3d4e5f"),
                                                  QStringLiteral("1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d")};
        const MessageThread t = run(repo.createThread("Hello", child, f.kSchool, f.kTeacher, "Lunch box", ids));
        QCOMPARE(t.subject, QStringLiteral("Lunch box"));
        QCOMPARE(t.unreadCount, 0);
        // The returned thread does not carry its first message, although that message is already
        // stored, as the query at the end shows.
        QVERIFY(!t.lastMessage);
        QCOMPARE(t.childName, withChild ? std::optional<QString>("Amahle Dlamini") : std::nullopt);
        // One call makes the whole conversation.
        QVERIFY(f.requestsTo("message_thread_participants", "POST").isEmpty());
        // No table is written to directly. With separate inserts, a failure in between could leave
        // a thread without participants or without its message.
        QVERIFY(f.requestsTo("message_threads", "POST").isEmpty());
        QVERIFY(f.requestsTo("messages", "POST").isEmpty());
        QStringList participants;
        for (const Json &r : f.rows("SELECT user_id FROM message_thread_participants WHERE thread_id = ?", {t.id}))
            participants << QString::fromStdString(r["user_id"].get<std::string>());
        QStringList expected{f.kTeacher};
        if (withChild)
            expected << linked;
        // Compares the order too: the sender first, then the guardians in the order of their
        // links.
        QCOMPARE(participants, expected);
        const auto calls = f.requestsTo("rpc/create_message_thread", "POST");
        QCOMPARE(calls.size(), 1);
        // The child's id gets its quotes in the argument, so that a missing child becomes a bare
        // null and not the text "null". The call names no sender.
        QCOMPARE(QString::fromUtf8(calls.first().body),
                 QStringLiteral(R"({"p_client_id":"%3","p_message_id":"%4","p_school_id":"%1","p_subject":"Lunch box",)"
                                R"("p_child_id":%2,"p_body":"Hello"})")
                     .arg(f.kSchool, withChild ? "\"" + kAmahle + "\"" : QStringLiteral("null"), ids.clientId,
                          ids.messageId));
        const auto first = f.rows("SELECT id, sender_id, body FROM messages WHERE thread_id = ?", {t.id});
        QCOMPARE(first.size(), 1);
        QVERIFY(first[0]["id"] == Json(ids.messageId.toStdString()));
        QVERIFY(first[0]["body"] == Json("Hello"));
    }

    // Follows one seeded thread through its changes. The steps build on each other: the message
    // sent first is among those still unread after markThreadRead.
    void sendMarkReadCloseReopen() {
        // Five milliseconds past the second, so the expected text .005Z also shows that the
        // fraction is padded to three digits.
        const QDateTime now(QDate(2025, 3, 4), QTime(10, 0, 0, 5), Qt::UTC);
        DataFixture f(DemoUser::Teacher); // the class teacher writes and reads the threads
        // The clock gives local time while the body below must be in UTC, so a missing conversion
        // would show wherever the local zone is not UTC.
        MessageRepository repo(*f.client, f.cache, [now] { return now.toLocalTime(); });
        const Message sent = run(repo.sendMessage("See you soon", f.kTeacher, kAmahleThread));
        QCOMPARE(sent.senderName, std::optional<QString>("Thandi Mokoena"));
        QVERIFY(!sent.readAt);
        // The message carries the id made here, first.
        QCOMPARE(QString::fromUtf8(f.requestsTo("messages", "POST").first().body),
                 QStringLiteral(R"({"id":"%3","thread_id":"%1","sender_id":"%2","body":"See you soon"})")
                     .arg(kAmahleThread, f.kTeacher, sent.id));
        // Sending leaves the message cache alone; no row appears there until the conversation is
        // read.
        QVERIFY(run(f.cache->list("messages")).empty());

        run(repo.markThreadRead(kAmahleThread, f.kTeacher));
        const auto patch = f.requestsTo("messages", "PATCH");
        QCOMPARE(QString::fromUtf8(patch.first().body), QStringLiteral(R"({"read_at":"2025-03-04T10:00:00.005Z"})"));
        // The same two conditions as the unread count in the thread list. If they drifted apart, a
        // thread could keep a count that opening it does not clear.
        QCOMPARE(paramsText(patch.first()),
                 QStringLiteral("thread_id=eq.%1&sender_id=neq.%2&read_at=is.null").arg(kAmahleThread, f.kTeacher));
        // Only the parent's unread message changed; the one read before kept its time.
        QCOMPARE(f.count("SELECT count(*) AS n FROM messages WHERE thread_id = ? AND read_at IS NULL", {kAmahleThread}), 2);
        // Zero although two messages still have no read time: both are the teacher's own and never
        // count for the teacher.
        QCOMPARE(byId(run(repo.fetchThreads(f.kSchool, f.kTeacher)), kAmahleThread).unreadCount, 0);

        // The call's own result is not looked at. Closing and reopening are each confirmed by a
        // fresh read of the list.
        run(repo.closeThread(kAmahleThread));
        QVERIFY(byId(run(repo.fetchThreads(f.kSchool, f.kTeacher)), kAmahleThread).isClosed);
        run(repo.reopenThread(kAmahleThread));
        QVERIFY(!byId(run(repo.fetchThreads(f.kSchool, f.kTeacher)), kAmahleThread).isClosed);
        f.server.setUnreachable(true);
        // A message that cannot be sent is an error for the caller, who still has the text and has
        // to send it again.
        QVERIFY_THROWS_EXCEPTION(BackendException, run(repo.sendMessage("x", f.kTeacher, kAmahleThread)));
    }
};

QTEST_GUILESS_MAIN(TestMessageRepository)
#include "tst_message_repository.moc"
