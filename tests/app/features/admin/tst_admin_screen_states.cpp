// The administration lists as the headmaster meets them while the signed-in
// user is not there: the classes, children and incidents screens show their
// loading placeholder while the user loads and "Error: <error>" when the load
// fails, and nothing of their lists meanwhile. And the question before a
// class is removed says what the removal does, in both languages: the class
// leaves the lists, its children stay assigned to it.
#include "screen_harness.h"

#include "core/backend/read_patience.h"
#include "features/auth/auth_providers.h"
#include "standin_server.h"
#include "state/async.h"
#include "test_waits.h"

#include <QQuickItem>
#include <QFloat16>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);

QList<json> rows(const char *sql, const QVariantList &params = {}) {
    return ScreenHarness::server().store().query(QString::fromLatin1(sql), params);
}

bool shown(ScreenHarness &h, const QString &name) {
    QQuickItem *item = h.find(name);
    return item && item->isVisible();
}

// The class tile showing that class.
QQuickItem *tileOf(ScreenHarness &h, const QString &classId) {
    for (QQuickItem *tile : h.findAll(QStringLiteral("classTile")))
        if (tile->property("classId").toString() == classId)
            return tile;
    return nullptr;
}

QQuickItem *childNamed(QQuickItem *under, const QString &name) {
    if (!under)
        return nullptr;
    for (QQuickItem *child : under->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = childNamed(child, name))
            return found;
    }
    return nullptr;
}

// A role row the app cannot read (no role): the user's load fails.
standin::Fault unreadableRoles() {
    standin::Fault fault;
    fault.status = 200;
    fault.body = R"([{"id":"5c4f2a10-0000-4000-8000-00000000bad1","school_id":"5c4f2a10-0000-4000-8000-000000000001"}])";
    return fault;
}

struct ScreenCase {
    QString location;
    QString screen;
    QString loading;
    QString error;
    QString list; // shown once the user is there
};

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

Q_DECLARE_METATYPE(ScreenCase)

