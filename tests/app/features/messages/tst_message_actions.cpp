// A new conversation as the teacher starts one through the real window:
// "New Message" opens the sheet, a child is chosen in the picker, subject
// and message are typed and "Send" stores the thread (about that child) with
// its first message, then opens the conversation. A conversation whose
// answer was lost, with the app closed before it went again, is offered by
// the sheet of the app started anew and made once; on a backend with the
// optional migration (one request) and without it (a request per table).
#include "new_thread_children.h"
#include "screen_harness.h"
#include "test_waits.h"

#include "core/backend/secret_store.h"
#include "standin_server.h"

#include <QFloat16>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");

QString text(const json &value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

void withAndWithoutMigration() {
    QTest::addColumn<bool>("migration");
    QTest::newRow("with the migration") << true;
    QTest::newRow("without it") << false;
}

} // namespace

class TestMessageActions : public QObject {
    Q_OBJECT

private slots:
    void init() { ScreenHarness::resetServer(); }

    void startThread_data() { withAndWithoutMigration(); }
    void startThread() {
        QFETCH(bool, migration);
        ScreenHarness::server().setMigrationInstalled(migration);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.go(QStringLiteral("/messages")));
        QVERIFY(h.waitFor(QStringLiteral("messagesScreen")));
        QVERIFY(h.click(h.waitFor(QStringLiteral("newThread"))));
        QVERIFY(h.waitFor(QStringLiteral("subjectField")));
        QVERIFY(h.showsText(QStringLiteral("Tap to select a child…")));
        KESTRIN_TRY_VERIFY(newThreadChildrenReady(h));
        QVERIFY(h.click(QStringLiteral("childBox")));
        QVERIFY(h.waitFor(QStringLiteral("pick_") + kAmahle));
        QVERIFY(h.click(QStringLiteral("pick_") + kAmahle));
        KESTRIN_TRY_VERIFY(h.find(QStringLiteral("childClear")) && h.find(QStringLiteral("childClear"))->isVisible());
        h.settle(400); // the picker's closing transition
        QVERIFY(h.waitFor(QStringLiteral("subjectField")));
        QVERIFY(h.typeInto(QStringLiteral("subjectField"), QStringLiteral("Sun hat for outdoor play")));
        QVERIFY(h.typeInto(QStringLiteral("messageField"), QStringLiteral("Please pack a sun hat for Amahle.")));
        h.clearRequests();
        QVERIFY(h.click(QStringLiteral("sendThread")));

        KESTRIN_TRY_VERIFY(!h.requestsUnder(QStringLiteral("/rest/v1/rpc/create_message_thread")).isEmpty());
        QList<json> threads;
        KESTRIN_TRY_VERIFY(!(threads = ScreenHarness::server().store().query(
                                 "SELECT * FROM message_threads WHERE subject = ?",
                                 {QStringLiteral("Sun hat for outdoor play")}))
                                .isEmpty());
        QCOMPARE(threads.size(), 1);
        const QString threadId = text(threads.first()["id"]);
        QCOMPARE(text(threads.first()["child_id"]), kAmahle);
        QList<json> messages;
        KESTRIN_TRY_VERIFY(!(messages = ScreenHarness::server().store().query(
                                 "SELECT * FROM messages WHERE thread_id = ?", {threadId}))
                                .isEmpty());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(text(messages.first()["body"]), QStringLiteral("Please pack a sun hat for Amahle."));
        QCOMPARE(text(messages.first()["sender_id"]), demoUserId(DemoUser::Teacher));

        // The new conversation opens with its first message.
        KESTRIN_TRY_COMPARE(h.location(), QStringLiteral("/messages/thread/") + threadId);
        QVERIFY(h.waitFor(QStringLiteral("threadScreen")));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Please pack a sun hat for Amahle.")));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    void aLostConversationIsMadeOnceAfterARestart_data() { withAndWithoutMigration(); }
    void aLostConversationIsMadeOnceAfterARestart() {
        QFETCH(bool, migration);
        ScreenHarness::server().setMigrationInstalled(migration);
        QTemporaryDir machine;
        ScreenOptions options;
        options.machineDir = machine.path();
        options.secrets = std::make_shared<MemorySecretStore>();
        auto &server = ScreenHarness::server();
        const QString subject = QStringLiteral("Lost on the way");
        const QString body = QStringLiteral("Is the outing still on?");
        // The last request of the conversation: its answer is lost.
        const QString rpc = migration ? QStringLiteral("/rest/v1/rpc/create_message_thread") : QStringLiteral("/rest/v1/messages");
        {
            ScreenHarness h(options);
            QVERIFY(h.signInQuickly(DemoUser::Teacher));
            QVERIFY(h.go(QStringLiteral("/messages")));
            QVERIFY(h.click(h.waitFor(QStringLiteral("newThread"))));
            QVERIFY(h.waitFor(QStringLiteral("subjectField")));
            h.settle(400); // the sheet's opening transition
            QVERIFY(h.typeInto(QStringLiteral("subjectField"), subject));
            QVERIFY(h.typeInto(QStringLiteral("messageField"), body));
            standin::Fault lost;
            lost.loseAnswer = true;
            server.injectFault("POST", rpc, lost);
            h.clearRequests();
            QVERIFY(h.click(QStringLiteral("sendThread")));
            KESTRIN_TRY_VERIFY(!h.requestsUnder(rpc).isEmpty());
            // The answer never came: the sheet stays, ready to send again; the app is closed.
            KESTRIN_TRY_VERIFY(h.find(QStringLiteral("sendThread")) && h.find(QStringLiteral("sendThread"))->isEnabled());
            QVERIFY(h.find(QStringLiteral("subjectField")));
            server.clearFaults();
        }
        auto threads = server.store().query("SELECT id FROM message_threads WHERE subject = ?", {subject});
        QCOMPARE(threads.size(), 1);
        const QString threadId = text(threads.first()["id"]);
        QCOMPARE(server.store().query("SELECT id FROM messages WHERE thread_id = ?", {threadId}).size(), 1);

        // Started again on the same machine: the list shows the conversation,
        // and the sheet offers it to send again.
        options.waitForLogin = false;
        ScreenHarness h(options);
        QVERIFY(h.waitFor(QStringLiteral("dashboardScreen")));
        QVERIFY(h.go(QStringLiteral("/messages")));
        QVERIFY(h.waitFor(QStringLiteral("messagesScreen")));
        KESTRIN_TRY_VERIFY(h.showsText(subject));
        QVERIFY(h.click(h.waitFor(QStringLiteral("newThread"))));
        QQuickItem *field = h.waitFor(QStringLiteral("subjectField"));
        QVERIFY(field);
        KESTRIN_TRY_COMPARE(field->property("text").toString(), subject);
        QCOMPARE(h.find(QStringLiteral("messageField"))->property("text").toString(), body);
        h.settle(400);
        QVERIFY(h.click(QStringLiteral("sendThread")));
        KESTRIN_TRY_COMPARE(h.location(), QStringLiteral("/messages/thread/") + threadId);
        QVERIFY(h.waitFor(QStringLiteral("threadScreen")));
        KESTRIN_TRY_VERIFY(h.showsText(body));
        threads = server.store().query("SELECT id FROM message_threads WHERE subject = ?", {subject});
        QCOMPARE(threads.size(), 1);
        QCOMPARE(server.store().query("SELECT id FROM messages WHERE thread_id = ?", {threadId}).size(), 1);
        QCOMPARE(server.store().query("SELECT id FROM message_thread_participants WHERE thread_id = ?", {threadId}).size(), 1);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestMessageActions)
#include "tst_message_actions.moc"
