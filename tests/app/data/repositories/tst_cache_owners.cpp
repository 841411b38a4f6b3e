// Cached rows are answered only to the user who cached them. A parent (or
// anyone else) signing in after a staff member on the same machine gets none
// of that staff member's cached classes, children, threads or families when
// the backend does not answer; the staff member still has them after signing
// out and in again.
#include "data_fixture.h"

#include "core/backend/backend_client_provider.h"
#include "data/repositories/billing_repository.h"
#include "data/repositories/children_repository.h"
#include "data/repositories/classes_repository.h"
#include "data/repositories/message_repository.h"
#include "test_waits.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

const QString kParentEmail = QStringLiteral("parent@demo.kestrin.test");

QString addParent(standin::StandinServer &server) {
    const QString parent = server.createUser(kParentEmail, server.demoPassword());
    server.store().exec("INSERT INTO user_profiles (id, full_name, email) VALUES (?, 'Nomsa Khumalo', ?)",
                        {parent, kParentEmail});
    server.store().exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, 'parent')",
                        {parent, QString::fromLatin1(DataFixture::kSchool)});
    return parent;
}

// What each list answers (an error counts as nothing).
struct Lists {
    qsizetype classes = 0;
    qsizetype children = 0;
    qsizetype threads = 0;
    qsizetype families = 0;
};

template<class T>
qsizetype sizeOr0(QCoro::Task<QList<T>> task) {
    try {
        return run(std::move(task)).size();
    } catch (const BackendException &) {
        return 0;
    }
}

Lists readAll(DataFixture &f, const std::shared_ptr<EntityCacheService> &cache, const QString &userId) {
    ClassesRepository classes(*f.client, cache);
    ChildrenRepository children(*f.client, cache);
    MessageRepository messages(*f.client, cache);
    BillingRepository billing(*f.client, cache);
    const QString school = QString::fromLatin1(DataFixture::kSchool);
    Lists l;
    l.classes = sizeOr0(classes.getClassesForSchool(school));
    l.children = sizeOr0(children.getChildrenForSchool(school));
    l.threads = sizeOr0(messages.fetchThreads(school, userId));
    l.families = sizeOr0(billing.getFamilies(school));
    return l;
}

} // namespace

class TestCacheOwners : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("QT_LOGGING_RULES", "kestrin.*.debug=false"); }

    void anotherUserIsNeverAnsweredTheCachedRows_data() {
        QTest::addColumn<QString>("next"); // the next user's e-mail; empty: nobody
        QTest::newRow("a parent of the school") << kParentEmail;
        QTest::newRow("another staff member of the school") << demoEmail(DemoUser::Teacher);
        QTest::newRow("a user without a role") << demoEmail(DemoUser::Waiting);
        QTest::newRow("nobody") << QString();
    }
    void anotherUserIsNeverAnsweredTheCachedRows() {
        QFETCH(QString, next);
        DataFixture f(DemoUser::Owner);
        addParent(f.server);
        auto cache = std::make_shared<EntityCacheService>(f.db, EntityCacheService::Clock{},
                                                          sessionUserOf(f.client.get()));
        const QString owner = QString::fromLatin1(DataFixture::kOwner);

        const Lists online = readAll(f, cache, owner);
        QVERIFY(online.classes > 0 && online.children > 0 && online.threads > 0 && online.families > 0);

        // Someone else signs in; the backend stops answering.
        run(f.client->auth().signOut());
        if (!next.isEmpty())
            run(f.client->auth().signInWithPassword(next, f.server.demoPassword()));
        const QString nextId = f.client->auth().currentUser() ? f.client->auth().currentUser()->id() : QString();
        f.server.setUnreachable(true);
        const Lists offline = readAll(f, cache, nextId);
        QCOMPARE(offline.classes, qsizetype(0));
        QCOMPARE(offline.children, qsizetype(0));
        QCOMPARE(offline.threads, qsizetype(0));
        QCOMPARE(offline.families, qsizetype(0));

        // The first user's rows were kept for them.
        f.server.setUnreachable(false);
        run(f.client->auth().signOut());
        run(f.client->auth().signInWithPassword(demoEmail(DemoUser::Owner), f.server.demoPassword()));
        f.server.setUnreachable(true);
        const Lists again = readAll(f, cache, owner);
        QCOMPARE(again.classes, online.classes);
        QCOMPARE(again.children, online.children);
        QCOMPARE(again.threads, online.threads);
        QCOMPARE(again.families, online.families);
    }

    // Rows read for one user and answered after another signed in are not
    // kept for the second.
    void aReadThatEndsAfterAUserSwitchKeepsNothing() {
        DataFixture f(DemoUser::Owner);
        auto cache = std::make_shared<EntityCacheService>(f.db, EntityCacheService::Clock{},
                                                          sessionUserOf(f.client.get()));
        ClassesRepository classes(*f.client, cache);
        f.server.injectFault("GET", "/rest/v1/classes", {.delayMs = 400, .times = 1});
        auto reading = classes.getClassesForSchool(QString::fromLatin1(DataFixture::kSchool));
        bool done = false;
        whenDone<QList<SchoolClass>>(std::move(reading), [&](QList<SchoolClass>) { done = true; },
                                     [&](std::exception_ptr) { done = true; });
        run(f.client->auth().signOut());
        run(f.client->auth().signInWithPassword(demoEmail(DemoUser::Teacher), f.server.demoPassword()));
        KESTRIN_TRY_VERIFY(done);
        QCOMPARE(run(cache->list(QStringLiteral("classes"))).size(), size_t(0));
    }
};

QTEST_MAIN(TestCacheOwners)
#include "tst_cache_owners.moc"
