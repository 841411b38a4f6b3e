// A new conversation carries a client id made here, and its first message an
// id of its own; a backend with the optional migration makes it whole in one
// call, one without it in a request per table. When the backend stores a
// request but the connection closes before the answer arrives, the network
// layer sends the request again by itself, and the user may retry: one
// thread, one first message and one participant row of the sender are
// stored, and the retry answers that thread.
#include "data_fixture.h"

#include "data/repositories/message_repository.h"
#include "features/messages/messages_view_model.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QFloat16>
#include <QTest>
#include <QUuid>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

// A loopback proxy in front of the stand-in. Requests whose text holds
// `doomed` reach the backend; the first `drops` of them never get their
// answer: when it starts to arrive, the connection to the client is closed.
class DroppingProxy : public QObject {
public:
    DroppingProxy(quint16 upstreamPort, QByteArray doomed, int drops)
        : m_upstreamPort(upstreamPort), m_doomed(std::move(doomed)), m_drops(drops) {
        connect(&m_server, &QTcpServer::newConnection, this, &DroppingProxy::accept);
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("the proxy did not start");
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int dropped() const { return m_dropped; }

private:
    void accept() {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            client->setParent(this);
            auto *upstream = new QTcpSocket(this);
            upstream->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
            auto losing = std::make_shared<bool>(false);
            QPointer<QTcpSocket> c(client), u(upstream);
            connect(client, &QTcpSocket::readyRead, this, [this, c, u, losing] {
                const QByteArray bytes = c->readAll();
                if (m_drops > 0 && (bytes.contains(m_doomed + ' ') || bytes.contains(m_doomed + '?'))) {
                    --m_drops;
                    *losing = true;
                }
                if (u)
                    u->write(bytes); // kept until connected
            });
            connect(upstream, &QTcpSocket::readyRead, this, [this, c, u, losing] {
                const QByteArray bytes = u->readAll();
                if (*losing) {
                    // The backend has answered (it answers after its commit):
                    // the answer is not passed on and the connection closes.
                    *losing = false;
                    ++m_dropped;
                    if (c)
                        c->abort();
                    u->abort();
                    return;
                }
                if (c)
                    c->write(bytes);
            });
            connect(client, &QTcpSocket::disconnected, this, [u] {
                if (u)
                    u->disconnectFromHost();
            });
            connect(upstream, &QTcpSocket::disconnected, this, [c] {
                if (c)
                    c->disconnectFromHost();
            });
        }
    }

    QTcpServer m_server;
    quint16 m_upstreamPort;
    QByteArray m_doomed;
    int m_drops;
    int m_dropped = 0;
};

} // namespace

class TestThreadResend : public QObject {
    Q_OBJECT

private slots:
    void aConversationSentAgainIsStoredOnce_data() {
        QTest::addColumn<bool>("migration");
        QTest::addColumn<QByteArray>("doomed");
        QTest::addColumn<int>("drops");
        QTest::newRow("the conversation's answer lost") << true << QByteArray("POST /rest/v1/rpc/create_message_thread") << 1;
        QTest::newRow("its answer lost twice") << true << QByteArray("POST /rest/v1/rpc/create_message_thread") << 2;
        for (const char *table : {"message_threads", "message_thread_participants", "messages"}) {
            const QByteArray request = QByteArray("POST /rest/v1/") + table;
            QTest::addRow("tables: the answer of %s lost", table) << false << request << 1;
            QTest::addRow("tables: the answer of %s lost twice", table) << false << request << 2;
        }
    }
    void aConversationSentAgainIsStoredOnce() {
        QFETCH(bool, migration);
        QFETCH(QByteArray, doomed);
        QFETCH(int, drops);
        DataFixture f(DemoUser::Headmaster);
        f.server.setMigrationInstalled(migration);
        DroppingProxy proxy(f.server.port(), doomed, drops);
        SupabaseClientOptions o;
        o.url = proxy.url();
        o.publishableKey = f.server.publishableKey();
        o.secretStore = std::make_shared<MemorySecretStore>();
        o.dataDirectory = f.dir.filePath(QStringLiteral("proxied"));
        o.requestTimeoutMs = 5000;
        SupabaseClient client(o);
        run(client.start());
        run(client.auth().signInWithPassword(demoEmail(DemoUser::Headmaster), f.server.demoPassword()));
        f.server.clearRequests();

        MessageRepository repo(client, f.cache);
        const QString school = QString::fromLatin1(DataFixture::kSchool);
        const QString sender = QString::fromLatin1(DataFixture::kHeadmaster);
        const QString subject = QStringLiteral("Sun hats for the outing");
        const QString body = QStringLiteral("Please pack a sun hat for Friday");
        const MessageRepository::NewThreadIds ids{QStringLiteral("6b1f3c2e-8a4d-4f0b-9c71-2d5e8f0a1b3c"),
                                                  QStringLiteral("0c9e7d5a-3b1f-4e2d-8a6c-4f1b9e2d7a50")};

        // One click; when the lost answer still reaches the caller, the user
        // tries again (the sheet keeps the ids of a retry).
        std::optional<MessageThread> made;
        for (int attempt = 0; !made && attempt <= drops; ++attempt) {
            try {
                made = run(repo.createThread(body, std::nullopt, school, sender, subject, ids));
            } catch (const BackendException &) {
            }
        }
        QVERIFY(made);
        QCOMPARE(proxy.dropped(), drops);
        // With the procedure, never a thread, its people or its message on their own.
        if (migration)
            for (const auto &r : f.server.requests())
                QVERIFY2(r.method != "POST" || r.path.startsWith(QStringLiteral("/rest/v1/rpc/")), qPrintable(r.path));

        const auto threads = f.server.store().query("SELECT id, client_id FROM message_threads WHERE subject = ?",
                                                    {subject});
        QCOMPARE(threads.size(), 1);
        const QString stored = QString::fromStdString(threads.front()["id"].get<std::string>());
        QCOMPARE(made->id, stored);
        if (migration)
            QCOMPARE(QString::fromStdString(threads.front()["client_id"].get<std::string>()), ids.clientId);
        else
            QCOMPARE(stored, ids.clientId); // the thread's own id is the client's
        QCOMPARE(f.count("SELECT count(*) AS n FROM messages WHERE thread_id = ?", {stored}), 1);
        QCOMPARE(f.count("SELECT count(*) AS n FROM messages WHERE id = ? AND body = ?", {ids.messageId, body}), 1);
        QCOMPARE(f.count("SELECT count(*) AS n FROM message_thread_participants WHERE thread_id = ? AND user_id = ?",
                         {stored, sender}),
                 1);
    }

