// The REST client against the stand-in backend on loopback: every query
// shape the app uses, writes, errors and the encoding of user text.
#include "standin_fixture.h"
#include "backend_contract_watch.h"
#include "test_waits.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QSemaphore>
#include <QThreadPool>
#include <QTest>

#include <functional>

using namespace kestrin;
using json = nlohmann::ordered_json;
using testing::await;

using QueryFn = std::function<PostgrestBuilder(SupabaseClient &)>;
// Lets the std::function sit in a Qt Test data column, so that a row can hold the code that builds
// its query. queryShapes has to fetch it with this same type.
Q_DECLARE_METATYPE(QueryFn)

namespace {
// Ids are fixed so that expected queries and answers can be written out in full. The first school
// is Sunflower, which owns both seeded classes and the first three children; the second is Acorn,
// which has only the fourth child.
const QString S1 = "11111111-1111-4111-8111-111111111111";
const QString S2 = "22222222-2222-4222-8222-222222222222";
const QString C1 = "c1c1c1c1-0000-4000-8000-000000000001";
const QString C2 = "c1c1c1c1-0000-4000-8000-000000000002";
const QString K1 = "0000000a-0000-4000-8000-000000000001";
const QString K2 = "0000000a-0000-4000-8000-000000000002";
const QString K3 = "0000000a-0000-4000-8000-000000000003";
const QString K4 = "0000000a-0000-4000-8000-000000000004";
const QString R1 = "0000000b-0000-4000-8000-000000000001";
const QString R2 = "0000000b-0000-4000-8000-000000000002";
// Seeded as Ben's last name. Its comma, quotes and parentheses are all syntax inside a PostgREST
// in or or list, so it matches only if the client quotes it and escapes the inner quotes.
const QString kTricky1 = "O'Brien, \"Jo\" (a)";
// Seeded as Cara's last name. Put unquoted into in.(...), the leading x) would end the list early
// and the rest would read as a further condition on id.
const QString kTricky2 = "x),id.neq.(y";

[[maybe_unused]] json parse(const char *text) { return json::parse(text); }
[[maybe_unused]] QString fill(QString text) {
    return text.replace("$S1", S1).replace("$S2", S2).replace("$K1", K1).replace("$K2", K2).replace("$K3", K3)
        .replace("$K4", K4).replace("$R1", R1).replace("$R2", R2).replace("$C1", C1);
}
// Placeholders are filled before parsing. Since ordered_json keeps keys in the order written, an
// expected row has to list its keys in the order the answer has them.
[[maybe_unused]] json rows(const char *text) { return json::parse(fill(QString::fromUtf8(text)).toStdString()); }
} // namespace

// One server and one signed-in client serve the whole run. initTestCase seeds the database once
// and init drops recorded requests and faults before each data row, but rows written by a test
// stay. The tests therefore share the data: writes confines its changes to Acorn's classes,
// because the expected answers elsewhere count on Sunflower's rows. Tests that need another
// timeout, or that destroy their client, build their own against the same server.
class TestSupabaseRest : public QObject {
    Q_OBJECT

#if KESTRIN_HAVE_STANDIN
    std::unique_ptr<testing::StandinServer> m_server;
    // Declared after the server, so that even without cleanupTestCase the client is destroyed
    // before the server it talks to.
    std::unique_ptr<SupabaseClient> m_client;
    QString m_userId;
    // Taken from the sign-in in initTestCase and compared with the authorization header in
    // queryShapes, which holds as long as the shared client keeps that session.
    QString m_accessToken;

    // Valid only between the end of initTestCase and cleanupTestCase; outside that span the
    // pointer is null.
    SupabaseClient &client() { return *m_client; }
#endif

private slots:
    // The order matters: the server has to run before its store is seeded, the user has to exist
    // before the role rows that carry its id, and the client signs in last. A failed check here
    // makes Qt Test leave out the test functions, so they can rely on a signed-in client.
    void initTestCase() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        m_server = std::make_unique<testing::StandinServer>();
        QVERIFY(m_server->start());
        auto &store = m_server->store();
        // Schools go in before classes and classes before children, so every school_id and
        // class_id refers to a row that is already there.
        store.exec("INSERT INTO schools (id, name) VALUES (?, ?)", {S1, "Sunflower"});
        store.exec("INSERT INTO schools (id, name) VALUES (?, ?)", {S2, "Acorn"});
        // The capacities 12 and 20 are what the numeric in filter tells apart: in.(12,99) finds
        // Butterflies and leaves out Bees.
        store.exec("INSERT INTO classes (id, school_id, name, capacity) VALUES (?, ?, ?, ?)", {C1, S1, "Butterflies", 12});
        store.exec("INSERT INTO classes (id, school_id, name, capacity) VALUES (?, ?, ?, ?)", {C2, S1, "Bees", 20});
        const QString childSql = "INSERT INTO children (id, school_id, class_id, first_name, last_name, date_of_birth) "
                                 "VALUES (?, ?, ?, ?, ?, ?)";
        // The birth dates put the children in the order Dina, Ben, Anna, Cara, which differs from
        // both their names and their insertion, so a sort by date cannot be mistaken for either.
        store.exec(childSql, {K1, S1, C1, "Anna", "Smith", "2021-03-01"});
        store.exec(childSql, {K2, S1, C1, "Ben", kTricky1, "2020-07-15"});
        store.exec(childSql, {K3, S1, C2, "Cara", kTricky2, "2022-01-10"});
        // The only child without a class, which makes her the single match for is.null and the one
        // left out by not.is.null.
        store.exec(childSql, {K4, S2, QVariant(), "Dina", "Zulu", "2019-11-30"});
        // Peanuts goes in before eggs, so the test that sorts inside the embed cannot pass on
        // insertion order alone.
        store.exec("INSERT INTO child_allergies (child_id, allergen) VALUES (?, ?)", {K1, "peanuts"});
        store.exec("INSERT INTO child_allergies (child_id, allergen) VALUES (?, ?)", {K1, "eggs"});
        m_userId = m_server->createUser("lead@example.org", "correct horse", json{{"full_name", "Jo Lead"}});
        // The same user gets a role in both schools, so the query on user_roles has two rows to
        // embed a school name into.
        store.exec("INSERT INTO user_roles (id, user_id, school_id, role) VALUES (?, ?, ?, ?)", {R1, m_userId, S1, "headmaster"});
        store.exec("INSERT INTO user_roles (id, user_id, school_id, role, class_id) VALUES (?, ?, ?, ?, ?)",
                   {R2, m_userId, S2, "headmaster", C1}); // the writes below change Acorn's classes
        // A procedure for the rpc row of queryShapes. It counts the children of the school named
        // in the arguments, so Sunflower gives 3. A missing school_id is read as an empty string
        // instead of throwing.
        m_server->registerRpc("child_count", [](kestrin::standin::StandinContext &ctx, const json &args) -> json {
            const auto found = ctx.store.query("SELECT count(*) AS n FROM children WHERE school_id = ?",
                                               {QString::fromStdString(args.value("school_id", std::string()))});
            return found.isEmpty() ? json(0) : found.first()["n"];
        });

