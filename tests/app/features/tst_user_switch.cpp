// One machine, two schools: the lists that belong to the signed-in user show
// the second user nothing of the first user's school, neither from the
// backend nor from the cache the first user filled; signed out, they are empty.
#include "auth/auth_fixture.h"

#include "features/auth/signed_in_user.h"
#include "features/classes/class_providers.h"
#include "features/daily_log/class_daily_log_providers.h"
#include "test_waits.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using ::testing::AuthFixture;
using ::testing::await;

namespace {

const QString kSunbird = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QStringList kSunbirdClasses{QString::fromLatin1(standin::StandinServer::kDemoSecondClassId),
                                  QString::fromLatin1(standin::StandinServer::kDemoClassId)};

// A second school with its own headmaster, class and children.
const QString kSunbirdButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kKingfisher = QStringLiteral("7a1e0c55-0000-4000-8000-000000000001");
const QString kOtters = QStringLiteral("7a1e0c55-0000-4000-8000-0000000000c1");
const QStringList kKingfisherChildren{QStringLiteral("7a1e0c55-0000-4000-8000-0000000000d2"),
                                      QStringLiteral("7a1e0c55-0000-4000-8000-0000000000d1")}; // Z to A
const QString kKingfisherHead = QStringLiteral("head@kingfisher.kestrin.test");

void seedKingfisher(standin::StandinServer &server) {
    const QString head = server.createUser(kKingfisherHead, server.demoPassword());
    auto &store = server.store();
    store.exec("INSERT INTO schools (id, name) VALUES (?, 'Kingfisher Kindergarten')", {kKingfisher});
    store.exec("INSERT INTO user_profiles (id, full_name, email) VALUES (?, 'Lindiwe Zulu', ?)", {head, kKingfisherHead});
    store.exec("INSERT INTO classes (id, school_id, name) VALUES (?, ?, 'Otters')", {kOtters, kKingfisher});
    store.exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, 'headmaster')", {head, kKingfisher});
    store.exec("INSERT INTO children (id, school_id, class_id, first_name, last_name, date_of_birth) VALUES "
               "(?, ?, ?, 'Ayanda', 'Mthembu', '2022-03-01'), (?, ?, ?, 'Musa', 'Dube', '2021-10-12')",
               {kKingfisherChildren[1], kKingfisher, kOtters, kKingfisherChildren[0], kKingfisher, kOtters});
}

template<class Records>
QStringList idsOf(const Records &records) {
    QStringList ids;
    for (const auto &r : records)
        ids << r.id;
    return ids;
}

// The ids of a list provider's settled value; none while it loads or failed.
template<class P>
std::optional<QStringList> settledIds(ProviderContainer &c, const P &provider) {
    const auto state = c.read(provider);
    if (!state.isData())
        return std::nullopt;
    return idsOf(state.value());
}

std::optional<QStringList> sorted(std::optional<QStringList> ids) {
    if (ids)
        ids->sort();
    return ids;
}

// Every value the listeners of one list were handed, as the ids it held.
class Seen {
public:
    template<class P>
    Subscription watch(ProviderContainer &c, const P &provider) {
        return c.listen(provider, [this](const auto *, const auto &next) {
            m_values << (next.hasValue() ? idsOf(next.value()) : QStringList());
        });
    }
    void mark() { m_mark = m_values.size(); }
    // Whether a value handed since the mark held any of these ids.
    bool showedAnyOf(const QStringList &ids) const {
        for (qsizetype i = m_mark; i < m_values.size(); ++i)
            for (const QString &id : ids)
                if (m_values[i].contains(id))
                    return true;
        return false;
    }

private:
    QList<QStringList> m_values;
    qsizetype m_mark = 0;
};

QStringList sunbirdChildren(AuthFixture &f) {
    QStringList ids;
    for (const auto &row : f.server.store().query("SELECT id FROM children WHERE school_id = ?", {kSunbird}))
        ids << QString::fromStdString(row["id"].get<std::string>());
    return ids;
}

} // namespace

