// create_message_thread on the stand-in: a conversation is made whole (the
// thread, its people and its first message) or not at all, once per client
// id, which is its maker's own, and only where the caller's rights on each
// table allow it.
#include "standin_client.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin::standin;
using namespace kestrin::standin::testing;

namespace {
const QString kSunbird = QString::fromLatin1(StandinServer::kDemoSchoolId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kNomsa = QStringLiteral("5c4f2a10-0000-4000-8000-000000004a01"); // Amahle's guardian
const QString kSeededMessage = QStringLiteral("5c4f2a10-0000-4000-8000-000000004301");
const QString kClientId = QStringLiteral("6b1f3c2e-8a4d-4f0b-9c71-2d5e8f0a1b3c");
const QString kMessageId = QStringLiteral("0c9e7d5a-3b1f-4e2d-8a6c-4f1b9e2d7a50");
const QString kOther = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000ee"); // another school
} // namespace

class TestStandinMessageThreads : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinServer> server;
    std::unique_ptr<Client> http;

    Reply create(const QString &userId, const json &args) {
        http->bearer = userId.isEmpty()
                           ? QByteArray()
                           : QByteArray::fromStdString(server->sessionFor(userId)["access_token"].get<std::string>());
        const Reply r = http->post("/rest/v1/rpc/create_message_thread", args);
        http->bearer.clear();
        return r;
    }
    static json args(const QString &clientId, const QString &messageId, const std::optional<QString> &child) {
        json a = json::object();
        a["p_client_id"] = clientId.toStdString();
        a["p_school_id"] = kSunbird.toStdString();
        a["p_subject"] = "Sun hats";
        a["p_child_id"] = child ? json(child->toStdString()) : json(nullptr);
        a["p_body"] = "Please pack a sun hat";
        a["p_message_id"] = messageId.toStdString();
        return a;
    }
    int count(const QString &sql, const QVariantList &params = {}) {
        const auto rows = server->store().query(sql, params);
        return rows.isEmpty() ? 0 : int(rows.first().begin()->get<qint64>());
    }
    int threadsOf(const QString &clientId) {
        return count("SELECT count(*) FROM message_threads WHERE client_id = ?", {clientId});
    }

private slots:
    void init() {
        server = std::make_unique<StandinServer>();
        server->seedDemo();
        QVERIFY(server->start());
        http = std::make_unique<Client>(*server);
    }
    void cleanup() {
        http.reset();
        server.reset();
    }

    // One call makes the thread, the sender and the child's guardian as its
    // people, and the first message from the caller; the same client id
    // again stores nothing more and answers the same thread.
    void madeWholeAndOnce() {
        const QString teacher = QString::fromLatin1(StandinServer::kDemoTeacherId);
        const Reply first = create(teacher, args(kClientId, kMessageId, kAmahle));
        QCOMPARE(first.status, 200);
        const json made = first.data();
        QCOMPARE(made["created"], true);
        QCOMPARE(made["client_id"], kClientId.toStdString());
        QCOMPARE(made["subject"], "Sun hats");
        const QString thread = QString::fromStdString(made["id"].get<std::string>());
        QCOMPARE(count("SELECT count(*) FROM message_thread_participants WHERE thread_id = ?", {thread}), 2);
        QCOMPARE(count("SELECT count(*) FROM message_thread_participants WHERE thread_id = ? AND user_id IN (?, ?)",
                       {thread, teacher, kNomsa}),
                 2);
        QCOMPARE(count("SELECT count(*) FROM messages WHERE thread_id = ? AND id = ? AND sender_id = ?",
                       {thread, kMessageId, teacher}),
                 1);

        // Sent again (its answer lost), also with another message id.
        for (const QString &messageId : {kMessageId, QStringLiteral("1d2e3f40-5a6b-4c7d-8e9f-a0b1c2d3e4f5")}) {
            const Reply again = create(teacher, args(kClientId, messageId, kAmahle));
            QCOMPARE(again.status, 200);
            QCOMPARE(again.data()["created"], false);
            QCOMPARE(again.data()["id"], made["id"]);
        }
        QCOMPARE(threadsOf(kClientId), 1);
        QCOMPARE(count("SELECT count(*) FROM messages WHERE thread_id = ?", {thread}), 1);
        QCOMPARE(count("SELECT count(*) FROM message_thread_participants WHERE thread_id = ?", {thread}), 2);
    }

    // A client id is its maker's: someone else who sends it (a colleague
    // of the same school, or a member of another school naming this one) is
    // refused and gets nothing of the conversation, and nothing of theirs is
    // stored; in their own school the same id makes their own conversation.
    void aClientIdIsItsMakersOwn() {
        const QString teacher = QString::fromLatin1(StandinServer::kDemoTeacherId);
        const QString headmaster = QString::fromLatin1(StandinServer::kDemoHeadmasterId);
        server->store().exec("INSERT INTO schools (id, name) VALUES (?, 'Other school')", {kOther});
        const QString outsider = server->createUser("other.head@example.test", "a-long-password-1");
        server->store().exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, 'headmaster')", {outsider, kOther});
        const Reply made = create(teacher, args(kClientId, kMessageId, kAmahle));
        QCOMPARE(made.status, 200);
        const std::string thread = made.data()["id"].get<std::string>();