        m_client = std::make_unique<SupabaseClient>(testing::clientOptions(*m_server, std::make_shared<MemorySecretStore>()));
        await(m_client->start());
        // The token is read from the sign-in answer itself, so the later header check compares
        // against what the server issued.
        const AuthResponse signedIn = await(m_client->auth().signInWithPassword("lead@example.org", "correct horse"));
        QVERIFY(signedIn.session.has_value());
        m_accessToken = signedIn.session->accessToken;
#endif
    }

    void init() {
#if KESTRIN_HAVE_STANDIN
        // queryShapes expects exactly one recorded request, so those of the sign-in and of earlier
        // rows have to go. Clearing the faults keeps a test that returned early on a failed check
        // from breaking the next one.
        if (m_server) {
            m_server->clearRequests();
            m_server->clearFaults();
        }
#endif
    }

    // Each row holds a function that builds the query, the path and query string the server should
    // record, and the JSON the caller should get. The function runs only in queryShapes, where the
    // client is at hand. The texts keep their placeholders until then.
    void queryShapes_data() {
        QTest::addColumn<QueryFn>("query");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expectedQuery");
        QTest::addColumn<QByteArray>("expected");

        // The space after the comma in the column list must not reach the wire, and an ascending
        // order spells out nullslast.
        QTest::newRow("columns, eq, ascending order")
            << QueryFn([](SupabaseClient &c) { return c.from("children").select("id, first_name").eq("school_id", S1).order("first_name", true); })
            << "/rest/v1/children" << "select=id,first_name&school_id=eq.$S1&order=first_name.asc.nullslast"
            << QByteArray("[{\"id\":\"$K1\",\"first_name\":\"Anna\"},{\"id\":\"$K2\",\"first_name\":\"Ben\"},{\"id\":\"$K3\",\"first_name\":\"Cara\"}]");
        // The part after the exclamation mark names the foreign key to follow. It does not show in
        // the answer, where the embedded object is keyed by the plain table name.
        QTest::newRow("embed through a named foreign key")
            << QueryFn([](SupabaseClient &c) {
                   return c.from("user_roles").select("id, role, schools!user_roles_school_id_fkey(name)").eq("is_active", true).order("role", true);
               })
            << "/rest/v1/user_roles" << "select=id,role,schools!user_roles_school_id_fkey(name)&is_active=eq.true&order=role.asc.nullslast"
            << QByteArray("[{\"id\":\"$R1\",\"role\":\"headmaster\",\"schools\":{\"name\":\"Sunflower\"}},"
                          "{\"id\":\"$R2\",\"role\":\"headmaster\",\"schools\":{\"name\":\"Acorn\"}}]");
        // The last argument of order names the embed, which turns the parameter into
        // child_allergies.order. The child rows are sorted and the outer rows are left alone.
        QTest::newRow("rows pointing back, ordered inside the embed")
            << QueryFn([](SupabaseClient &c) {
                   return c.from("children").select("first_name, child_allergies(allergen)").eq("id", K1).order("allergen", true, false, "child_allergies");
               })
            << "/rest/v1/children" << "select=first_name,child_allergies(allergen)&id=eq.$K1&child_allergies.order=allergen.asc.nullslast"
            << QByteArray("[{\"first_name\":\"Anna\",\"child_allergies\":[{\"allergen\":\"eggs\"},{\"allergen\":\"peanuts\"}]}]");
        // Each level of embedding has its own order parameter, and the deeper one is addressed by
        // its dotted path. Bees was inserted after Butterflies but has to come first, and Anna has
        // to come before Ben within Butterflies.
        QTest::newRow("nested embeds")
            << QueryFn([](SupabaseClient &c) {
                   return c.from("schools").select("name, classes(name, children(first_name))").eq("id", S1)
                       .order("name", true, false, "classes").order("first_name", true, false, "classes.children");
               })
            << "/rest/v1/schools"
            << "select=name,classes(name,children(first_name))&id=eq.$S1&classes.order=name.asc.nullslast&classes.children.order=first_name.asc.nullslast"
            << QByteArray("[{\"name\":\"Sunflower\",\"classes\":[{\"name\":\"Bees\",\"children\":[{\"first_name\":\"Cara\"}]},"
                          "{\"name\":\"Butterflies\",\"children\":[{\"first_name\":\"Anna\"},{\"first_name\":\"Ben\"}]}]}]");
        // Leaving out the direction means descending, unlike plain SQL. Without Anna the dates run
        // 2022-01-10, 2020-07-15, 2019-11-30, hence Cara, Ben, Dina.
        QTest::newRow("neq, order without a direction")
            << QueryFn([](SupabaseClient &c) { return c.from("children").select("first_name").neq("first_name", "Anna").order("date_of_birth"); })
            << "/rest/v1/children" << "select=first_name&first_name=neq.Anna&order=date_of_birth.desc.nullslast"
            << QByteArray("[{\"first_name\":\"Cara\"},{\"first_name\":\"Ben\"},{\"first_name\":\"Dina\"}]");
        // Two filters on one column must both be sent as repeated parameters; a client that kept
        // one value per name would lose a bound. Ben (2020-07-15) and Anna (2021-03-01) lie
        // between them, Dina is too early and Cara too late.
        QTest::newRow("gt and lt on one column")
            << QueryFn([](SupabaseClient &c) {
                   return c.from("children").select("first_name").gt("date_of_birth", "2020-01-01").lt("date_of_birth", "2022-01-01").order("first_name", true);
               })
            << "/rest/v1/children" << "select=first_name&date_of_birth=gt.2020-01-01&date_of_birth=lt.2022-01-01&order=first_name.asc.nullslast"
            << QByteArray("[{\"first_name\":\"Anna\"},{\"first_name\":\"Ben\"}]");
        // The bounds are exactly the birth dates of Anna and Cara, so both rows come back only if
        // each comparison includes its limit.
        QTest::newRow("gte and lte")
            << QueryFn([](SupabaseClient &c) {
                   return c.from("children").select("first_name").gte("date_of_birth", "2021-03-01").lte("date_of_birth", "2022-01-10").order("first_name", true);
               })
            << "/rest/v1/children" << "select=first_name&date_of_birth=gte.2021-03-01&date_of_birth=lte.2022-01-10&order=first_name.asc.nullslast"
            << QByteArray("[{\"first_name\":\"Anna\"},{\"first_name\":\"Cara\"}]");
        // The asterisk is PostgREST's wildcard in place of the SQL percent sign, and it goes out
        // unescaped. Only Smith contains mi.
        QTest::newRow("like")
            << QueryFn([](SupabaseClient &c) { return c.from("children").select("first_name").like("last_name", "*mi*"); })
            << "/rest/v1/children" << "select=first_name&last_name=like.*mi*" << QByteArray("[{\"first_name\":\"Anna\"}]");
        // The lower-case pattern has to find Ben, which a case-sensitive match would miss.
        QTest::newRow("ilike")
            << QueryFn([](SupabaseClient &c) { return c.from("children").select("first_name").ilike("first_name", "b*"); })
            << "/rest/v1/children" << "select=first_name&first_name=ilike.b*" << QByteArray("[{\"first_name\":\"Ben\"}]");
        // Numbers go into the list bare, while the text row below has its values quoted. No class
        // has capacity 99, so a value without a match is simply ignored.
        QTest::newRow("in, numbers")
            << QueryFn([](SupabaseClient &c) { return c.from("classes").select("name").inFilter("capacity", {12, 99}); })
            << "/rest/v1/classes" << "select=name&capacity=in.(12,99)" << QByteArray("[{\"name\":\"Butterflies\"}]");
        // Text values are wrapped in double quotes, sent as %22, even when they hold no special
        // character.
        QTest::newRow("in, text")
            << QueryFn([](SupabaseClient &c) { return c.from("children").select("first_name").inFilter("first_name", QStringList{"Anna", "Dina"}).order("first_name", true); })
            << "/rest/v1/children" << "select=first_name&first_name=in.(%22Anna%22,%22Dina%22)&order=first_name.asc.nullslast"
            << QByteArray("[{\"first_name\":\"Anna\"},{\"first_name\":\"Dina\"}]");
        QTest::newRow("is null")
            << QueryFn([](SupabaseClient &c) { return c.from("children").select("first_name").isNull("class_id"); })
            << "/rest/v1/children" << "select=first_name&class_id=is.null" << QByteArray("[{\"first_name\":\"Dina\"}]");
        QTest::newRow("not is null")
            << QueryFn([](SupabaseClient &c) { return c.from("children").select("first_name").notIsNull("class_id").order("first_name", true); })
            << "/rest/v1/children" << "select=first_name&class_id=not.is.null&order=first_name.asc.nullslast"
            << QByteArray("[{\"first_name\":\"Anna\"},{\"first_name\":\"Ben\"},{\"first_name\":\"Cara\"}]");
        // Inside the or list the operator follows the column after a dot and values are quoted,
        // the date included. Anna matches by name and Dina by her birth date of 2019-11-30, so
        // each condition contributes one row.
        QTest::newRow("or")
            << QueryFn([](SupabaseClient &c) {
                   return c.from("children").select("first_name")
                       .orFilter({FilterCondition::eq("first_name", "Anna"), FilterCondition::lt("date_of_birth", "2020-01-01")})
                       .order("first_name", true);
               })
            << "/rest/v1/children"
            << "select=first_name&or=(first_name.eq.%22Anna%22,date_of_birth.lt.%222020-01-01%22)&order=first_name.asc.nullslast"
            << QByteArray("[{\"first_name\":\"Anna\"},{\"first_name\":\"Dina\"}]");
        // Two calls to order have to end up in one comma-separated parameter, in call order. The
        // class id sorts Butterflies before Bees and puts Dina's null last; first names then run
        // downwards within a class. That gives Ben, Anna, Cara, Dina, and the limit keeps the
        // first two.
        QTest::newRow("several order keys, limit")
            << QueryFn([](SupabaseClient &c) { return c.from("children").select("first_name").order("class_id", true).order("first_name").limit(2); })
            << "/rest/v1/children" << "select=first_name&order=class_id.asc.nullslast,first_name.desc.nullslast&limit=2"
            << QByteArray("[{\"first_name\":\"Ben\"},{\"first_name\":\"Anna\"}]");
        // Asking for exactly one row leaves no trace in the query string; it travels in the accept
        // header, which queryShapes checks. The caller gets a bare object instead of an array.
        QTest::newRow("exactly one")
            << QueryFn([](SupabaseClient &c) { return c.from("children").select("first_name").eq("id", K1).single(); })
            << "/rest/v1/children" << "select=first_name&id=eq.$K1" << QByteArray("{\"first_name\":\"Anna\"}");
        QTest::newRow("at most one, one")
            << QueryFn([](SupabaseClient &c) { return c.from("children").select("first_name").eq("id", K2).maybeSingle(); })
            << "/rest/v1/children" << "select=first_name&id=eq.$K2" << QByteArray("{\"first_name\":\"Ben\"}");
        // The id belongs to no child. Finding nothing is a valid outcome for maybeSingle, so the
        // answer is null and not an exception; with single the same result would throw.
        QTest::newRow("at most one, none")
            << QueryFn([](SupabaseClient &c) { return c.from("children").select("first_name").eq("id", "0000000a-0000-4000-8000-0000000000ff").maybeSingle(); })
            << "/rest/v1/children" << "select=first_name&id=eq.0000000a-0000-4000-8000-0000000000ff" << QByteArray("null");
        // The arguments travel in the POST body, so the query string stays empty. Sunflower has
        // three children.
        QTest::newRow("remote procedure")
            << QueryFn([](SupabaseClient &c) { return c.rpc("child_count", json{{"school_id", S1.toStdString()}}); })
            << "/rest/v1/rpc/child_count" << "" << QByteArray("3");
    }

    void queryShapes() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        const kestrin::test::ProbesOutsideTheContract probes; // the client's shapes, on tables of the test's own
        QFETCH(QueryFn, query);
        QFETCH(QString, path);
        QFETCH(QString, expectedQuery);
        QFETCH(QByteArray, expected);

        // The builder is kept in a variable because its result shape is looked at again after the
        // request has run.
        PostgrestBuilder builder = query(client());
        const json result = await(builder.execute());
        // Both sides are compared as dumped text, which evens out white space but keeps the order
        // of rows and keys significant.
        QCOMPARE(QString::fromStdString(result.dump()), QString::fromStdString(rows(expected.constData()).dump()));

        const auto requests = m_server->requests();
        // More than one request would mean that the client had retried or had sent something extra
        // for a single query.
        QCOMPARE(requests.size(), 1);
        const auto &r = requests.first();
        QCOMPARE(r.path, path);
        // The query is compared as one string, so the order of the parameters and their
        // percent-encoding count as well.
        QCOMPARE(r.query, fill(expectedQuery));
        QCOMPARE(r.headers.value("apikey"), m_server->publishableKey().toUtf8());
        // The signed-in user's token has to be sent here, not the publishable key, which goes in
        // its own header.
        QCOMPARE(r.headers.value("authorization"), "Bearer " + m_accessToken.toUtf8());
        QCOMPARE(r.headers.value("x-client-info"), QByteArray("kestrin-staff/test; platform=linux; runtime=cpp"));
        // The schema is named by accept-profile when reading and by content-profile when posting.
        // Only the procedure row takes the second branch, so its arguments can be checked as fixed
        // values.
        if (r.method == "GET") {
            QCOMPARE(r.headers.value("accept-profile"), QByteArray("public"));
        } else {
            QCOMPARE(r.method, QByteArray("POST"));
            QCOMPARE(r.headers.value("content-profile"), QByteArray("public"));
            QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
            QCOMPARE_JSON(json::parse(r.body.toStdString()), json({{"school_id", S1.toStdString()}}));
        }
        // Only the exactly-one shape is checked for the object media type; nothing is asserted
        // here about the header for the other shapes.
        if (builder.shape() == PostgrestBuilder::ResultShape::Single)
            QCOMPARE(r.headers.value("accept"), QByteArray("application/vnd.pgrst.object+json"));