class TestUserSwitch : public QObject {
    Q_OBJECT

private slots:
    void secondSchoolNeverSeesTheFirst_data() {
        QTest::addColumn<bool>("signOutBetween");
        QTest::newRow("signed out between") << true;
        QTest::newRow("straight to the other user") << false;
    }
    void secondSchoolNeverSeesTheFirst() {
        QFETCH(bool, signOutBetween);
        AuthFixture f;
        seedKingfisher(f.server);
        ProviderContainer &c = *f.container;
        AuthNotifier &auth = c.notifier(authNotifierProvider);
        const QStringList sunbirdKids = sunbirdChildren(f);
        QCOMPARE(sunbirdKids.size(), 14);

        // Screens that stay open throughout: the classes, and the first school's children.
        Seen classes, firstSchoolChildren;
        Subscription classesShown = classes.watch(c, schoolClassesProvider);
        Subscription childrenShown = firstSchoolChildren.watch(c, schoolChildrenProvider(kSunbird));

        await(auth.signInWithEmail(::testing::kHeadmaster, f.server.demoPassword()));
        KESTRIN_TRY_COMPARE(settledIds(c, schoolClassesProvider), std::optional<QStringList>(kSunbirdClasses));
        KESTRIN_TRY_VERIFY(settledIds(c, schoolChildrenProvider(kSunbird)).value_or(QStringList()).size() == 14);
        classes.mark();
        firstSchoolChildren.mark();

        if (signOutBetween) {
            await(auth.signOut());
            KESTRIN_TRY_COMPARE(settledIds(c, schoolClassesProvider), std::optional<QStringList>(QStringList()));
            KESTRIN_TRY_COMPARE(settledIds(c, schoolChildrenProvider(kSunbird)),
                                std::optional<QStringList>(QStringList()));
        }

        await(auth.signInWithEmail(kKingfisherHead, f.server.demoPassword()));
        KESTRIN_TRY_COMPARE(settledIds(c, schoolClassesProvider), std::optional<QStringList>(QStringList{kOtters}));
        QVERIFY(!c.read(schoolClassesProvider).isFromCache());
        KESTRIN_TRY_COMPARE(settledIds(c, schoolChildrenProvider(kKingfisher)),
                            std::optional<QStringList>(kKingfisherChildren));
        // No role in the first school: its list, still open, is empty.
        KESTRIN_TRY_COMPARE(settledIds(c, schoolChildrenProvider(kSunbird)), std::optional<QStringList>(QStringList()));

        // Offline, the user and the lists load again from the cache, which
        // still holds the first school's rows.
        // still holds the first school's rows, kept for the headmaster who read them.
        EntityCacheService stored(f.db);
        QCOMPARE(await(stored.list(EntityCacheService::ownedKind(QStringLiteral("classes"),
                                                                 QString::fromLatin1(standin::StandinServer::kDemoHeadmasterId)),
                                   QStringLiteral("school:") + kSunbird))
                     .size(),
                 2u);
        f.server.setUnreachable(true);
        c.invalidate(currentUserProvider);
        c.invalidate(schoolClassesProvider);
        c.invalidate(schoolChildrenProvider);
        KESTRIN_TRY_VERIFY(c.read(currentUserProvider).isData());
        QCOMPARE(firstSchoolOf(c.read(currentUserProvider).value()), std::optional<QString>(kKingfisher));
        KESTRIN_TRY_COMPARE(settledIds(c, schoolClassesProvider), std::optional<QStringList>(QStringList{kOtters}));
        QVERIFY(c.read(schoolClassesProvider).isFromCache());
        // (the cache answers in the order it was written)
        KESTRIN_TRY_COMPARE(sorted(settledIds(c, schoolChildrenProvider(kKingfisher))),
                            sorted(std::optional<QStringList>(kKingfisherChildren)));
        KESTRIN_TRY_COMPARE(settledIds(c, schoolChildrenProvider(kSunbird)), std::optional<QStringList>(QStringList()));

        // At no moment since the first user left did a listener get a row of the first school.
        QVERIFY(!classes.showedAnyOf(kSunbirdClasses));
        QVERIFY(!firstSchoolChildren.showedAnyOf(sunbirdKids));

        // Signed out (offline too), every list is empty and nothing is asked of the backend.
        f.server.setUnreachable(false);
        await(auth.signOut());
        f.server.setUnreachable(true);
        f.server.clearRequests();
        c.invalidate(schoolClassesProvider);
        c.invalidate(schoolChildrenProvider);
        KESTRIN_TRY_COMPARE(settledIds(c, schoolClassesProvider), std::optional<QStringList>(QStringList()));
        KESTRIN_TRY_COMPARE(settledIds(c, schoolChildrenProvider(kKingfisher)),
                            std::optional<QStringList>(QStringList()));
        KESTRIN_TRY_COMPARE(settledIds(c, schoolChildrenProvider(kSunbird)), std::optional<QStringList>(QStringList()));
        QVERIFY(f.requests(QStringLiteral("/rest/")).isEmpty());
    }

