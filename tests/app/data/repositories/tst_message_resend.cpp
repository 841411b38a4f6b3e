// A message carries an id made here. When the backend stores it but the
// answer is lost, the network layer's resend and the user's own retry (with
// the same id) meet a duplicate key: one message is stored, and the retry
// answers it.
#include "data_fixture.h"

#include "data/repositories/message_repository.h"
#include "features/messages/thread_view_model.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

QString firstThread(DataFixture &f) {
    const auto rows = f.rows("SELECT id FROM message_threads WHERE school_id = ? ORDER BY id LIMIT 1",
                             {QString::fromLatin1(DataFixture::kSchool)});
    return QString::fromStdString(rows.at(0)["id"].get<std::string>());
}

} // namespace

class TestMessageResend : public QObject {
    Q_OBJECT

private slots:
    void aMessageSentAgainAfterALostAnswerIsStoredOnce() {
        DataFixture f(DemoUser::Headmaster);
        MessageRepository repo(*f.client, f.cache);
        const QString thread = firstThread(f);
        const QString sender = QString::fromLatin1(DataFixture::kHeadmaster);
        const QString id = QStringLiteral("3e0b9a2c-5d4f-4a61-8b7e-2c9d0f1a3b4c");
        const QString body = QStringLiteral("Please bring a sun hat tomorrow");

        // The backend stores the message; its answer never arrives.
        f.server.injectFault("POST", "/rest/v1/messages", standin::Fault{.times = 1, .loseAnswer = true});
        std::optional<Message> first;
        try {
            first = run(repo.sendMessage(body, sender, thread, id));
        } catch (const BackendException &) {
            // The lost answer reached the caller: the user sends again.
        }
        const auto posts = f.requestsTo("messages", "POST");
        QVERIFY(!posts.isEmpty());
        for (const auto &p : posts)
            QCOMPARE(QString::fromStdString(Json::parse(p.body.toStdString())["id"].get<std::string>()), id);

        // The user's retry sends the same id: a duplicate key, answered with the stored message.
        const Message again = run(repo.sendMessage(body, sender, thread, id));
        QCOMPARE(again.id, id);
        QCOMPARE(again.body, body);
        if (first)
            QCOMPARE(first->id, id);
        QCOMPARE(f.count("SELECT count(*) AS n FROM messages WHERE thread_id = ? AND body = ?", {thread, body}), 1);
    }

    void eachNewMessageHasItsOwnId() {
        DataFixture f(DemoUser::Headmaster);
        MessageRepository repo(*f.client, f.cache);
        const QString thread = firstThread(f);
        const QString sender = QString::fromLatin1(DataFixture::kHeadmaster);
        const Message a = run(repo.sendMessage(QStringLiteral("Hello"), sender, thread));
        const Message b = run(repo.sendMessage(QStringLiteral("Hello"), sender, thread));
        QVERIFY(a.id != b.id);
        QVERIFY(!QUuid::fromString(a.id).isNull());
        QCOMPARE(f.count("SELECT count(*) AS n FROM messages WHERE thread_id = ? AND body = 'Hello'", {thread}), 2);
    }

    void aRetryOfTheSameTextKeepsItsId_data() {
        QTest::addColumn<bool>("unsent");
        QTest::addColumn<QString>("unsentBody");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("id");
        QTest::newRow("first send") << false << "" << "Hi" << "new";
        QTest::newRow("the same text again") << true << "Hi" << "Hi" << "kept";
        QTest::newRow("another text") << true << "Hi" << "Hello" << "new";
    }
    void aRetryOfTheSameTextKeepsItsId() {
        QFETCH(bool, unsent);
        QFETCH(QString, unsentBody);
        QFETCH(QString, body);
        std::optional<UnsentMessage> last;
        if (unsent)
            last = UnsentMessage{QStringLiteral("kept"), unsentBody};
        const UnsentMessage next = messageIdForSend(last, body, [] { return QStringLiteral("new"); });
        QTEST(next.id, "id");
        QCOMPARE(next.body, body);
    }
};

QTEST_GUILESS_MAIN(TestMessageResend)
#include "tst_message_resend.moc"