#endif
    }

    // User text never changes a filter: the tricky names match only themselves.
    void userTextMatchesAsPlainText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("childId");
        // Each name is paired with the one child that has it, and three kinds of filter per name
        // make six rows.
        for (const auto &[name, id] : {std::pair{kTricky1, K2}, std::pair{kTricky2, K3}}) {
            for (const char *kind : {"eq", "in", "or"})
                QTest::addRow("%s, %s", kind, qPrintable(name)) << name << QString(kind) << id;
        }
    }
    // The eq filter sends the name as a whole parameter value, while in and or place it inside a
    // list where commas, quotes and parentheses have meaning. All three must find exactly the one
    // child: a broken filter would show up as an error, no row or extra rows.
    void userTextMatchesAsPlainText() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, childId);
        // The filters below are added to this object in place and their return values are not
        // used.
        PostgrestBuilder query = client().from("children").select("id");
        if (kind == "eq")
            query.eq("last_name", name);
        else if (kind == "in")
            query.inFilter("last_name", QStringList{name, "nobody"});
        else
            query.orFilter({FilterCondition::eq("last_name", name), FilterCondition::eq("first_name", name)});
        const json result = await(query.execute());
        // The expected array has a single element, so a filter that let other children through
        // fails as surely as one that found nobody.
        QCOMPARE(QString::fromStdString(result.dump()), QString::fromStdString(json::array({{{"id", childId.toStdString()}}}).dump()));
