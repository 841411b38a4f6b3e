// The message providers and screens against the stand-in: the thread list
// by role, the local updates of a new thread, a sent message and a read
// thread (only over a settled list), the closed flag and its failures, a
// conversation that belongs to the signed-in user, thread ids that are not
// ids, and the live changes: a message from someone else reloads the list
// (once for a burst) and the open conversation, the user's own does not,
// and nothing happens once the screen is gone; sending (and keeping the
// text when it fails), closing and reopening, and the new-thread sheet.
#include "../../core/sync/sync_fixture.h"

#include "core/backend/backend_client_provider.h"
#include "features/auth/auth_providers.h"
#include "features/messages/message_providers.h"
#include "features/messages/messages_view_model.h"
#include "features/messages/thread_view_model.h"
#include "providers/shared_preferences.h"
#include "test_waits.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;
using standin::Fault;

namespace {

const QString kNaps = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");    // Butterflies child
const QString kFarm = QStringLiteral("5c4f2a10-0000-4000-8000-000000004202");    // no child
const QString kAllergy = QStringLiteral("5c4f2a10-0000-4000-8000-000000004203"); // Little Lions child
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kHeadmasterEmail = QStringLiteral("headmaster@demo.kestrin.test");
const QString kTeacherEmail = QStringLiteral("teacher@demo.kestrin.test");
const QString kOwnerEmail = QStringLiteral("owner@demo.kestrin.test");
const QString kWaitingEmail = QStringLiteral("waiting@demo.kestrin.test");
const QString kHeadmaster = QString::fromLatin1(standin::StandinServer::kDemoHeadmasterId);
const QString kOwner = QString::fromLatin1(standin::StandinServer::kDemoOwnerId);

// The stand-in with the demo school, signed in as `email`, and a container
// with the device preferences the screens read their language from.
struct MessagesFixture : SyncFixture {
    explicit MessagesFixture(const QString &email = kHeadmasterEmail) {
        signInAs(email);
        std::shared_ptr<SharedPreferences> prefs = FilePreferencesStore::open(dir.filePath("preferences.json"));
        std::shared_ptr<ReachabilityMonitor> reach = monitor;
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            appDatabaseProvider.overrideWithValue(db),
            supabaseClientProvider.overrideWithValue(client.get()),
            reachabilityMonitorProvider.overrideWithValue(reach),
            sharedPreferencesProvider.overrideWithValue(prefs),
        });
    }

    // Another member of staff, on a machine of their own.
    std::unique_ptr<SupabaseClient> otherClient(const QString &email) {
        SupabaseClientOptions options;
        options.url = server.baseUrl().toString();
        options.publishableKey = server.publishableKey();
        options.secretStore = std::make_shared<MemorySecretStore>();
        options.dataDirectory = dir.filePath(email);
        options.requestTimeoutMs = 5000;
        auto other = std::make_unique<SupabaseClient>(options);
        await(other->start());
        await(other->auth().signInWithPassword(email, server.demoPassword()));
        return other;
    }

    QList<standin::RecordedRequest> requestsTo(const QString &table, const QByteArray &method) const {
        QList<standin::RecordedRequest> out;
        for (const auto &r : server.requests())
            if (r.path == QStringLiteral("/rest/v1/") + table && r.method == method)
                out << r;
        return out;
    }
    int count(const QString &sql, const QVariantList &args = {}) {
        const auto rows = server.store().query(sql, args);
        return rows.isEmpty() ? 0 : int(rows.first().begin()->get<qint64>());
    }

    int restCount(const QString &table, const QByteArray &method) const {
        int n = 0;
        for (const auto &r : server.requests())
            if (r.path == QStringLiteral("/rest/v1/") + table && r.method == method)
                ++n;
        return n;
    }
};

// Inserts messages into a thread through REST, as the client's user, in one request.
void insertMessages(SupabaseClient &as, const QString &threadId, const QString &senderId, const QStringList &bodies) {
    Json rows = Json::array();
    for (const QString &b : bodies)
        rows.push_back(Json{{"thread_id", threadId.toStdString()},
                            {"sender_id", senderId.toStdString()},
                            {"body", b.toStdString()}});
    auto query = as.from(QStringLiteral("messages"));
    query.insert(rows);
    await(query.execute());
}

template<class P>
typename P::ValueType settled(ProviderContainer &c, const P &provider) {
    Subscription watching = c.listen(provider, [](const auto *, const auto &) {});
    return await(c.future(provider));
}

QStringList threadIds(const QList<MessageThread> &threads) {
    QStringList ids;
    for (const MessageThread &t : threads)
        ids << t.id;
    return ids;
}

QStringList bodiesOf(const QList<Message> &messages) {
    QStringList out;
    for (const Message &m : messages)
        out << m.body;
    return out;
}

int roleOf(const QAbstractItemModel *m, const char *name) { return m->roleNames().key(name); }

QVariant rowValue(const QAbstractItemModel *m, int row, const char *role) {
    return m->index(row, 0).data(roleOf(m, role));
}