    // The care logs the daily-log screen loaded go with their user, and a
    // reload under the next user does not read that class's day again.
    void careLogsGoWithTheirUser() {
        AuthFixture f;
        seedKingfisher(f.server);
        ProviderContainer &c = *f.container;
        AuthNotifier &auth = c.notifier(authNotifierProvider);
        Subscription shown = c.listen(classDailyLogNotifierProvider, [](const auto *, const auto &) {});
        await(auth.signInWithEmail(::testing::kTeacher, f.server.demoPassword()));
        KESTRIN_TRY_VERIFY(c.read(currentUserProvider).isData());
        await(c.notifier(classDailyLogNotifierProvider).load(kSunbirdButterflies, QDate::currentDate()));
        QVERIFY(!c.read(classDailyLogNotifierProvider).value().isEmpty());

        await(auth.signInWithEmail(kKingfisherHead, f.server.demoPassword()));
        KESTRIN_TRY_VERIFY(c.read(currentUserProvider).isData() &&
                           firstSchoolOf(c.read(currentUserProvider).value()) == std::optional<QString>(kKingfisher));
        f.server.clearRequests();
        c.invalidate(classDailyLogNotifierProvider); // as the reconnect pass does
        KESTRIN_TRY_VERIFY(c.read(classDailyLogNotifierProvider).isData());
        QVERIFY(c.read(classDailyLogNotifierProvider).value().isEmpty());
        QVERIFY(f.requests(QStringLiteral("/rest/v1/daily_logs")).isEmpty());
    }

    // A list nobody watches keeps nothing of the previous user: the next
    // user's first read loads without it.
    void unwatchedListKeepsNothingOfThePreviousUser() {
        AuthFixture f;
        seedKingfisher(f.server);
        ProviderContainer &c = *f.container;
        AuthNotifier &auth = c.notifier(authNotifierProvider);
        await(auth.signInWithEmail(::testing::kTeacher, f.server.demoPassword()));
        {
            Subscription shown = c.listen(schoolClassesProvider, [](const auto *, const auto &) {});
            KESTRIN_TRY_COMPARE(settledIds(c, schoolClassesProvider), std::optional<QStringList>(kSunbirdClasses));
        }
        QVERIFY(c.exists(schoolClassesProvider)); // kept, though unwatched

        await(auth.signInWithEmail(kKingfisherHead, f.server.demoPassword()));
        const AsyncValue<QList<SchoolClass>> first = c.read(schoolClassesProvider);
        QVERIFY(first.isLoading());
        QVERIFY(!first.hasValue());
        QCOMPARE(idsOf(await(c.future(schoolClassesProvider))), QStringList{kOtters});
    }
};

QTEST_GUILESS_MAIN(TestUserSwitch)
#include "tst_user_switch.moc"