#endif
    }

    // The steps build on each other and cannot be reordered. The first class is inserted, renamed,
    // given a config row and finally used as the key already taken; the second is renamed by an
    // upsert and the third is deleted. They belong to Acorn, which has no class before this test.
    void writes() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        auto &store = m_server->store();
        const QString W1 = "c1c1c1c1-0000-4000-8000-0000000000a1";
        const QString W2 = "c1c1c1c1-0000-4000-8000-0000000000a2";
        const QString W3 = "c1c1c1c1-0000-4000-8000-0000000000a3";
        const auto text = [](const QString &s) { return s.toStdString(); };

        // Insert one, no rows answered.
        json answered = await(client().from("classes")
                                  .insert(json{{"id", text(W1)}, {"school_id", text(S2)}, {"name", "Owls"}}).execute());
        // Without a call to select the client asks for no rows back, so it sends no prefer header
        // and the caller gets null.
        QVERIFY(answered.is_null());
        auto r = m_server->requests().last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.query, QString());
        QVERIFY(!r.headers.contains("prefer"));
        // The body is compared byte for byte, which works because ordered_json writes the keys in
        // the order they were given.
        QCOMPARE(r.body, QByteArray("{\"id\":\"" + W1.toUtf8() + "\",\"school_id\":\"" + S2.toUtf8() + "\",\"name\":\"Owls\"}"));

        // Insert many, answering the written rows; a key missing from one row is NULL.
        answered = await(client().from("classes")
                             .insert(json::array({{{"id", text(W2)}, {"school_id", text(S2)}, {"name", "Larks"}, {"capacity", 10}},
                                                  {{"id", text(W3)}, {"school_id", text(S2)}, {"name", "Wrens"}}}))
                             .select("id, name, capacity").execute());
        // Wrens was sent without a capacity and has to come back with null, not fail for having
        // fewer keys than Larks.
        QCOMPARE_JSON(answered, json::array({{{"id", text(W2)}, {"name", "Larks"}, {"capacity", 10}},
                                             {{"id", text(W3)}, {"name", "Wrens"}, {"capacity", nullptr}}}));
        r = m_server->requests().last();
        // The columns parameter lists the keys of the rows, capacity included although one row
        // lacks it. That tells PostgREST which columns to fill, so rows with differing keys can go
        // in one insert.
        QCOMPARE(r.query, QString("select=id,name,capacity&columns=%22id%22,%22school_id%22,%22name%22,%22capacity%22"));
        QCOMPARE(r.headers.value("prefer"), QByteArray("return=representation"));

        // Update, answering the row.
        answered = await(client().from("classes").update(json{{"name", "Owlets"}}).eq("id", W1).select("id, name").execute());
        QCOMPARE_JSON(answered, json::array({{{"id", text(W1)}, {"name", "Owlets"}}}));
        r = m_server->requests().last();
        QCOMPARE(r.method, QByteArray("PATCH"));
        // The select comes first in the query string even though the filter was added before it.
        QCOMPARE(r.query, "select=id,name&id=eq." + W1);

        // Upsert on named conflict columns: the second write updates the row the first made.
        for (bool sleep : {true, false}) {
            answered = await(client().from("class_daily_log_config")
                                 .upsert(json{{"class_id", text(W1)}, {"school_id", text(S2)}, {"track_sleep", sleep}}, "class_id")
                                 .select("class_id, track_sleep").single().execute());
            QCOMPARE_JSON(answered, json({{"class_id", text(W1)}, {"track_sleep", sleep}}));
        }
        r = m_server->requests().last();
        QCOMPARE(r.query, QString("select=class_id,track_sleep&on_conflict=class_id"));
        // Both preferences share one header, separated by a comma, with the conflict handling
        // first.
        QCOMPARE(r.headers.value("prefer"), QByteArray("resolution=merge-duplicates,return=representation"));
        QCOMPARE(r.headers.value("accept"), QByteArray("application/vnd.pgrst.object+json"));
        // Counts in the database itself, because the answer to a second insert would look just
        // like that of an update.
        QCOMPARE(store.query("SELECT id FROM class_daily_log_config WHERE class_id = ?", {W1}).size(), 1);

        // Upsert on the primary key, answering nothing.
        answered = await(client().from("classes").upsert(json{{"id", text(W2)}, {"school_id", text(S2)}, {"name", "Larks v2"}}).execute());
        QVERIFY(answered.is_null());
        // Without select only the conflict handling is requested and no rows are returned. The
        // effect is therefore read from the store.
        QCOMPARE(m_server->requests().last().headers.value("prefer"), QByteArray("resolution=merge-duplicates"));
        QCOMPARE_JSON(store.query("SELECT name FROM classes WHERE id = ?", {W2}).first()["name"], json("Larks v2"));

        // An update of exactly one row that matches none fails and changes nothing.
        try {
            // No class is named zzz, so the write matches nothing. Because exactly one row was
            // asked for, that is an error here and not an empty success.
            await(client().from("classes").update(json{{"name", "lost"}}).eq("name", "zzz").select().single().execute());
            QFAIL("no exception");
        } catch (const PostgrestException &e) {
            QCOMPARE(e.code(), QString("PGRST116"));
            QCOMPARE(e.status(), 406);
        }

        // Delete, answering the deleted row.
        answered = await(client().from("classes").remove().eq("id", W3).select("id").execute());
        QCOMPARE_JSON(answered, json::array({{{"id", text(W3)}}}));
        QCOMPARE(m_server->requests().last().method, QByteArray("DELETE"));
        // Owlets and Larks v2 remain, so the delete removed Wrens and nothing else.
        QCOMPARE(store.query("SELECT id FROM classes WHERE school_id = ?", {S2}).size(), 2);

        // A key taken.
        try {
            // The first class still exists under this id. A plain insert, unlike the upsert above,
            // must not merge with it.
            await(client().from("classes").insert(json{{"id", text(W1)}, {"school_id", text(S2)}, {"name", "Again"}}).execute());
            QFAIL("no exception");
        } catch (const PostgrestException &e) {
            QCOMPARE(e.status(), 409);
            // This is the PostgreSQL code for a unique violation, handed through to the caller
            // unchanged.
            QCOMPARE(e.code(), QString("23505"));
            QVERIFY(!e.message().isEmpty());
        }