int rowOfId(const QAbstractItemModel *m, const char *idRole, const QString &id) {
    for (int r = 0; r < m->rowCount(); ++r)
        if (rowValue(m, r, idRole).toString() == id)
            return r;
    return -1;
}

QStringList bodiesShown(ThreadViewModel &vm) {
    QStringList out;
    for (int r = 0; r < vm.messages()->rowCount(); ++r)
        out << rowValue(vm.messages(), r, "body").toString();
    return out;
}

void waitJoined(MessageChanges *changes) {
    QVERIFY(changes);
    KESTRIN_TRY_VERIFY(changes->channel() && changes->channel()->isReady());
}

std::unique_ptr<ThreadViewModel> openThread(MessagesFixture &f, const QString &threadId, bool isClosed = false) {
    auto vm = std::make_unique<ThreadViewModel>();
    vm->setThreadId(threadId);
    vm->setClosedParameter(isClosed);
    vm->attachTo(*f.container);
    if (!QTest::qWaitFor([&] { return vm->state()->hasData() || vm->state()->hasError(); }, kestrin::test::kPatienceMs))
        qFatal("the conversation did not load");
    return vm;
}

} // namespace

class TestMessages : public QObject {
    Q_OBJECT

private slots:
    // Class-scoped staff see their class's threads and those about no child;
    // everybody else the whole school; without a role nothing is asked.
    void threadListByRole_data() {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QStringList>("threads");
        QTest::addColumn<bool>("classFiltered");
        QTest::newRow("headmaster") << kHeadmasterEmail << QStringList{kFarm, kAllergy, kNaps} << false;
        QTest::newRow("owner") << kOwnerEmail << QStringList{kFarm, kAllergy, kNaps} << false;
        QTest::newRow("teacher of the Butterflies") << kTeacherEmail << QStringList{kFarm, kNaps} << true;
        QTest::newRow("teacher without a class") << "floating@demo.kestrin.test" << QStringList{kFarm, kAllergy, kNaps}
                                                 << false;
        QTest::newRow("relief teacher of the Butterflies") << "relief@demo.kestrin.test" << QStringList{kFarm, kNaps}
                                                           << true;
        QTest::newRow("no school role") << kWaitingEmail << QStringList{} << false;
    }
    void threadListByRole() {
        QFETCH(QString, who);
        QFETCH(QStringList, threads);
        QFETCH(bool, classFiltered);
        MessagesFixture f;
        const QString school = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
        const QString floating = f.server.createUser(QStringLiteral("floating@demo.kestrin.test"), f.server.demoPassword());
        f.server.store().exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, 'teacher')",
                              {floating, school});
        const QString relief = f.server.createUser(QStringLiteral("relief@demo.kestrin.test"), f.server.demoPassword());
        f.server.store().exec("INSERT INTO user_roles (user_id, school_id, role, class_id) VALUES (?, ?, 'temp_teacher', ?)",
                              {relief, school, QString::fromLatin1(standin::StandinServer::kDemoClassId)});
        f.signInAs(who);
        const QList<MessageThread> list = settled(*f.container, messageThreadsProvider);
        QCOMPARE(threadIds(list), threads);
        const auto asked = f.server.requests();
        int reads = 0;
        for (const auto &r : asked)
            if (r.path == "/rest/v1/message_threads") {
                ++reads;
                QCOMPARE(r.query.contains("child_id.is.null"), classFiltered);
            }
        QCOMPARE(reads, threads.isEmpty() ? 0 : 1);
    }

    // A new thread goes first only over a settled list.
    void addThreadOnlyOverAList() {
        MessagesFixture f;
        ProviderContainer &c = *f.container;
        Subscription watching = c.listen(messageThreadsProvider, [](const auto *, const auto &) {});
        MessageThread made;
        made.id = QStringLiteral("5c4f2a10-0000-4000-8000-00000000beef");
        made.subject = QStringLiteral("Made here");

        // Loading: unchanged, and the load's answer does not have it.
        QVERIFY(c.read(messageThreadsProvider).isLoading());
        c.notifier(messageThreadsProvider).addThread(made);
        const QList<MessageThread> loaded = await(c.future(messageThreadsProvider));
        QVERIFY(!threadIds(loaded).contains(made.id));

        // Settled: first, the others after it.
        c.notifier(messageThreadsProvider).addThread(made);
        QCOMPARE(threadIds(c.read(messageThreadsProvider).value()), (QStringList{made.id, kFarm, kAllergy, kNaps}));

        // Failed (the backend's answer is not a thread list): the error stays.
        f.server.injectFault("GET", "/rest/v1/message_threads", Fault{200, R"([{"id": 5}])"});
        try {
            await(c.notifier(messageThreadsProvider).refresh());
        } catch (const std::exception &) {
        }
        QVERIFY(c.read(messageThreadsProvider).hasError());
        const auto failed = c.read(messageThreadsProvider);
        c.notifier(messageThreadsProvider).addThread(made);
        QVERIFY(c.read(messageThreadsProvider).hasError());
        QCOMPARE(c.read(messageThreadsProvider).hasValue(), failed.hasValue());
        if (failed.hasValue()) // the list shown before the error, as it was
            QCOMPARE(threadIds(c.read(messageThreadsProvider).value()), threadIds(failed.value()));
    }

    // A sent message is appended; marking read sets the time on others'
    // unread messages only, at the backend and in the held list.
    void sendAndMarkReadUpdateTheHeldList() {
        MessagesFixture f;
        ProviderContainer &c = *f.container;
        const QList<Message> before = settled(c, threadMessagesProvider(kNaps));
        Subscription watching = c.listen(threadMessagesProvider(kNaps), [](const auto *, const auto &) {});
        QCOMPARE(before.size(), 3);
        const std::optional<QDateTime> earlierRead = before[0].readAt;
        QVERIFY(earlierRead.has_value());

        const std::optional<Message> sent =
            await(c.notifier(threadMessagesProvider(kNaps)).sendMessage(QStringLiteral("  We will try.  ")));
        QVERIFY(sent.has_value());
        QCOMPARE(sent->body, QStringLiteral("  We will try.  ")); // trimming is the screen's
        QCOMPARE(sent->senderId, kHeadmaster);
        QCOMPARE(bodiesOf(c.read(threadMessagesProvider(kNaps)).value()).last(), QStringLiteral("  We will try.  "));
        QCOMPARE(f.restCount("messages", "GET"), 1); // appended, not read again

        f.server.clearRequests();
        await(c.notifier(threadMessagesProvider(kNaps)).markRead());
        const QList<Message> after = c.read(threadMessagesProvider(kNaps)).value();
        QCOMPARE(after[0].readAt, earlierRead);             // already read: kept
        QVERIFY(after[1].readAt.has_value());               // the teacher's: read by the headmaster
        QVERIFY(after[2].readAt.has_value());               // the parent's
        QVERIFY(!after[3].readAt.has_value());              // the headmaster's own
        const auto patches = f.requestsTo("messages", "PATCH");
        QCOMPARE(patches.size(), 1);
        QVERIFY(patches[0].query.contains("thread_id=eq." + kNaps));
        QVERIFY(patches[0].query.contains("sender_id=neq." + kHeadmaster));
        QCOMPARE(f.count("SELECT count(*) FROM messages WHERE thread_id = ? AND read_at IS NULL", {kNaps}), 1);
    }

    // A send that returns while the list loads leaves the list to the load.
    void sendWhileLoadingStoresWithoutAppending() {
        MessagesFixture f;
        ProviderContainer &c = *f.container;
        Fault slow;
        slow.delayMs = 1500;
        slow.times = 1;
        f.server.injectFault("GET", "/rest/v1/messages", slow);
        Subscription watching = c.listen(threadMessagesProvider(kFarm), [](const auto *, const auto &) {});
        QVERIFY(c.read(threadMessagesProvider(kFarm)).isLoading());
        const std::optional<Message> sent =
            await(c.notifier(threadMessagesProvider(kFarm)).sendMessage(QStringLiteral("While loading")));
        QVERIFY(sent.has_value());
        QVERIFY(c.read(threadMessagesProvider(kFarm)).isLoading());
        QCOMPARE(f.count("SELECT count(*) FROM messages WHERE body = 'While loading'"), 1);
    }

    void failedSendChangesNothing() {
        MessagesFixture f;
        ProviderContainer &c = *f.container;
        const QList<Message> before = settled(c, threadMessagesProvider(kNaps));
        Subscription watching = c.listen(threadMessagesProvider(kNaps), [](const auto *, const auto &) {});
        f.server.injectFault("POST", "/rest/v1/messages", Fault{500, R"({"message":"down"})"});
        QVERIFY_THROWS_EXCEPTION(BackendException,
                                 await(c.notifier(threadMessagesProvider(kNaps)).sendMessage(QStringLiteral("x"))));
        QCOMPARE(c.read(threadMessagesProvider(kNaps)).value(), before);
    }

    void closedFlag_data() {
        QTest::addColumn<QString>("threadId");
        QTest::addColumn<bool>("closedAtBackend");
        QTest::addColumn<bool>("fault");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("reads");
        QTest::newRow("open") << kNaps << false << false << false << 1;
        QTest::newRow("closed") << kNaps << true << false << true << 1;
        QTest::newRow("no such thread") << "5c4f2a10-0000-4000-8000-00000000dead" << false << false << false << 1;
        QTest::newRow("the backend fails: open") << kNaps << true << true << false << 1;
        QTest::newRow("not a thread id: never asked") << "x&id=neq.0" << false << false << false << 0;
    }
    void closedFlag() {
        QFETCH(QString, threadId);
        QFETCH(bool, closedAtBackend);
        QFETCH(bool, fault);
        QFETCH(bool, closed);
        QFETCH(int, reads);
        MessagesFixture f;
        f.server.store().exec("UPDATE message_threads SET is_closed = ? WHERE id = ?", {closedAtBackend, kNaps});
        if (fault)
            f.server.injectFault("GET", "/rest/v1/message_threads", Fault{503, R"({"message":"down"})"});
        QCOMPARE(settled(*f.container, threadClosedProvider(threadId)), closed);
        QCOMPARE(f.restCount("message_threads", "GET"), reads);
    }

    // After a sign-out, or another user's sign-in, the conversation held for
    // the last user is gone before anything else shows.
    void conversationBelongsToTheSignedInUser() {
        MessagesFixture f;
        ProviderContainer &c = *f.container;
        QList<QStringList> seen;
        Subscription watching = c.listen(threadMessagesProvider(kNaps), [&](const auto *, const auto &next) {
            seen << (next.hasValue() ? bodiesOf(next.value()) : QStringList());
        });
        KESTRIN_TRY_VERIFY(c.read(threadMessagesProvider(kNaps)).isData());
        const QStringList headmasters = bodiesOf(c.read(threadMessagesProvider(kNaps)).value());
        QCOMPARE(headmasters.size(), 3);
        const qsizetype mark = seen.size();

        await(f.client->auth().signOut());
        KESTRIN_TRY_VERIFY(c.read(threadMessagesProvider(kNaps)).isData() &&
                               c.read(threadMessagesProvider(kNaps)).value().isEmpty());
        for (qsizetype i = mark; i < seen.size(); ++i)
            QVERIFY2(seen[i].isEmpty(), "a conversation showed after the sign-out");

        f.signInAs(kTeacherEmail);
        KESTRIN_TRY_VERIFY(c.read(threadMessagesProvider(kNaps)).isData() &&
                               c.read(threadMessagesProvider(kNaps)).value().size() == 3);
    }

    // A thread id that is not one reaches no query and no channel.
    void threadIdThatIsNotOne() {
        MessagesFixture f;
        const QString bad = QStringLiteral("00000000-0000-0000-0000-000000000000&select=*");
        {
            Subscription watching = f.container->listen(threadMessagesProvider(bad), [](const auto *, const auto &) {});
            KESTRIN_TRY_VERIFY(f.container->read(threadMessagesProvider(bad)).hasError());
        }
        auto vm = std::make_unique<ThreadViewModel>();
        vm->setThreadId(bad);
        vm->attachTo(*f.container);
        QVERIFY(vm->state()->hasError());
        QCOMPARE(vm->state()->error(), QStringLiteral("This conversation could not be found."));
        QVERIFY(!vm->changes());
        vm->setProperty("draft", QStringLiteral("hello"));
        vm->send();
        vm->closeConversation();
        QTest::qWait(200);
        QCOMPARE(f.restCount("messages", "GET"), 0);
        QCOMPARE(f.restCount("messages", "POST"), 0);
        QCOMPARE(f.restCount("message_threads", "PATCH"), 0);
        QVERIFY(f.client->realtime().channels().isEmpty());
    }

    // The list: tiles in the provider's order; another member's message
    // reloads it within a second, a burst of them once.
    void threadListFollowsLiveChanges() {
        MessagesFixture f;
        auto vm = makeViewModel<MessagesViewModel>(*f.container);
        QAbstractItemModelTester tester(vm->threads(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        KESTRIN_TRY_VERIFY(vm->state()->hasData());
        QCOMPARE(vm->count(), 3);
        QCOMPARE(rowValue(vm->threads(), 0, "threadId").toString(), kFarm);
        const int naps = rowOfId(vm->threads(), "threadId", kNaps);
        QCOMPARE(rowValue(vm->threads(), naps, "unreadText").toString(), QStringLiteral("2"));
        QCOMPARE(rowValue(vm->threads(), naps, "childName").toString(), QStringLiteral("Amahle Dlamini"));
        waitJoined(vm->changes());

        auto owner = f.otherClient(kOwnerEmail);
        f.server.clearRequests();
        insertMessages(*owner, kNaps, kOwner, {QStringLiteral("Pick-up is at 12 today.")});
        KESTRIN_TRY_COMPARE(rowValue(vm->threads(), rowOfId(vm->threads(), "threadId", kNaps), "lastBody").toString(),
                            QStringLiteral("Pick-up is at 12 today."));
        QCOMPARE(rowValue(vm->threads(), rowOfId(vm->threads(), "threadId", kNaps), "unreadText").toString(),
                 QStringLiteral("3"));

        f.server.clearRequests();
        insertMessages(*owner, kFarm, kOwner,
                       {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")});
        KESTRIN_TRY_VERIFY(f.restCount("message_threads", "GET") >= 1);
        QTest::qWait(MessageChanges::kBurstMs * 4);
        QCOMPARE(f.restCount("message_threads", "GET"), 1);
        const QStringList burst{"One", "Two", "Three", "Four"};
        KESTRIN_TRY_VERIFY(burst.contains(rowValue(vm->threads(), 0, "lastBody").toString()));

        // Gone: its channel is left, and later changes do nothing.
        vm.reset();
        KESTRIN_TRY_VERIFY(f.client->realtime().channels().isEmpty());
        f.server.clearRequests();
        insertMessages(*owner, kFarm, kOwner, {QStringLiteral("After")});
        QTest::qWait(MessageChanges::kBurstMs * 4);
        QCOMPARE(f.restCount("message_threads", "GET"), 0);
    }

    void pullToRefreshEndsWithTheLoad() {
        MessagesFixture f;
        auto vm = makeViewModel<MessagesViewModel>(*f.container);
        KESTRIN_TRY_VERIFY(vm->state()->hasData());
        f.server.clearRequests();
        f.server.store().exec("UPDATE message_threads SET subject = 'Farm outing' WHERE id = ?", {kFarm});
        QSignalSpy refreshing(vm.get(), &MessagesViewModel::refreshingChanged);
        vm->refresh();
        QVERIFY(vm->refreshing());
        KESTRIN_TRY_VERIFY(!vm->refreshing());
        QCOMPARE(rowValue(vm->threads(), 0, "subject").toString(), QStringLiteral("Farm outing"));
        QCOMPARE(f.restCount("message_threads", "GET"), 1);
    }

    // The open conversation: marked read once; another member's message
    // appears without a refresh; the user's own (from another machine) does
    // not reload it.
    void conversationFollowsOthersOnly() {
        MessagesFixture f;
        auto vm = openThread(f, kNaps);
        QAbstractItemModelTester tester(vm->messages(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(vm->count(), 3);
        KESTRIN_TRY_COMPARE(f.restCount("messages", "PATCH"), 1);
        waitJoined(vm->changes());
        QCOMPARE(vm->changes()->channel()->topic(), "realtime:thread-" + kNaps);
        QTest::qWait(MessageChanges::kBurstMs * 3); // the read times just set may still reload it
        KESTRIN_TRY_VERIFY(vm->state()->status() == AsyncState::Status::Data);

        auto owner = f.otherClient(kOwnerEmail);
        f.server.clearRequests();
        insertMessages(*owner, kNaps, kOwner, {QStringLiteral("Noted, thanks!")});
        KESTRIN_TRY_COMPARE(bodiesShown(*vm).last(), QStringLiteral("Noted, thanks!"));
        QCOMPARE(f.restCount("messages", "GET"), 1);
        const int last = vm->count() - 1;
        QVERIFY(!rowValue(vm->messages(), last, "mine").toBool());

        auto sameUser = f.otherClient(kHeadmasterEmail);
        f.server.clearRequests();
        insertMessages(*sameUser, kNaps, kHeadmaster, {QStringLiteral("From my phone")});
        QTest::qWait(MessageChanges::kBurstMs * 5);
        QCOMPARE(f.restCount("messages", "GET"), 0);
        QVERIFY(!bodiesShown(*vm).contains(QStringLiteral("From my phone")));
    }

    // Whatever broke the live feed (the socket dropped once, the server
    // restarted, the socket dropped three times during a burst), once the
    // channels are joined again the open conversation and the thread list
    // hold exactly the backend's messages: none missed, none twice, in order.
    void liveFeedConvergesAfterAGap_data() {
        QTest::addColumn<QString>("gap");
        QTest::newRow("a message posted while the socket reconnects") << "one drop";
        QTest::newRow("a server restart") << "restart";
        QTest::newRow("30 messages while the socket drops 3 times") << "burst";
    }
    void liveFeedConvergesAfterAGap() {
        QFETCH(QString, gap);
        MessagesFixture f;
        auto list = makeViewModel<MessagesViewModel>(*f.container);
        KESTRIN_TRY_VERIFY(list->state()->hasData());
        auto thread = openThread(f, kNaps);
        waitJoined(list->changes());
        waitJoined(thread->changes());
        QTest::qWait(MessageChanges::kBurstMs * 3); // the read times just set may still reload it
        auto owner = f.otherClient(kOwnerEmail);

        QStringList posted;
        if (gap == "one drop") {
            f.server.dropRealtimeConnections();
            posted << QStringLiteral("Posted in the gap");
            insertMessages(*owner, kNaps, kOwner, posted);
        } else if (gap == "restart") {
            const quint16 port = f.server.port();
            f.server.stop();
            posted << QStringLiteral("Posted while the server was down");
            f.server.store().exec(QStringLiteral("INSERT INTO messages (thread_id, sender_id, body) VALUES (?, ?, ?)"),
                                  {kNaps, kOwner, posted.first()});
            QTest::qWait(300);
            QVERIFY(f.server.start(port));
        } else {
            for (int i = 1; i <= 30; ++i) {
                const QString body = QStringLiteral("Burst %1").arg(i, 2, 10, QLatin1Char('0'));
                posted << body;
                insertMessages(*owner, kNaps, kOwner, {body});
                if (i == 8 || i == 16 || i == 24)
                    f.server.dropRealtimeConnections();
                QTest::qWait(20);
            }
        }

        // The backend's messages of the thread, in the order it answers them.
        const auto stored = f.server.store().query(
            QStringLiteral("SELECT body FROM messages WHERE thread_id = ? ORDER BY created_at, id"), {kNaps});
        QStringList backend;
        for (const auto &row : stored)
            backend << QString::fromStdString(row["body"].get<std::string>());
        QCOMPARE(backend.mid(backend.size() - posted.size()), posted);

        KESTRIN_TRY_COMPARE(bodiesShown(*thread), backend);
        KESTRIN_TRY_COMPARE(
            rowValue(list->threads(), rowOfId(list->threads(), "threadId", kNaps), "lastBody").toString(),
            posted.last());
        QCOMPARE(list->count(), 3);
        // Settled: nothing more arrives, nothing is shown twice.
        QTest::qWait(MessageChanges::kBurstMs * 4);
        QCOMPARE(bodiesShown(*thread), backend);
        QCOMPARE(list->count(), 3);
    }

    // Sending: the input empties at once, the message is appended; a failure
    // puts the text back and says why.
    void sendKeepsTheTextWhenItFails() {
        MessagesFixture f;
        auto vm = openThread(f, kFarm);
        QSignalSpy sent(vm.get(), &ThreadViewModel::sent);
        QSignalSpy failed(vm.get(), &ThreadViewModel::sendFailed);

        vm->setDraft(QStringLiteral(" \n  "));
        vm->send();
        QVERIFY(!vm->sending());
        QCOMPARE(vm->draft(), QStringLiteral(" \n  ")); // blanks: nothing sent, kept as typed

        vm->setDraft(QStringLiteral("  Yes, a packed lunch please.\n"));
        vm->send();
        QVERIFY(vm->sending());
        QCOMPARE(vm->draft(), QString());
        KESTRIN_TRY_VERIFY(!vm->sending());
        QCOMPARE(sent.size(), 1);
        // A reload of the conversation still running brings it with its answer.
        KESTRIN_TRY_COMPARE(bodiesShown(*vm).last(), QStringLiteral("Yes, a packed lunch please."));
        QVERIFY(rowValue(vm->messages(), vm->count() - 1, "mine").toBool());

        f.server.setUnreachable(true);
        vm->setDraft(QStringLiteral("See you on Thursday"));
        vm->send();
        QCOMPARE(vm->draft(), QString());
        KESTRIN_TRY_VERIFY(!vm->sending());
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed[0][0].toString().startsWith(QStringLiteral("Failed to send: ")));
        QCOMPARE(vm->draft(), QStringLiteral("See you on Thursday"));
        QVERIFY(!bodiesShown(*vm).contains(QStringLiteral("See you on Thursday")));
    }

    // The backend went away before the signed-in user's profile was read and
    // came back: a message is sent as the session's user all the same.
    void sendNeedsNoProfileRead() {
        MessagesFixture f;
        f.server.setUnreachable(true);
        Subscription user = f.container->listen(currentUserProvider, [](const auto *, const auto &) {});
        KESTRIN_TRY_VERIFY(!f.container->read(currentUserProvider).isLoading());
        f.server.setUnreachable(false);
        auto vm = openThread(f, kFarm);
        QSignalSpy sent(vm.get(), &ThreadViewModel::sent);
        QSignalSpy failed(vm.get(), &ThreadViewModel::sendFailed);
        vm->setDraft(QStringLiteral("Back online, hello"));
        vm->send();
        KESTRIN_TRY_VERIFY(!vm->sending());
        QCOMPARE(failed.size(), 0);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(f.count("SELECT count(*) FROM messages WHERE body = 'Back online, hello' AND sender_id = ?", {kHeadmaster}),
                 1);
        KESTRIN_TRY_COMPARE(bodiesShown(*vm).last(), QStringLiteral("Back online, hello"));

        // Signed out meanwhile: nothing goes out, and the user is told.
        await(f.client->auth().signOut());
        vm->setDraft(QStringLiteral("Anyone there?"));
        vm->send();
        KESTRIN_TRY_VERIFY(!vm->sending());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].toString(), QStringLiteral("You are signed out. Sign in again to send this message."));
        QCOMPARE(vm->draft(), QStringLiteral("Anyone there?"));
    }

    // A conversation whose answer was lost after the backend made it, with
    // the app closed before it could be sent again: the sheet opened in the
    // app started anew offers it, and sending it makes nothing twice; the
    // list shows the conversation once.
    void anUnsentConversationIsResentAfterARestart() {
        MessagesFixture f;
        const QString subject = QStringLiteral("Outing on Friday");
        {
            auto vm = makeViewModel<NewThreadViewModel>(*f.container);
            QSignalSpy notices(vm.get(), &NewThreadViewModel::notice);
            standin::Fault lost;
            lost.loseAnswer = true;
            f.server.injectFault("POST", "/rest/v1/rpc/create_message_thread", lost);
            vm->setProperty("subject", subject);
            vm->setProperty("message", QStringLiteral("Please bring a hat."));
            vm->send();
            KESTRIN_TRY_VERIFY(!vm->sending());
            QCOMPARE(notices.size(), 1);
            QVERIFY(notices[0][0].toString().startsWith(QStringLiteral("Error: ")));
            f.server.clearFaults();
        }
        // Made at the backend, whole.
        QCOMPARE(f.count("SELECT count(*) FROM message_threads WHERE subject = ?", {subject}), 1);

        // The app starts again on the same machine.
        f.container = std::make_unique<ProviderContainer>(std::vector<Override>{
            appDatabaseProvider.overrideWithValue(f.db),
            supabaseClientProvider.overrideWithValue(f.client.get()),
            reachabilityMonitorProvider.overrideWithValue(std::shared_ptr<ReachabilityMonitor>(f.monitor)),
            sharedPreferencesProvider.overrideWithValue(FilePreferencesStore::open(f.dir.filePath("preferences.json"))),
        });
        Subscription list = f.container->listen(messageThreadsProvider, [](const auto *, const auto &) {});
        const QList<MessageThread> listed = await(f.container->future(messageThreadsProvider));
        QCOMPARE(std::count_if(listed.begin(), listed.end(), [&](const MessageThread &t) { return t.subject == subject; }), 1);

        auto vm = makeViewModel<NewThreadViewModel>(*f.container);
        QSignalSpy created(vm.get(), &NewThreadViewModel::created);
        KESTRIN_TRY_COMPARE(vm->property("subject").toString(), subject);
        QCOMPARE(vm->property("message").toString(), QStringLiteral("Please bring a hat."));
        vm->send();
        KESTRIN_TRY_COMPARE(created.size(), 1);
        const auto threads = f.server.store().query("SELECT id FROM message_threads WHERE subject = ?", {subject});
        QCOMPARE(threads.size(), 1);
        const QString id = QString::fromStdString(threads.first()["id"].get<std::string>());
        QCOMPARE(created[0][0].toString(), QStringLiteral("/messages/thread/") + id);
        QCOMPARE(f.count("SELECT count(*) FROM messages WHERE thread_id = ?", {id}), 1);
        QCOMPARE(f.count("SELECT count(*) FROM message_thread_participants WHERE thread_id = ?", {id}), 1);
        const QList<MessageThread> after = f.container->read(messageThreadsProvider).value();
        QCOMPARE(std::count_if(after.begin(), after.end(), [&](const MessageThread &t) { return t.id == id; }), 1);

        // Made, it is offered no more.
        auto next = makeViewModel<NewThreadViewModel>(*f.container);
        QTest::qWait(200);
        QCOMPARE(next->property("subject").toString(), QString());
    }

    // Closing and reopening: the flag follows the backend, the list reloads;
    // a failure changes nothing.
    void closeAndReopen() {
        MessagesFixture f;
        Subscription list = f.container->listen(messageThreadsProvider, [](const auto *, const auto &) {});
        await(f.container->future(messageThreadsProvider));
        auto vm = openThread(f, kNaps);
        QVERIFY(!vm->closed());
        QCOMPARE(vm->statusText(), QStringLiteral("Active"));

        f.server.clearRequests();
        vm->closeConversation();
        KESTRIN_TRY_VERIFY(vm->closed());
        QCOMPARE(vm->statusText(), QStringLiteral("Closed"));
        QCOMPARE(f.count("SELECT count(*) FROM message_threads WHERE id = ? AND is_closed = 1", {kNaps}), 1);
        const auto listShowsClosed = [&] {
            const auto state = f.container->read(messageThreadsProvider);
            if (!state.isData())
                return false;
            for (const MessageThread &t : state.value())
                if (t.id == kNaps)
                    return t.isClosed;
            return false;
        };
        KESTRIN_TRY_VERIFY(listShowsClosed());

        f.server.injectFault("PATCH", "/rest/v1/message_threads", Fault{500, R"({"message":"down"})"});
        const int patches = f.restCount("message_threads", "PATCH");
        vm->reopenConversation();
        // The refused reopen has reached the backend; its answer changes nothing.
        KESTRIN_TRY_COMPARE(f.restCount("message_threads", "PATCH"), patches + 1);
        QTest::qWait(500);
        QVERIFY(vm->closed());
        f.server.clearFaults();
        vm->reopenConversation();
        KESTRIN_TRY_VERIFY(!vm->closed());
    }

    // Opened as open while the backend says closed: closed once read.
    void closedFlagReplacesTheOpenersOnceRead() {
        MessagesFixture f;
        f.server.store().exec("UPDATE message_threads SET is_closed = 1 WHERE id = ?", {kAllergy});
        auto vm = std::make_unique<ThreadViewModel>();
        vm->setThreadId(kAllergy);
        vm->attachTo(*f.container);
        QVERIFY(!vm->closed());
        KESTRIN_TRY_VERIFY(vm->closed());
    }

    // Leaving the conversation leaves its channel and reloads the list.
    void leavingReloadsTheList() {
        MessagesFixture f;
        Subscription list = f.container->listen(messageThreadsProvider, [](const auto *, const auto &) {});
        await(f.container->future(messageThreadsProvider));
        auto vm = openThread(f, kNaps);
        waitJoined(vm->changes());
        KESTRIN_TRY_COMPARE(f.restCount("messages", "PATCH"), 1);
        f.server.clearRequests();
        vm.reset();
        KESTRIN_TRY_VERIFY(f.client->realtime().channels().isEmpty());
        KESTRIN_TRY_COMPARE(f.restCount("message_threads", "GET"), 1);
        // The tile now counts the thread as read.
        KESTRIN_TRY_VERIFY(f.container->read(messageThreadsProvider).isData());
        for (const MessageThread &t : f.container->read(messageThreadsProvider).value())
            if (t.id == kNaps)
                QCOMPARE(t.unreadCount, 0);
    }

    // The new-thread sheet: the check, the picker, the thread made first in
    // the list, and a failure that keeps the sheet as it was.
    void newThread() {
        MessagesFixture f;
        Subscription list = f.container->listen(messageThreadsProvider, [](const auto *, const auto &) {});
        await(f.container->future(messageThreadsProvider));
        auto vm = makeViewModel<NewThreadViewModel>(*f.container);
        QSignalSpy notices(vm.get(), &NewThreadViewModel::notice);
        QSignalSpy created(vm.get(), &NewThreadViewModel::created);

        vm->setProperty("subject", QStringLiteral("   "));
        vm->setProperty("message", QStringLiteral("Hello"));
        vm->send();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("Subject and message are required"));
        QVERIFY(!vm->sending());

        KESTRIN_TRY_VERIFY(vm->childrenReady());
        QVERIFY(vm->openChildPicker());
        vm->setPickerQuery(QStringLiteral("AMAHLE"));
        QCOMPARE(vm->pickerCount(), 1);
        vm->childPicked(kAmahle);
        QVERIFY(vm->hasChild());
        QCOMPARE(vm->childName(), QStringLiteral("Amahle Dlamini"));
        vm->setPickerQuery(QStringLiteral("Nobody Here"));
        QCOMPARE(vm->pickerCount(), 0);
        QCOMPARE(vm->pickerEmptyText(), QStringLiteral("No children match \"Nobody Here\""));

        // A failure keeps everything as it was.
        f.server.injectFault("POST", "/rest/v1/rpc/create_message_thread", Fault{500, R"({"message":"down"})"});
        vm->setProperty("subject", QStringLiteral("  Sun hats  "));
        vm->setProperty("message", QStringLiteral("  Please send a sun hat.  "));
        vm->send();
        QVERIFY(vm->sending());
        KESTRIN_TRY_VERIFY(!vm->sending());
        QCOMPARE(notices.size(), 2);
        QVERIFY(notices[1][0].toString().startsWith(QStringLiteral("Error: ")));
        QCOMPARE(created.size(), 0);
        QCOMPARE(vm->property("subject").toString(), QStringLiteral("  Sun hats  "));
        QVERIFY(vm->hasChild());

        f.server.clearFaults();
        vm->send();
        vm->send(); // a second click while it goes starts nothing more
        KESTRIN_TRY_COMPARE(created.size(), 1);
        // Made, the sheet closes: it stays busy on its way out.
        QVERIFY(vm->sending());
        const QString location = created[0][0].toString();
        QCOMPARE(created[0][1].toString(), QStringLiteral("Sun hats"));
        QVERIFY(location.startsWith(QStringLiteral("/messages/thread/")));
        const QList<MessageThread> threads = f.container->read(messageThreadsProvider).value();
        QCOMPARE(threads.first().id, location.mid(int(qstrlen("/messages/thread/"))));
        QCOMPARE(threads.first().subject, QStringLiteral("Sun hats"));
        QVERIFY(!threads.first().lastMessage.has_value());
        QCOMPARE(f.count("SELECT count(*) FROM messages WHERE body = 'Please send a sun hat.'"), 1);
        QCOMPARE(f.count("SELECT count(*) FROM message_threads WHERE subject = 'Sun hats' AND child_id = ?", {kAmahle}), 1);
    }

    // Without a school role the send ends silently, the sheet as it was.
    void newThreadWithoutARoleSaysNothing() {
        MessagesFixture f(kWaitingEmail);
        auto vm = makeViewModel<NewThreadViewModel>(*f.container);
        QSignalSpy notices(vm.get(), &NewThreadViewModel::notice);
        QSignalSpy created(vm.get(), &NewThreadViewModel::created);
        QVERIFY(!vm->openChildPicker() || vm->pickerCount() == 0);
        vm->setProperty("subject", QStringLiteral("Hello"));
        vm->setProperty("message", QStringLiteral("There"));
        vm->send();
        KESTRIN_TRY_VERIFY(!vm->sending());
        QCOMPARE(notices.size(), 0);
        QCOMPARE(created.size(), 0);
        QCOMPARE(f.restCount("message_threads", "POST"), 0);
        QCOMPARE(f.restCount("rpc/create_message_thread", "POST"), 0);
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