    // Each new conversation has a client id of its own.
    void eachNewConversationHasItsOwnClientId() {
        DataFixture f(DemoUser::Headmaster);
        MessageRepository repo(*f.client, f.cache);
        const MessageRepository::NewThreadIds ids{QStringLiteral("6b1f3c2e-8a4d-4f0b-9c71-2d5e8f0a1b3c"), QString()};
        const MessageThread a = run(repo.createThread(QStringLiteral("Hello"), std::nullopt,
                                                      QString::fromLatin1(DataFixture::kSchool),
                                                      QString::fromLatin1(DataFixture::kHeadmaster),
                                                      QStringLiteral("First"), ids));
        const MessageThread b = run(repo.createThread(QStringLiteral("Hello"), std::nullopt,
                                                      QString::fromLatin1(DataFixture::kSchool),
                                                      QString::fromLatin1(DataFixture::kHeadmaster),
                                                      QStringLiteral("Second"), {}));
        QVERIFY(a.id != b.id);
        QCOMPARE(f.count("SELECT count(*) AS n FROM message_threads WHERE client_id = ?", {ids.clientId}), 1);
    }

    // A damaged local store: the kept conversation's ids are no ids. It is
    // offered with the user's text under new ids, and goes out.
    void aDamagedUnsentConversationGetsNewIds() {
        DataFixture f(DemoUser::Headmaster);
        Json row = Json::object();
        row["id"] = "new_thread";
        row["client_id"] = "not-an-id";
        row["message_id"] = "0c9e7d5a-3b1f-4e2d-8a6c-4f1b9e2d7a50";
        row["subject"] = "Hats";
        row["body"] = "Bring hats";
        row["child_id"] = nullptr;
        run(f.cache->put(QString::fromLatin1(UnsentThreads::kKind), QStringLiteral("new_thread"), row));
        UnsentThreads kept(f.cache);
        const std::optional<UnsentThread> unsent = run(kept.read());
        QVERIFY(unsent);
        QCOMPARE(unsent->subject, QStringLiteral("Hats"));
        QCOMPARE(unsent->body, QStringLiteral("Bring hats"));
        QVERIFY(!QUuid::fromString(unsent->ids.clientId).isNull());
        QVERIFY(!QUuid::fromString(unsent->ids.messageId).isNull());
        QVERIFY(unsent->ids.messageId != QStringLiteral("0c9e7d5a-3b1f-4e2d-8a6c-4f1b9e2d7a50"));
        MessageRepository repo(*f.client, f.cache);
        const MessageThread made = run(repo.createThread(unsent->body, std::nullopt, QString::fromLatin1(DataFixture::kSchool),
                                                         QString::fromLatin1(DataFixture::kHeadmaster), unsent->subject,
                                                         unsent->ids));
        QCOMPARE(made.subject, QStringLiteral("Hats"));
    }

    void aRetryOfTheSameConversationKeepsItsIds_data() {
        QTest::addColumn<bool>("unsent");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("id");
        QTest::newRow("first start") << false << "Hats" << "Bring hats" << "" << "new";
        QTest::newRow("the same again") << true << "Hats" << "Bring hats" << "" << "kept";
        QTest::newRow("another subject") << true << "Caps" << "Bring hats" << "" << "new";
        QTest::newRow("another text") << true << "Hats" << "Bring caps" << "" << "new";
        QTest::newRow("about a child") << true << "Hats" << "Bring hats" << "c-1" << "new";
    }
    void aRetryOfTheSameConversationKeepsItsIds() {
        QFETCH(bool, unsent);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, child);
        std::optional<UnsentThread> last;
        if (unsent)
            last = UnsentThread{{QStringLiteral("kept"), QStringLiteral("kept")}, QStringLiteral("Hats"),
                                QStringLiteral("Bring hats"), std::nullopt};
        const std::optional<QString> childId = child.isEmpty() ? std::nullopt : std::optional<QString>(child);
        int made = 0;
        const UnsentThread next =
            threadIdsForSend(last, subject, body, childId, [&made] { return QStringLiteral("new") + (made++ ? "2" : ""); });
        QTEST(next.ids.clientId, "id");
        QCOMPARE(next.ids.messageId == QLatin1String("kept"), next.ids.clientId == QLatin1String("kept"));
        QVERIFY(next.ids.clientId != QLatin1String("new") || next.ids.messageId == QLatin1String("new2"));
        QCOMPARE(next.subject, subject);
        QCOMPARE(next.body, body);
        QCOMPARE(next.childId, childId);
    }
};

QTEST_GUILESS_MAIN(TestThreadResend)
#include "tst_thread_resend.moc"