#endif
    }

    void singleAndMaybeSingleRefuseSeveralRows_data() {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<bool>("maybe");
        QTest::newRow("single, no row") << "Nobody" << false;
        // An empty name means that no name filter is added, so all of Sunflower's children match,
        // which is more than one.
        QTest::newRow("single, two rows") << "" << false;
        QTest::newRow("at most one, two rows") << "" << true;
    }
    void singleAndMaybeSingleRefuseSeveralRows() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        QFETCH(QString, firstName);
        QFETCH(bool, maybe);
        PostgrestBuilder query = client().from("children").select("id").eq("school_id", S1);
        if (!firstName.isEmpty())
            query.eq("first_name", firstName);
        // The shape is set last, on the same builder, so both variants run the same query and
        // differ only in how many rows they accept.
        if (maybe)
            query.maybeSingle();
        else
            query.single();
        try {
            await(query.execute());
            QFAIL("no exception");
        } catch (const PostgrestException &e) {
            // Too few and too many rows give the same code and status, so a caller cannot tell the
            // two apart by these.
            QCOMPARE(e.code(), QString("PGRST116"));
            QCOMPARE(e.status(), 406);
        }
#endif
    }

    // The request timeout covers the whole answer: one that trickles in a
    // byte at a time fails at the deadline instead of holding the caller for
    // as long as bytes keep coming; a slow answer that ends in time is read.
    void drippingAnswerFailsAtTheDeadline_data() {
        QTest::addColumn<int>("dripIntervalMs");
        QTest::addColumn<bool>("inTime");
        // With the 3000 ms limit set in the test, one byte every 50 ms lets about 60 bytes
        // through, while one every millisecond leaves room for about 3000.
        QTest::newRow("a byte every 50 ms") << 50 << false;
        QTest::newRow("a byte every millisecond") << 1 << true;
    }
    void drippingAnswerFailsAtTheDeadline() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        QFETCH(int, dripIntervalMs);
        QFETCH(bool, inTime);
        auto options = testing::clientOptions(*m_server, std::make_shared<MemorySecretStore>());
        // Set on a client of its own, so the short limit does not touch the shared one. Signing in
        // happens before the fault is injected.
        options.requestTimeoutMs = 3000;
        SupabaseClient quick(options);
        await(quick.start());
        await(quick.auth().signInWithPassword("lead@example.org", "correct horse"));

        kestrin::standin::Fault fault;
        fault.dripIntervalMs = dripIntervalMs;
        fault.times = 1;
        m_server->injectFault("GET", "/rest/v1/children", fault);
        QElapsedTimer clock;
        clock.start();
        try {
            const auto rows = await(quick.from("children").select("id").eq("id", K1).execute());
            // Reaching this line in the slow case means that arriving bytes had kept pushing the
            // deadline back.
            QVERIFY2(inTime, "a dripping answer was waited for past the deadline");
            QCOMPARE(rows.size(), size_t(1));
        } catch (const NetworkException &e) {
            QVERIFY2(!inTime, qPrintable(e.message()));
            QVERIFY(e.isTimeout());
            QVERIFY(e.isTransient());
            // The limit is 3000 ms; the margin up to 8000 allows for a loaded machine and still
            // catches a wait without an end.
            QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
        }
        m_server->clearFaults();
        // The same client has to work after a timeout, so the abandoned answer must not spoil the
        // next request.
        QCOMPARE(await(quick.from("children").select("id").eq("id", K1).execute()).size(), size_t(1));