class TestAdminScreenStates : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ScreenHarness::server().clearFaults(); }
    void cleanupTestCase() { ScreenHarness::resetServer(); }

    void userStates_data() {
        QTest::addColumn<ScreenCase>("screen");
        QTest::newRow("classes") << ScreenCase{"/admin/classes", "manageClassesScreen", "manageClassesLoading",
                                               "classesError", "classList"};
        QTest::newRow("children") << ScreenCase{"/admin/children", "manageChildrenScreen", "childrenLoading",
                                                "childrenError", "childList"};
        QTest::newRow("incidents") << ScreenCase{"/admin/incidents", "incidentsListScreen", "incidentsUserLoading",
                                                 "incidentsUserError", "incidentSearch"};
    }

    // Another user signs in while the screen is open: until that user has
    // loaded, the screen shows its placeholder and no list.
    void userStates() {
        QFETCH(ScreenCase, screen);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(screen.location));
        QVERIFY(h.waitFor(screen.screen));
        QVERIFY(h.waitFor(screen.list));
        QVERIFY(!shown(h, screen.loading));

        standin::Fault slow;
        // Well within the sign-in's wait for the backend (3 s) and the reads'
        // patience (2.5 s), also on a loaded machine.
        slow.delayMs = 1500;
        ScreenHarness::server().injectFault("GET", QStringLiteral("/rest/v1/user_roles"), slow);
        fireAndForget(h.container().notifier(authNotifierProvider)
                          .signInWithEmail(demoEmail(DemoUser::Owner), ScreenHarness::server().demoPassword()));
        KESTRIN_TRY_VERIFY(shown(h, screen.loading));
        QVERIFY(!shown(h, screen.list));
        QVERIFY(!shown(h, screen.error));
        ScreenHarness::server().clearFaults();
        KESTRIN_TRY_VERIFY(shown(h, screen.list));
        QVERIFY(!shown(h, screen.loading));

        // The user's load fails: the error, and still no list. This is a
        // backend that answers with an error: one that a loaded machine made
        // late above must not count as silent (the kept profile would answer).
        ReadPatience::instance().reset();
        ScreenHarness::server().injectFault("GET", QStringLiteral("/rest/v1/user_roles"), unreadableRoles());
        h.container().invalidate(currentUserProvider);
        KESTRIN_TRY_VERIFY(shown(h, screen.error));
        const QString error = h.find(screen.error)->property("text").toString();
        QVERIFY2(error.startsWith(QLatin1String("Error: ")) && error.size() > 7, qPrintable(error));
        QVERIFY(!shown(h, screen.list));
        QVERIFY(!shown(h, screen.loading));

        // Readable again: the list comes back.
        ScreenHarness::server().clearFaults();
        h.container().invalidate(currentUserProvider);
        KESTRIN_TRY_VERIFY(shown(h, screen.list));
        QVERIFY(!shown(h, screen.error));
        NO_WARNINGS(h);
    }

    void removalQuestion_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("question"); // %1: the number of children
        QTest::newRow("en") << "en" << "Delete Butterflies?"
                            << "This class has %1 children enrolled. It will be removed from the class lists; its "
                               "children stay assigned to it and show no class until you move them to another class.";
        QTest::newRow("af") << "af" << "Skrap Butterflies?"
                            << "Hierdie klas het %1 kinders ingeskryf. Dit sal uit die klaslyste verwyder word; sy "
                               "kinders bly daaraan toegewys en wys geen klas totdat jy hulle na 'n ander klas skuif nie.";
    }

    // The question says what happens; "Cancel" writes nothing, "Delete"
    // deactivates the class and leaves its children in it.
    void removalQuestion() {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, question);
        const auto children = rows("SELECT id FROM children WHERE class_id = ? AND is_active = 1", {kButterflies});
        QVERIFY(children.size() > 1);

        ScreenHarness h({.language = language});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/classes")));
        QQuickItem *tile = nullptr;
        KESTRIN_TRY_VERIFY((tile = tileOf(h, kButterflies)) != nullptr);
        const int count = tile->property("childCount").toInt();
        QVERIFY(count > 1);

        QVERIFY(h.click(childNamed(tile, QStringLiteral("classMenu"))));
        QVERIFY(h.waitFor(QStringLiteral("deleteClass")));
        h.settle(300);
        QVERIFY(h.click(QStringLiteral("deleteClass")));
        QVERIFY(h.waitFor(QStringLiteral("dialogText")));
        h.settle(300);
        QCOMPARE(h.find(QStringLiteral("dialogTitle"))->property("text").toString(), title);
        QCOMPARE(h.find(QStringLiteral("dialogText"))->property("text").toString(), question.arg(count));

        h.clearRequests();
        QVERIFY(h.click(QStringLiteral("dialogCancelButton")));
        KESTRIN_TRY_VERIFY(!shown(h, QStringLiteral("dialogText")));
        QTest::qWait(200);
        QVERIFY(h.requestsTo(QStringLiteral("classes")).isEmpty() ||
                h.requestsTo(QStringLiteral("classes")).first().method == "GET");
        QCOMPARE(rows("SELECT id FROM classes WHERE id = ? AND is_active = 1", {kButterflies}).size(), 1);

        QVERIFY(h.click(childNamed(tileOf(h, kButterflies), QStringLiteral("classMenu"))));
        QVERIFY(h.waitFor(QStringLiteral("deleteClass")));
        h.settle(300);
        QVERIFY(h.click(QStringLiteral("deleteClass")));
        QVERIFY(h.waitFor(QStringLiteral("dialogConfirmButton")));
        h.settle(300);
        QVERIFY(h.click(QStringLiteral("dialogConfirmButton")));
        KESTRIN_TRY_VERIFY(rows("SELECT id FROM classes WHERE id = ? AND is_active = 0", {kButterflies}).size() == 1);
        KESTRIN_TRY_VERIFY(tileOf(h, kButterflies) == nullptr);
        // As the question said: the children stay assigned to the class.
        QCOMPARE(rows("SELECT id FROM children WHERE class_id = ? AND is_active = 1", {kButterflies}).size(),
                 children.size());
        ScreenHarness::server().store().exec("UPDATE classes SET is_active = 1 WHERE id = ?", {kButterflies});
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestAdminScreenStates)
#include "tst_admin_screen_states.moc"