        json colleague = args(kClientId, QStringLiteral("2a3b4c5d-6e7f-4a8b-9c0d-1e2f3a4b5c6d"), std::nullopt);
        colleague["p_subject"] = "Staff party";
        colleague["p_body"] = "Who brings the cake?";
        const Reply taken = create(headmaster, colleague);
        QCOMPARE(taken.status, 409);
        QCOMPARE(taken.data()["code"], "23505");
        QVERIFY2(!taken.body.contains(QByteArray::fromStdString(thread)) && !taken.body.contains("Sun hats"), taken.body.constData());

        json stranger = colleague;
        stranger["p_message_id"] = "3b4c5d6e-7f8a-4b9c-8d1e-2f3a4b5c6d7e";
        const Reply elsewhere = create(outsider, stranger);
        QCOMPARE(elsewhere.status, 403);
        QCOMPARE(elsewhere.data()["code"], "42501");
        QVERIFY2(!elsewhere.body.contains(QByteArray::fromStdString(thread)), elsewhere.body.constData());

        QCOMPARE(threadsOf(kClientId), 1);
        QCOMPARE(count("SELECT count(*) FROM messages WHERE thread_id = ?", {QString::fromStdString(thread)}), 1);
        QCOMPARE(count("SELECT count(*) FROM messages WHERE body = 'Who brings the cake?'"), 0);

        // In their own school the id is theirs to use.
        stranger["p_school_id"] = kOther.toStdString();
        const Reply own = create(outsider, stranger);
        QCOMPARE(own.status, 200);
        QCOMPARE(own.data()["created"], true);
        QVERIFY(own.data()["id"] != json(thread));
        QCOMPARE(own.data()["school_id"], kOther.toStdString());
        // And its maker still gets theirs back.
        const Reply again = create(teacher, args(kClientId, kMessageId, kAmahle));
        QCOMPARE(again.status, 200);
        QCOMPARE(again.data()["created"], false);
        QCOMPARE(again.data()["id"], json(thread));
    }

    // A step that fails takes the steps before it back with it.
    void nothingHalfMade() {
        // The first message cannot be stored (its id is taken): no thread, no people.
        const Reply taken = create(QString::fromLatin1(StandinServer::kDemoHeadmasterId),
                                   args(kClientId, kSeededMessage, kAmahle));
        QCOMPARE(taken.status, 409);
        QCOMPARE(threadsOf(kClientId), 0);
        QCOMPARE(count("SELECT count(*) FROM message_thread_participants p LEFT JOIN message_threads t "
                       "ON t.id = p.thread_id WHERE t.id IS NULL"),
                 0);
        // Made afterwards, it is whole.
        QCOMPARE(create(QString::fromLatin1(StandinServer::kDemoHeadmasterId), args(kClientId, kMessageId, kAmahle)).status,
                 200);
        QCOMPARE(threadsOf(kClientId), 1);
    }

    // The rights of each table hold in the procedure as over REST.
    void rights_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("child");
        QTest::addColumn<int>("status");
        QTest::newRow("signed out") << QString() << QString() << 401;
        QTest::newRow("user without a school role") << QString::fromLatin1(StandinServer::kDemoWaitingUserId)
                                                    << QString() << 403;
        QTest::newRow("owner, about a child") << QString::fromLatin1(StandinServer::kDemoOwnerId) << kAmahle << 200;
        QTest::newRow("teacher, about no child") << QString::fromLatin1(StandinServer::kDemoTeacherId) << QString() << 200;
        QTest::newRow("teacher, about a child of another school")
            << QString::fromLatin1(StandinServer::kDemoTeacherId) << QStringLiteral("5c4f2a10-0000-4000-8000-00000000ffff")
            << 403;
    }
    void rights() {
        QFETCH(QString, user);
        QFETCH(QString, child);
        QFETCH(int, status);
        const Reply r = create(user, args(kClientId, kMessageId, child.isEmpty() ? std::nullopt : std::optional(child)));
        QCOMPARE(r.status, status);
        QCOMPARE(threadsOf(kClientId), status == 200 ? 1 : 0);
        if (status != 200)
            QVERIFY2(r.body.contains("42501"), r.body.constData());
    }

    void badArguments_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::newRow("client id not a uuid") << QByteArray("p_client_id") << "x" << 400;
        QTest::newRow("school not a uuid") << QByteArray("p_school_id") << "x" << 400;
        QTest::newRow("blank body") << QByteArray("p_body") << "   " << 400;
    }
    void badArguments() {
        QFETCH(QByteArray, key);
        QFETCH(QString, value);
        QFETCH(int, status);
        json a = args(kClientId, kMessageId, std::nullopt);
        a[key.toStdString()] = value.toStdString();
        QCOMPARE(create(QString::fromLatin1(StandinServer::kDemoTeacherId), a).status, status);
        QCOMPARE(threadsOf(kClientId), 0);
    }
};

QTEST_GUILESS_MAIN(TestStandinMessageThreads)
#include "tst_standin_message_threads.moc"