#endif
    }

    // The kind tells which exception is due: refused means PostgrestException, network and timeout
    // mean NetworkException. An empty message is not checked, nor is an empty code on the network
    // side, where the wording depends on the platform.
    void failuresBecomeExceptions_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("malformed");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("backend refusal") << 400 << QByteArray("{\"code\":\"P0001\",\"details\":\"d\",\"hint\":null,\"message\":\"boom\"}")
                                         << false << 0 << false << "refused" << "P0001" << "boom";
        // With no JSON to take a code from, the HTTP status serves as the code and the raw body as
        // the message.
        QTest::newRow("not JSON") << 403 << QByteArray("forbidden") << false << 0 << false << "refused" << "403" << "forbidden";
        // A 503 counts as a network failure and so as worth retrying, yet the code and message
        // from its body are kept.
        QTest::newRow("server failure") << 503 << QByteArray("{\"code\":\"PGRST002\",\"message\":\"not ready\"}") << false << 0 << false
                                        << "network" << "PGRST002" << "not ready";
        QTest::newRow("dropped connection") << 0 << QByteArray() << true << 0 << false << "network" << "" << "";
        // Held far longer than any loaded machine takes to give up after 500 ms.
        QTest::newRow("timeout") << 0 << QByteArray() << false << kestrin::test::kPatienceMs << false << "timeout" << ""
                                 << "";
        QTest::newRow("malformed answer") << 0 << QByteArray() << false << 0 << true << "refused" << "invalid_response" << "";
        // The brackets balance, so this is well-formed JSON and it is the depth that gets it
        // refused. A parser that called itself once per level could exhaust the stack here.
        QTest::newRow("100,000 nested arrays") << 200 << QByteArray(100000, '[') + QByteArray(100000, ']') << false << 0
                                               << false << "refused" << "invalid_response" << "";
        // Each opening brace becomes an object with one key, so a depth of two would read
        // {"a":{"a":1}}. The body cannot be used, so the code falls back to the status, and the
        // error remains a transient one.
        QTest::newRow("server failure nested 100,000 deep")
            << 503 << QByteArray(100000, '{').replace('{', "{\"a\":") + "1" + QByteArray(100000, '}') << false << 0 << false
            << "network" << "503" << "";
    }
    void failuresBecomeExceptions() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(int, delayMs);
        QFETCH(bool, malformed);
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(QString, message);

        kestrin::standin::Fault fault;
        fault.status = status;
        fault.body = body;
        fault.dropConnection = drop;
        fault.delayMs = delayMs;
        fault.malformedJson = malformed;
        // The fault is tied to reads of children, so the sign-in below still goes through.
        m_server->injectFault("GET", "/rest/v1/children", fault);

        // The session comes from a client that waits as long as a loaded
        // machine needs; only the request that times out on purpose is given
        // a short time, every other one the same patience as any wait.
        const auto store = std::make_shared<MemorySecretStore>();
        // Both clients are given the same secret store. That is how the second one comes by the
        // session without signing in itself.
        auto patientOptions = testing::clientOptions(*m_server, store);
        patientOptions.requestTimeoutMs = kestrin::test::kPatienceMs;
        SupabaseClient patient(patientOptions);
        await(patient.start());
        await(patient.auth().signInWithPassword("lead@example.org", "correct horse")); // children read for their staff only
        auto options = patientOptions;
        if (kind == "timeout")
            options.requestTimeoutMs = 500;
        SupabaseClient quick(options);
        await(quick.start());
        // Without a restored session the request could be refused for lack of rights, and the test
        // would pass or fail for the wrong reason.
        QVERIFY(quick.auth().currentSession().has_value());
        try {
            await(quick.from("children").select("id").execute());
            QFAIL("no exception");
        } catch (const NetworkException &e) {
            QVERIFY2(kind == "network" || kind == "timeout", qPrintable(e.message()));
            // Both kinds arrive as the same exception type, so this flag is what tells a timeout
            // from a dropped connection.
            QCOMPARE(e.isTimeout(), kind == "timeout");
            // For a connection that drops or times out no HTTP status was received, which is the 0
            // these rows carry.
            QCOMPARE(e.status(), status);
            QVERIFY(e.isTransient());
            if (!code.isEmpty())
                QCOMPARE(e.code(), code);
            if (!message.isEmpty())
                QCOMPARE(e.message(), message);
        } catch (const PostgrestException &e) {
            QVERIFY2(kind == "refused", qPrintable(e.message()));
            QCOMPARE(e.code(), code);
            if (!message.isEmpty())
                QCOMPARE(e.message(), message);
            // A refusal would only repeat itself, so it must not be marked as worth retrying.
            QVERIFY(!e.isTransient());
        }
        m_server->clearFaults();
        // The next request goes through again.
        SupabaseClient &next = kind == "timeout" ? patient : quick;
        // After the timeout case the patient client asks, because 500 ms may be too short on a
        // loaded machine even for a normal answer.
        QCOMPARE(await(next.from("children").select("id").eq("id", K1).execute()).size(), size_t(1));
#endif
    }

    // An answer large enough to be read on a worker thread reaches the caller
    // as a small one does: its rows whole, its faults as the same errors.
    void largeAnswersReadAsSmallOnes_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("maybe");
        QTest::addColumn<QString>("code"); // empty: the rows come back
        QByteArray rowsBody = "[";
        for (int i = 0; i < 2000; ++i)
            rowsBody += (i ? "," : "") + QByteArray("{\"id\":\"row-") + QByteArray::number(i) +
                        "\",\"first_name\":\"Zo\\u00eb \\\"" + QByteArray::number(i) + "\\\"\"}";
        rowsBody += "]";
        QByteArray broken = rowsBody;
        // Dropping the final bracket leaves the fault at the very end, after all 2000 rows have
        // been read.
        broken.chop(1);
        QTest::newRow("rows") << rowsBody << false << "";
        QTest::newRow("not valid JSON") << broken << false << "invalid_response";
        // The injected answer has status 200 whatever was asked, so the refusal has to come from
        // the client counting the rows itself.
        QTest::newRow("at most one, many rows") << rowsBody << true << "PGRST116";
    }
    void largeAnswersReadAsSmallOnes() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        QFETCH(QByteArray, body);
        QFETCH(bool, maybe);
        QFETCH(QString, code);
        // Guards the test's own premise: below this size the answer would not go to a worker
        // thread, and the test would pass without trying what it is for.
        QVERIFY(body.size() >= SupabaseClient::kDecodeAwayFromGuiBytes);
        kestrin::standin::Fault fault;
        fault.status = 200;
        fault.body = body;
        m_server->injectFault("GET", "/rest/v1/children", fault);
        PostgrestBuilder query = client().from("children").select("id,first_name");
        if (maybe)
            query.maybeSingle();
        try {
            const json rows = await(query.execute());
            QVERIFY2(code.isEmpty(), "no exception");
            QVERIFY(rows.is_array());
            QCOMPARE(rows.size(), size_t(2000));
            // The last row shows that nothing was cut off at the end.
            QCOMPARE(rows[1999]["id"].get<std::string>(), std::string("row-1999"));
            QCOMPARE(QString::fromStdString(rows[7]["first_name"].get<std::string>()), QString::fromUtf8("Zo\u00eb \"7\""));
        } catch (const PostgrestException &e) {
            QVERIFY2(!code.isEmpty(), qPrintable(e.message()));
            QCOMPARE(e.code(), code);
        }
        m_server->clearFaults();
        QCOMPARE(await(client().from("children").select("id").eq("id", K1).execute()).size(), size_t(1));
#endif
    }

    // A client that ends while a large answer is being read resumes no caller
    // and leaves nothing behind that fails once the reading ends.
    void clientEndedWhileALargeAnswerIsRead() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        QByteArray body = "[";
        for (int i = 0; i < 2000; ++i)
            body += (i ? "," : "") + QByteArray("{\"id\":\"row-") + QByteArray::number(i) + "\"}";
        body += "]";
        kestrin::standin::Fault fault;
        fault.status = 200;
        fault.body = body;
        m_server->injectFault("GET", "/rest/v1/children", fault);

        // The workers are held busy, so the reading waits until the client has gone.
        QThreadPool *pool = QThreadPool::globalInstance();
        // The pool is shared by the whole process, so its size is remembered and put back below.
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore release;
        // The semaphore starts empty, so this task holds the only worker until it is released, and
        // the reading has to queue behind it. The task refers to a local variable and must
        // therefore finish before the function returns.
        pool->start([&release] { release.acquire(); });

        auto quick = std::make_unique<SupabaseClient>(testing::clientOptions(*m_server, std::make_shared<MemorySecretStore>()));
        await(quick->start());
        await(quick->auth().signInWithPassword("lead@example.org", "correct horse"));
        bool resumed = false;
        // Both the result and the error callback set the flag, so waking the caller in either way
        // is noticed.
        kestrin::whenDone<json>(quick->from("children").select("id").execute(), [&resumed](json) { resumed = true; },
                                [&resumed](std::exception_ptr) { resumed = true; });
        // The future watcher appears as a child of the client once the reading has been handed
        // over. Waiting for it makes sure that the client is destroyed during the reading and not
        // before the answer has arrived.
        const bool reading = QTest::qWaitFor([&] { return quick->findChild<QFutureWatcherBase *>() != nullptr; },
                                             kestrin::test::kPatienceMs);
        // The client has to go before the worker is released; the other way round, the reading
        // could finish first and resume the caller as usual.
        quick.reset();
        release.release();
        pool->waitForDone(kestrin::test::kPatienceMs);
        pool->setMaxThreadCount(threads);
        // A completion that was posted to this thread would still be waiting in the event queue.
        // Delivering it now gives a stray callback its chance to run before the flag is checked.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        m_server->clearFaults();
        // The checks come last because a failing one returns at once, which would otherwise leave
        // the worker blocked and the pool cut down to one thread.
        QVERIFY2(reading, "the answer was not read on a worker thread");
        QVERIFY(!resumed);
#endif
    }

    void unknownTableIsRefused() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        const kestrin::test::ProbesOutsideTheContract probes;
        try {
            await(client().from("no_such_table").select().execute());
            QFAIL("no exception");
        } catch (const PostgrestException &e) {
            // The status is fixed, while the code and message only have to be present, so that the
            // caller has something to report.
            QCOMPARE(e.status(), 404);
            QVERIFY(!e.code().isEmpty());
            QVERIFY(!e.message().isEmpty());
        }
#endif
    }

    void cleanupTestCase() {
#if KESTRIN_HAVE_STANDIN
        // The client goes first, while the server it is connected to still exists.
        m_client.reset();
        m_server.reset();
#endif
    }
};

// Runs on a QCoreApplication, which supplies the event loop that requests and timers need without
// a display. The moc file is included after it because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestSupabaseRest)
#include "tst_supabase_rest.moc"
