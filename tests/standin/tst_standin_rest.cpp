// The stand-in's REST interface, driven over HTTP: filters, embeds, order,
// paging, single rows, writes, upserts, errors and remote procedures.
#include "standin_client.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin::standin;
using namespace kestrin::standin::testing;

// Sends real HTTP requests to an in-process server and compares statuses, headers, error codes and
// JSON bodies with fixed expectations. init() reduces the demo school to five known children and
// adds Sipho, who has no class and no gender; many expected lists depend on exactly these six.
// Requests run as the school's owner until a test changes the bearer token, and the store is used
// directly to prepare rows or to see what a request left behind. Table-driven tests keep their
// cases in a _data function, and each case gets a new server.
class TestStandinRest : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinServer> server;
    // The client for the server above. Tests change its bearer token to act as another user or
    // clear it to act as an anonymous caller; the next init() makes a new client, so such a change
    // does not outlive its test.
    std::unique_ptr<Client> http;

    // Reads children with the given query string and returns their first names in the order of the
    // answer. A status other than 200 is logged with its body, because a list that doesn't match
    // would not show the reason.
    QStringList names(const QString &query) {
        const Reply r = http->get("/rest/v1/children?select=first_name&" + query);
        if (r.status != 200) qWarning() << r.status << r.body;
        return field(r.data(), "first_name");
    }

private slots:
    void init() {
        server = std::make_unique<StandinServer>();
        server->seedDemo();
        // The tables below are written over the demo school's first five
        // children: the rest of the Butterflies' register leaves.
        const QString newcomers = "SELECT id FROM children WHERE id LIKE '5c4f2a10-0000-4000-8000-000000007d%'";
        // Logs and allergies point at children, so they go before the children themselves; in the
        // other order the foreign keys would stand in the way.
        server->store().exec("DELETE FROM daily_logs WHERE child_id IN (" + newcomers + ")");
        server->store().exec("DELETE FROM child_allergies WHERE child_id IN (" + newcomers + ")");
        server->store().exec("DELETE FROM children WHERE id LIKE '5c4f2a10-0000-4000-8000-000000007d%'");
        // Extra children: one without class or gender, and two with reserved characters.
        server->store().insertRow("children", {{"school_id", kSchool.toStdString()}, {"first_name", "Sipho"},
                                               {"last_name", "Zulu"}, {"date_of_birth", "2022-01-01"}});
        // The rows are in place before the server listens, so no request can meet a half-prepared
        // register.
        QVERIFY(server->start());
        http = std::make_unique<Client>(*server);
        // The school's owner may read and write every table of the demo school.
        http->bearer = QByteArray::fromStdString(server->sessionFor(StandinServer::kDemoOwnerId)["access_token"].get<std::string>());
    }
    // Releases the client before the server it was made from, the reverse of init().
    void cleanup() {
        http.reset();
        server.reset();
    }

    // Each row gives a query and the first names it must find, in ascending order. The birth dates
    // run from Pieter, 2021-04-09, over Naledi, 2021-09-30, and Sipho, 2022-01-01, to Zara,
    // 2023-06-21; the Butterflies are Amahle, Liam and Zara, the Lions Naledi and Pieter.
    void filters_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const QString lions = kLions;
        QTest::newRow("eq") << "first_name=eq.Liam" << QStringList{"Liam"};
        QTest::newRow("neq") << "first_name=neq.Liam" << QStringList{"Amahle", "Naledi", "Pieter", "Sipho", "Zara"};
        QTest::newRow("gt date") << "date_of_birth=gt.2023-01-01" << QStringList{"Amahle", "Zara"};
        QTest::newRow("gte date") << "date_of_birth=gte.2023-02-14" << QStringList{"Amahle", "Zara"};
        QTest::newRow("lt date") << "date_of_birth=lt.2021-09-30" << QStringList{"Pieter"};
        // The same date as in the case before. Naledi was born on that very day, so she appears
        // with lte and not with lt.
        QTest::newRow("lte date") << "date_of_birth=lte.2021-09-30" << QStringList{"Naledi", "Pieter"};
        QTest::newRow("like is case-sensitive") << "last_name=like.Van*" << QStringList{};
        // The star stands for the SQL wildcard %, which would need escaping in a URL. Together
        // with the case before, this shows that like tells van from Van.
        QTest::newRow("like") << "last_name=like.van*" << QStringList{"Pieter"};
        QTest::newRow("ilike") << "last_name=ilike.*VAN%20W*" << QStringList{"Pieter"};
        QTest::newRow("in bare") << "first_name=in.(Liam,Zara)" << QStringList{"Liam", "Zara"};
        // %22 is a double quote. The quotes delimit the values and are not part of them, and a
        // value that no row has is simply not found.
        QTest::newRow("in quoted") << "first_name=in.(%22Liam%22,%22Nobody%22)" << QStringList{"Liam"};
        QTest::newRow("in dates") << "date_of_birth=in.(2021-04-09,2023-06-21)" << QStringList{"Pieter", "Zara"};
        // An empty list is a valid filter that matches no row; it is neither an error nor a
        // missing condition.
        QTest::newRow("in empty") << "first_name=in.()" << QStringList{};
        QTest::newRow("is null") << "gender=is.null" << QStringList{"Sipho"};
        QTest::newRow("not is null") << "class_id=not.is.null" << QStringList{"Amahle", "Liam", "Naledi", "Pieter", "Zara"};
        // Sipho was inserted without photo_consent, so he is found here through the column's
        // default.
        QTest::newRow("is false") << "photo_consent=is.false" << QStringList{"Sipho", "Zara"};
        QTest::newRow("eq boolean") << "photo_consent=eq.true&class_id=eq." + lions << QStringList{"Naledi", "Pieter"};
        // The negation applies to its own filter only: of the three Butterflies, Liam drops out,
        // and children of other classes do not come in.
        QTest::newRow("not eq") << "first_name=not.eq.Liam&class_id=eq." + QString(kButterflies) << QStringList{"Amahle", "Zara"};
        // Liam exists and so does a child named Naidoo, but they are different children. A result
        // here would mean that one filter had been lost or or-ed.
        QTest::newRow("two filters are and-ed") << "first_name=eq.Liam&last_name=eq.Naidoo" << QStringList{};
        // Both conditions on the same column must hold, which makes a range. If the second
        // replaced the first, Pieter, born in April 2021, would appear as well.
        QTest::newRow("repeated key") << "date_of_birth=gte.2021-06-01&date_of_birth=lt.2023-01-01" << QStringList{"Liam", "Naledi", "Sipho"};
        QTest::newRow("or") << "or=(first_name.eq.Liam,last_name.eq.Naidoo)" << QStringList{"Liam", "Zara"};
        // Inside a tree the parts of a condition are joined by dots and groups can nest. Liam
        // matches the first branch, and Naledi is the girl among the Lions.
        QTest::newRow("or with and") << "or=(first_name.eq.Liam,and(class_id.eq." + lions + ",gender.eq.female))"
                                     << QStringList{"Liam", "Naledi"};
        // The negation covers the whole group: neither a Butterfly nor without a class, which
        // leaves the two Lions.
        QTest::newRow("not.or") << "not.or=(class_id.eq." + QString(kButterflies) + ",class_id.is.null)" << QStringList{"Naledi", "Pieter"};
        QTest::newRow("or with in") << "or=(first_name.in.(Liam,Zara),gender.is.null)" << QStringList{"Liam", "Sipho", "Zara"};
        // The escaped pattern is ^[LZ], a regular expression for names that begin with L or Z. The
        // next case uses lower-case letters to show that imatch ignores case.
        QTest::newRow("match") << "first_name=match.%5E%5BLZ%5D" << QStringList{"Liam", "Zara"};
        QTest::newRow("imatch") << "first_name=imatch.%5E%5Blz%5D" << QStringList{"Liam", "Zara"};
        // isdistinct treats null as a value that differs from female, so Sipho is included. A
        // plain neq would drop him, because comparing with null is never true in SQL.
        QTest::newRow("isdistinct") << "gender=isdistinct.female" << QStringList{"Liam", "Pieter", "Sipho"};
        // The braces, escaped here, hold an array literal, and eq(any) is true if one of its
        // elements equals the column.
        QTest::newRow("eq(any)") << "first_name=eq(any).%7BLiam,Zara%7D" << QStringList{"Liam", "Zara"};
        // %2B is a plus sign; unescaped it could be read as a space. 02:00 at offset +02:00 is
        // midnight UTC, long before any of the six rows was made.
        QTest::newRow("timestamp with offset") << "created_at=gte.2000-01-01T02:00:00%2B02:00" << QStringList{"Amahle", "Liam", "Naledi", "Pieter", "Sipho", "Zara"};
        // Ids are compared as UUIDs and not as text, so the upper-case spelling finds the same
        // child.
        QTest::newRow("uuid any case") << "id=eq.5C4F2A10-0000-4000-8000-0000000000D1" << QStringList{"Amahle"};
    }
    // The order is added here for all cases, so the expected lists do not depend on how the store
    // happens to return rows.
    void filters() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(names(query + "&order=first_name.asc"), expected);
    }

    // Stores names that contain the syntax of the filter language itself and looks them up in each
    // place a value can stand: at top level, in a list and in a tree. Values must come through as
    // text, or a name could add a condition of its own.
    void reservedCharactersAreMatchedAsText() {
        server->store().insertRow("children", {{"school_id", kSchool.toStdString()}, {"first_name", "x),id.neq.(y"},
                                               {"last_name", "O'Brien, \"Jo\" (a)"}, {"date_of_birth", "2022-01-01"}});
        // The stored name is Back\slash "q", with one backslash and two quotes; the doubling
        // belongs to the C++ literal.
        server->store().insertRow("children", {{"school_id", kSchool.toStdString()}, {"first_name", "Back\\slash \"q\""},
                                               {"last_name", "Plain"}, {"date_of_birth", "2022-01-01"}});
        const QString odd = "x),id.neq.(y";
        // Top level: the value runs verbatim to the end of the parameter.
        QCOMPARE(names("last_name=eq." + enc("O'Brien, \"Jo\" (a)")), QStringList{odd});
        // The comma, dots and parentheses need no quoting here, since nothing but the end of the
        // parameter ends a top-level value.
        QCOMPARE(names("first_name=eq." + enc(odd)), QStringList{odd});
        QCOMPARE(names("last_name=ilike." + enc("*O'Brien, \"Jo\" (a)*")), QStringList{odd});
        // In a tree and in a list: quoted with backslash escapes.
        QCOMPARE(names("or=" + enc("(last_name.ilike.\"*O'Brien, \\\"Jo\\\" (a)*\",first_name.eq.\"x),id.neq.(y\")")),
                 QStringList{odd});
        // The comma inside the first quoted item must not split the list. In the ordered result
        // Liam comes first, as a capital L sorts before the small x.
        QCOMPARE(names("first_name=in." + enc("(\"x),id.neq.(y\",\"Liam\")") + "&order=first_name.asc"),
                 (QStringList{"Liam", odd}));
        // Two layers of escaping meet here. After the C++ literal the list reads ("Back\\slash
        // \"q\""), and after the filter parser it is the stored name Back\slash "q".
        QCOMPARE(names("first_name=in." + enc("(\"Back\\\\slash \\\"q\\\"\")")), QStringList{"Back\\slash \"q\""});
        // The same text unquoted cannot open a second condition: it is a syntax error.
        Reply r = http->get("/rest/v1/children?select=id&or=" + enc("(first_name.eq.x),id.neq.(y)"));
        QCOMPARE(r.status, 400);
        QCOMPARE(r.data()["code"], "PGRST100");
        // SQL in values is only ever a bound value.
        QCOMPARE(names("first_name=eq." + enc("'; DROP TABLE children; --")), QStringList{});
        // The percent sign acts as a wildcard in like, so the pattern asks for names that end in
        // the text after it. No name does, and the OR in it has no effect.
        QCOMPARE(names("first_name=like." + enc("%' OR 1=1 --")), QStringList{});
        // The table still exists and Liam is in it once, so the texts above changed nothing.
        QCOMPARE(names("first_name=eq.Liam").size(), 1);
    }

    // Each row puts something unexpected where a column, operator, typed value or relation
    // belongs. PostgREST's own codes begin with PGRST, while 42703, an undefined column, and
    // 22P02, text that is no value of the type, are PostgreSQL's.
    void identifiersMustBeColumnsOfTheSchema_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // The quoted identifier contains an escaped quote, so the whole text is one column name.
        // As children has no such column, the answer is an unknown column and not a syntax error.
        QTest::newRow("select") << "select=" + enc("id,\"first_name\\\" FROM children; --\"") << 400 << "42703";
        // The name on the left of a filter is an identifier too and goes through the same check
        // against the table's columns.
        QTest::newRow("filter") << "select=id&" + enc("first_name = '' OR 1") + "=eq.1" << 400 << "42703";
        // The order list has a stricter grammar: the semicolon already fails to parse, before a
        // column is looked up.
        QTest::newRow("order") << "select=id&order=" + enc("first_name;DROP TABLE children") << 400 << "PGRST100";
        QTest::newRow("unknown op") << "select=id&first_name=drop.x" << 400 << "PGRST100";
        // The column's type decides what a value may be. This text is no UUID, so the request
        // fails and does not just find nothing.
        QTest::newRow("bad uuid") << "select=id&id=eq.1%20OR%201=1" << 400 << "22P02";
        QTest::newRow("bad boolean") << "select=id&is_active=eq.maybe" << 400 << "22P02";
        QTest::newRow("unknown relation") << "select=id,parents(*)" << 400 << "PGRST200";
    }
    void identifiersMustBeColumnsOfTheSchema() {
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QString, code);
        const Reply r = http->get("/rest/v1/children?" + query);
        QCOMPARE(r.status, status);
        const json body = r.data();
        QCOMPARE(QString::fromStdString(body["code"].get<std::string>()), code);
        // Clients read these fields without testing for them, so details and hint must be present
        // even when they have nothing to say.
        QVERIFY(body.contains("message") && body.contains("details") && body.contains("hint"));
        // Read from the store itself: the six children of init() are still there after each
        // refused request.
        QCOMPARE(server->store().query("SELECT count(*) AS n FROM children").first()["n"].get<int>(), 6);
    }

    // Goes through the shapes a related table can take in the answer: an object for to-one, an
    // array for to-many, null or an empty array when nothing is related, and columns lifted into
    // the parent by a spread.
    void embeds() {
        // to-one through a named key, as an object
        Reply r = http->get("/rest/v1/user_roles?select=id,school_id,role,class_id,schools!user_roles_school_id_fkey(name)"
                            "&user_id=eq." + QString(StandinServer::kDemoTeacherId) + "&is_active=eq.true");
        QCOMPARE(r.status, 200);
        json rows = r.data();
        QCOMPARE(rows.size(), 1u);
        // The comparison of the dumped row shows that the embed comes under the name of the table,
        // schools, and that the key hint after the exclamation mark leaves no trace.
        QCOMPARE(rows[0].dump(), json({{"id", "5c4f2a10-0000-4000-8000-0000000000b2"}, {"school_id", kSchool.toStdString()},
                                       {"role", "teacher"}, {"class_id", kButterflies.toStdString()},
                                       {"schools", {{"name", "Sunbird Preschool"}}}}).dump());
        // to-many as an array, with order and limit inside the embed; alias and nesting
        r = http->get("/rest/v1/classes?select=name,kids:children(first_name,child_allergies(allergen)),school:schools(name)"
                      "&kids.order=first_name.desc&kids.limit=2&order=name.asc");
        rows = r.data();
        QCOMPARE(r.status, 200);
        QCOMPARE(field(rows, "name"), (QStringList{"Butterflies", "Little Lions"}));
        // Without the limit the Butterflies in descending order would be Zara, Liam, Amahle. The
        // limit of 2 applies inside each class and cuts off Amahle.
        QCOMPARE(field(rows[0]["kids"], "first_name"), (QStringList{"Zara", "Liam"}));
        QCOMPARE(rows[0]["kids"][1]["child_allergies"][0]["allergen"], "Peanuts");
        // Zara has no allergies and still gets an empty array, so a client can loop over the field
        // without a null check.
        QCOMPARE(rows[0]["kids"][0]["child_allergies"], json::array());
        QCOMPARE(rows[1]["school"]["name"], "Sunbird Preschool");
        // a missing to-one is null
        rows = http->get("/rest/v1/children?select=first_name,classes(name)&first_name=eq.Sipho").data();
        QVERIFY(rows[0]["classes"].is_null());
        // inner drops parents without matching children; left keeps them with []
        rows = http->get("/rest/v1/classes?select=name,children!inner(first_name)&children.first_name=eq.Liam").data();
        QCOMPARE(field(rows, "name"), QStringList{"Butterflies"});
        rows = http->get("/rest/v1/classes?select=name,children(first_name)&children.first_name=eq.Liam&order=name.asc").data();
        // The filter on the embed narrows the children and not the classes. Both classes remain,
        // and the Lions, who have no Liam, get an empty array.
        QCOMPARE(rows.size(), 2u);
        QCOMPARE(rows[1]["children"], json::array());
        // spread and presence filter
        rows = http->get("/rest/v1/children?select=first_name,...classes(class_name:name)&first_name=eq.Liam").data();
        // The spread adds no nested object: the renamed column sits beside first_name.
        QCOMPARE(rows[0].dump(), json({{"first_name", "Liam"}, {"class_name", "Butterflies"}}).dump());
        // An embed with empty parentheses puts no field into the answer but can still be filtered.
        // is.null keeps parents without a related row, which is Sipho alone.
        QCOMPARE(names("select=first_name,classes()&classes=is.null"), QStringList{"Sipho"});
        // order by a to-one embed's column
        rows = http->get("/rest/v1/user_roles?select=role&order=classes(name).asc.nullsfirst&role=in.(headmaster,super_admin,teacher)&is_active=eq.true").data();
        // The sort value comes from the related class. The teacher's role belongs to the
        // Butterflies, while nullsfirst puts roles without a class ahead.
        QCOMPARE(field(rows, "role"), (QStringList{"headmaster", "super_admin", "teacher"}));
        // a filter on an embed that is not selected
        r = http->get("/rest/v1/classes?select=name&children.first_name=eq.Liam");
        QCOMPARE(r.status, 400);
        // The parameter names an embed that the select list lacks. It is an error, since silently
        // dropping the filter would answer more than was asked for.
        QCOMPARE(r.data()["code"], "PGRST108");
    }

    // rel(count) answers the number of matching related rows; a to-many
    // embed's limit and offset apply to its own ordered rows.
    void embeddedCountsAndPages() {
        // Both reads below use the same order of classes, so row i of one can be compared with row
        // i of the other.
        const QString tail = "&order=name.asc";
        json rows = http->get("/rest/v1/classes?select=name,n:children(count),kids:children(first_name)"
                              "&n.first_name=neq.Liam&kids.order=first_name.asc&kids.limit=1&kids.offset=1" + tail)
                        .data();
        QCOMPARE(field(rows, "name"), (QStringList{"Butterflies", "Little Lions"}));
        // A second read without filter or page is the yardstick: the expected counts and pages are
        // worked out from it and not written down as constants.
        const json all = http->get("/rest/v1/classes?select=name,children(first_name)&children.order=first_name.asc" +
                                   tail)
                             .data();
        // For the Butterflies the full list is Amahle, Liam, Zara. Without Liam the count is 2,
        // and limit 1 with offset 1 gives Liam. The filter on n must therefore not reach kids,
        // although both read the same table.
        for (size_t i = 0; i < rows.size(); ++i) {
            const json &kids = all[i]["children"];
            qint64 notLiam = 0;
            for (const json &k : kids)
                notLiam += k["first_name"] != "Liam";
            // The count comes as an array with one object, like any other to-many embed, and not
            // as a bare number.
            QCOMPARE(rows[i]["n"].dump(), json::array({json{{"count", notLiam}}}).dump());
            // Offset 1 skips the first child, so a class needs at least two to have a row on this
            // page; otherwise the array is empty.
            QCOMPARE(rows[i]["kids"].size(), kids.size() > 1 ? 1u : 0u);
            if (kids.size() > 1)
                QCOMPARE(rows[i]["kids"][0]["first_name"], kids[1]["first_name"]);
        }
        // Beside other items, count names a column (children has none).
        const Reply r = http->get("/rest/v1/classes?select=name,children(count,first_name)" + tail);
        QCOMPARE(r.status, 400);
    }

    // An embed's own parameters (filters, order, limit) and the presence
    // filters are checked against the select list, never against the rows a
    // read happens to meet: a valid request is answered whatever rows exist.
    void embedParametersAreCheckedAgainstTheSelect_data() {
        // anonymous clears the bearer token, and counted adds the Prefer header for an exact
        // total. Cases that expect an error do not use the row count.
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("rows"); // -1: any number
        // A realistic list request reading messages twice under different names: last is the
        // newest message of a thread, and unread counts those sent by others and not yet read.
        // Each name has parameters of its own.
        const QString threads = "message_threads?select=*,last:messages(id,thread_id,sender_id,body,read_at,created_at),"
                                "unread:messages(count)&school_id=eq." + kSchool +
                                "&order=created_at.asc&limit=50&last.order=created_at.desc.nullslast&last.limit=1"
                                "&unread.sender_id=neq." + QString(StandinServer::kDemoTeacherId) + "&unread.read_at=is.null";
        QTest::newRow("thread list, caller sees threads") << threads << false << false << 200 << -1;
        // The same request from a caller who may see no thread is a success with an empty list.
        // The nested parameters must be accepted although there is no thread to apply them to.
        QTest::newRow("thread list, caller sees no thread") << threads << true << false << 200 << 0;
        QTest::newRow("no parent row") << "classes?select=name,kids:children(first_name)&kids.order=first_name.asc"
                                          "&kids.limit=1&name=eq.Nobody"
                                       << false << false << 200 << 0;
        // No child is called Nobody, so kids is empty in both classes and the allergies are never
        // reached. The classes themselves stay, hence 2 rows.
        QTest::newRow("nested level under empty embeds")
            << "classes?select=name,kids:children(first_name,child_allergies(allergen))&kids.first_name=eq.Nobody"
               "&kids.child_allergies.order=allergen.asc"
            << false << false << 200 << 2;
        // Sipho has no class, so the inner children level has no parent row. Its order parameter
        // is still valid, and his own row is answered.
        QTest::newRow("nested level under a missing to-one")
            << "children?select=first_name,classes(name,children(first_name))&first_name=eq.Sipho"
               "&classes.children.order=first_name.asc"
            << false << false << 200 << 1;
        // An inner embed can remove parents after they were read, which matters for an exact
        // total. The case makes sure that this path accepts the nested order with no row at hand.
        QTest::newRow("counted read that shaping may drop, nothing matches")
            << "classes?select=name,kids:children!inner(first_name)&kids.order=first_name.asc&name=eq.Nobody"
            << false << true << 200 << 0;
        // The inner embed a leaves only the Butterflies. The filter on b is then judged for that
        // class alone, and the class dropped before must not cause an error.
        QTest::newRow("inner embed drops a row before a later presence filter")
            << "classes?select=name,a:children!inner(first_name),b:children(first_name)&a.first_name=eq.Liam"
               "&b=not.is.null&order=name.asc"
            << false << false << 200 << 1;
        // The counterpart of the valid cases: no class matches, and the wrong parameter must be
        // reported all the same.
        QTest::newRow("level of an embed not selected, no row")
            << "classes?select=name&children.order=first_name.asc&name=eq.Nobody" << false << false << 400 << -1;
        QTest::newRow("presence filter on no embed, no row")
            << "classes?select=name&children=is.null&name=eq.Nobody" << false << false << 400 << -1;
        // kids is selected but has no allergies inside it, so a path is checked level by level and
        // not just by its first name.
        QTest::newRow("nested level of an embed not selected")
            << "classes?select=name,kids:children(first_name)&kids.child_allergies.limit=1" << false << false << 400 << -1;
    }
    void embedParametersAreCheckedAgainstTheSelect() {
        QFETCH(QString, query);
        QFETCH(bool, anonymous);
        QFETCH(bool, counted);
        QFETCH(int, status);
        QFETCH(int, rows);
        // An empty bearer leaves the caller without a user. Row rules then hide the threads, which
        // shows as an empty result and not as a refusal.
        if (anonymous) http->bearer.clear();
        QList<QPair<QByteArray, QByteArray>> headers;
        if (counted) headers.append(qMakePair(QByteArray("Prefer"), QByteArray("count=exact")));
        const Reply r = http->get("/rest/v1/" + query, headers);
        if (r.status != status) qWarning() << r.status << r.body;
        QCOMPARE(r.status, status);
        // The error cases share one code, because each names an embed that the select list does
        // not have at that place.
        if (status >= 400) {
            QCOMPARE(r.data()["code"], "PGRST108");
            return;
        }
        QVERIFY(r.data().is_array());
        // An exact number is compared as it is. With -1 the rows depend on the demo data, but at
        // least one must come, which sets the case apart from the one without visible threads.
        if (rows >= 0) QCOMPARE(int(r.data().size()), rows);
        else QVERIFY(!r.data().empty());
    }

    // Adds tables whose relations are not obvious: two keys from pairs to people, where a request
    // has to choose, and a link table between children and tags, which can be embedded across.
    void ambiguousAndManyToManyEmbeds() {
        server->store().addSchema(R"(
            CREATE TABLE people (id uuid PRIMARY KEY NOT NULL DEFAULT (gen_random_uuid()), name text);
            CREATE TABLE pairs (id integer PRIMARY KEY, left_id uuid, right_id uuid,
                CONSTRAINT pairs_left_id_fkey FOREIGN KEY (left_id) REFERENCES people(id),
                CONSTRAINT pairs_right_id_fkey FOREIGN KEY (right_id) REFERENCES people(id));
            CREATE TABLE tags (id integer PRIMARY KEY, name text);
            CREATE TABLE child_tags (child_id uuid NOT NULL, tag_id integer NOT NULL, PRIMARY KEY (child_id, tag_id),
                CONSTRAINT child_tags_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id),
                CONSTRAINT child_tags_tag_id_fkey FOREIGN KEY (tag_id) REFERENCES tags(id));
        )");
        // The ids of people are generated, so they are taken from the returned rows to build the
        // pair. The child's tag uses a fixed id from the demo data.
        const json ann = server->store().insertRow("people", {{"name", "Ann"}});
        const json bob = server->store().insertRow("people", {{"name", "Bob"}});
        server->store().insertRow("pairs", {{"id", 1}, {"left_id", ann["id"]}, {"right_id", bob["id"]}});
        server->store().insertRow("tags", {{"id", 1}, {"name", "twin"}});
        server->store().insertRow("tags", {{"id", 2}, {"name", "new"}});
        server->store().insertRow("child_tags", {{"child_id", "5c4f2a10-0000-4000-8000-0000000000d1"}, {"tag_id", 2}});

        Reply r = http->get("/rest/v1/pairs?select=id,people(name)");
        // With two keys between the tables the server can't know which person is meant. It answers
        // 300 Multiple Choices and lists both candidates in details.
        QCOMPARE(r.status, 300);
        QCOMPARE(r.data()["code"], "PGRST201");
        QCOMPARE(r.data()["details"].size(), 2u);
        // The hint may be the name of the constraint or just the column that holds the key; one of
        // each is used here. The aliases keep the two people apart in the answer.
        json rows = http->get("/rest/v1/pairs?select=id,l:people!pairs_left_id_fkey(name),r:people!right_id(name)").data();
        QCOMPARE(rows[0]["l"]["name"], "Ann");
        QCOMPARE(rows[0]["r"]["name"], "Bob");
        // Read from the other side the same key is to-many. Ann is the left one of the only pair;
        // Bob is only its right one and so gets an empty array.
        rows = http->get("/rest/v1/people?select=name,pairs!pairs_left_id_fkey(id)&order=name.asc").data();
        QCOMPARE(rows[0]["pairs"].size(), 1u);
        QCOMPARE(rows[1]["pairs"].size(), 0u);
        // The link table is not named in the request and doesn't appear in the answer. Amahle has
        // the tag with id 2, so only new is listed.
        rows = http->get("/rest/v1/children?select=first_name,tags(name)&first_name=eq.Amahle").data();
        QCOMPARE(rows[0]["tags"].dump(), json::array({{{"name", "new"}}}).dump());
    }

    // Amahle, Naledi and Zara are the girls, Liam and Pieter sort after them by gender, and Sipho
    // has none. Nulls count as the largest value, so they come last ascending and first descending
    // unless the request says otherwise. first_name breaks the ties within a gender.
    void ordering_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("asc nulls last by default") << "gender.asc,first_name.asc"
                                                   << QStringList{"Amahle", "Naledi", "Zara", "Liam", "Pieter", "Sipho"};
        QTest::newRow("asc nulls first") << "gender.asc.nullsfirst,first_name.asc"
                                         << QStringList{"Sipho", "Amahle", "Naledi", "Zara", "Liam", "Pieter"};
        QTest::newRow("desc nulls first by default") << "gender.desc,first_name.desc"
                                                     << QStringList{"Sipho", "Pieter", "Liam", "Zara", "Naledi", "Amahle"};
        // Only the place of the null changes: the genders still run downwards, while the names
        // within them run upwards.
        QTest::newRow("desc nulls last") << "gender.desc.nullslast,first_name.asc"
                                         << QStringList{"Liam", "Pieter", "Amahle", "Naledi", "Zara", "Sipho"};
        QTest::newRow("no direction is ascending") << "first_name" << QStringList{"Amahle", "Liam", "Naledi", "Pieter", "Sipho", "Zara"};
    }
    // Unlike filters(), this adds no order of its own, so the result shows the tested order alone.
    void ordering() {
        QFETCH(QString, order);
        QFETCH(QStringList, expected);
        QCOMPARE(names("order=" + order), expected);
    }

    // The sorted names are Amahle, Liam, Naledi, Pieter, Sipho and Zara, so offset 1 with limit 2
    // gives Liam and Naledi.
    void pagingAndCounts() {
        Reply r = http->get("/rest/v1/children?select=first_name&order=first_name.asc&limit=2&offset=1");
        QCOMPARE(field(r.data(), "first_name"), (QStringList{"Liam", "Naledi"}));
        QCOMPARE(r.status, 200);
        // Content-Range counts from 0 and includes both ends. The star stands for a total that
        // wasn't asked for, so the status stays 200 although the page is partial.
        QCOMPARE(r.header("content-range"), "1-2/*");
        r = http->get("/rest/v1/children?select=first_name&order=first_name.asc&limit=2&offset=1", {{"Prefer", "count=exact"}});
        // Once the total is known to be 6, the two rows are visibly only a part, and the status
        // becomes 206.
        QCOMPARE(r.status, 206);
        QCOMPARE(r.header("content-range"), "1-2/6");
        r = http->send("HEAD", "/rest/v1/children?select=id", {}, {{"Prefer", "count=exact"}});
        QCOMPARE(r.status, 200);
        // The range covers all six rows, 0 to 5, so the same Prefer header gives 200 here. A HEAD
        // request is a way to count without fetching the rows.
        QCOMPARE(r.header("content-range"), "0-5/6");
        QVERIFY(r.body.isEmpty());
        r = http->get("/rest/v1/children?select=id&first_name=eq.Nobody");
        // With no rows there is no first or last index, so a star replaces the range as well.
        QCOMPARE(r.header("content-range"), "*/*");
        QCOMPARE(r.data(), json::array());
    }

    // With this Accept header the caller asks for exactly one row as a bare object. Any other
    // number of rows is an error and not an empty or shortened answer.
    void singleRow() {
        const QList<QPair<QByteArray, QByteArray>> object = {{"Accept", "application/vnd.pgrst.object+json"}};
        Reply r = http->get("/rest/v1/children?select=first_name&first_name=eq.Liam", object);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.data().dump(), json({{"first_name", "Liam"}}).dump());
        QVERIFY(r.header("content-type").startsWith("application/vnd.pgrst.object+json"));
        // The two filters stand on either side of one: nobody matches the first, and the second
        // finds the three Butterflies. Both get the same code, and only the details tell them
        // apart.
        for (const QString &filter : {QString("first_name=eq.Nobody"), QString("class_id=eq.") + kButterflies}) {
            r = http->get("/rest/v1/children?select=id&" + filter, object);
            QCOMPARE(r.status, 406);
            const json body = r.data();
            QCOMPARE(body["code"], "PGRST116");
            QVERIFY(QString::fromStdString(body["details"].get<std::string>()).startsWith("The result contains"));
        }
        // At most one row: the plain array request the client decides on.
        QCOMPARE(http->get("/rest/v1/user_profiles?select=id&id=eq." + QString(StandinServer::kDemoWaitingUserId)).data(),
                 json::array());
        // The waiting user has no profile yet and the teacher has one. Without the object header,
        // none and one are both ordinary arrays.
        QCOMPARE(http->get("/rest/v1/user_profiles?select=id&id=eq." + QString(StandinServer::kDemoTeacherId)).data().size(), 1u);
    }

    // An insert sends only some columns. The answer must show what the store filled in, and the
    // select parameter shapes it as it does for a read.
    void insertFillsDefaultsAndAnswersRows() {
        const QList<QPair<QByteArray, QByteArray>> repr = {{"Prefer", "return=representation"},
                                                           {"Content-Profile", "public"}};
        Reply r = http->post("/rest/v1/children?select=id,first_name,is_active,created_at,child_allergies(*)",
                             {{"school_id", kSchool.toStdString()}, {"class_id", kLions.toStdString()},
                              {"first_name", "Lerato"}, {"last_name", "Mahlangu"}, {"date_of_birth", "2022-05-05"},
                              {"photo_consent", true}},
                             repr);
        QCOMPARE(r.status, 201);
        json rows = r.data();
        QCOMPARE(rows.size(), 1u);
        // No id was sent, so a valid UUID can only come from the column's default.
        QVERIFY(Store::isUuid(QString::fromStdString(rows[0]["id"].get<std::string>())));
        QCOMPARE(rows[0]["is_active"], true);
        // REST answers write UTC as +00:00, so a client must accept an offset and not look for a
        // Z.
        QVERIFY(QString::fromStdString(rows[0]["created_at"].get<std::string>()).endsWith("+00:00"));
        // The embed is resolved for the new row too; a child just inserted has no allergies.
        QCOMPARE(rows[0]["child_allergies"], json::array());

        // Minimal return: 201 with no body.
        r = http->post("/rest/v1/classes", {{"school_id", kSchool.toStdString()}, {"name", "Owls"}});
        QCOMPARE(r.status, 201);
        QVERIFY(r.body.isEmpty());

        // Bulk with columns=: a key missing from an object is null; all rows answered in order.
        r = http->send("POST", "/rest/v1/classes?columns=" + enc("\"school_id\",\"name\",\"capacity\"") + "&select=name,capacity",
                       QByteArray::fromStdString(json::array({{{"school_id", kSchool.toStdString()}, {"name", "A"}, {"capacity", 3}},
                                                              {{"school_id", kSchool.toStdString()}, {"name", "B"}}})
                                                     .dump()),
                       repr);
        QCOMPARE(r.status, 201);
        // The second object has no capacity, and the columns parameter turns the gap into null.
        // The order of the answer follows the order of the request body.
        QCOMPARE(r.data().dump(), json::array({{{"name", "A"}, {"capacity", 3}}, {{"name", "B"}, {"capacity", nullptr}}}).dump());
        // Without columns= the objects must share their keys.
        r = http->send("POST", "/rest/v1/classes",
                       QByteArray::fromStdString(json::array({{{"school_id", kSchool.toStdString()}, {"name", "C"}},
                                                              {{"school_id", kSchool.toStdString()}}}).dump()));
        // The second object lacks the name. The bodies are refused for their unequal keys with
        // PGRST102, before the missing value could break a rule of the table.
        QCOMPARE(r.status, 400);
        QCOMPARE(r.data()["code"], "PGRST102");
    }

    // JSON numbers, arrays and nested documents have to survive the way into the store and back
    // with the type of their column, not with the form in which they were sent.
    void numbersKeepTheirType() {
        server->store().addSchema("CREATE TABLE measures (id integer PRIMARY KEY, amount numeric, ratio double precision, "
                                  "n integer, tags text[], meta jsonb)");
        Reply r = http->post("/rest/v1/measures?select=*",
                             {{"id", 1}, {"amount", 12}, {"ratio", 0.5}, {"n", 7}, {"tags", {"a", "b"}}, {"meta", {{"k", 1.0}}}},
                             {{"Prefer", "return=representation"}});
        QCOMPARE(r.status, 201);
        // The raw text is compared because parsed numbers would hide the difference: 12 and 12.0
        // are equal as JSON values. The amount was sent as 12 and comes back as 12.0, while the
        // integer n stays 7.
        QCOMPARE(QString::fromUtf8(r.body),
                 QString(R"([{"id":1,"amount":12.0,"ratio":0.5,"n":7,"tags":["a","b"],"meta":{"k":1.0}}])"));
        QCOMPARE(field(http->get("/rest/v1/measures?select=id&tags=cs." + enc("{a}")).data(), "id"), QStringList{"1"});
        // Contains needs every listed element, and z is missing. The overlap below is content with
        // b alone.
        QCOMPARE(field(http->get("/rest/v1/measures?select=id&tags=cs." + enc("{a,z}")).data(), "id"), QStringList{});
        QCOMPARE(field(http->get("/rest/v1/measures?select=id&tags=ov." + enc("{z,b}")).data(), "id"), QStringList{"1"});
        // The single arrow gives the JSON value, here the number 1.0, and the double arrow gives
        // its text, "1.0".
        QCOMPARE(http->get("/rest/v1/measures?select=" + enc("k:meta->k,t:meta->>k")).data().dump(), R"([{"k":1.0,"t":"1.0"}])");
        r = http->post("/rest/v1/measures", {{"id", 2}, {"n", "seven"}});
        // A word is no integer, so the write is refused as an invalid value and not stored as
        // text.
        QCOMPARE(r.status, 400);
        QCOMPARE(r.data()["code"], "22P02");
    }

    // Each kind of refused write has its own status and code: 409 for clashes with existing rows,
    // 403 for row rules, 400 for faulty input. The store enforces its rules in a fixed order, and
    // some cases break two of them to show which one answers.
    void constraintErrors() {
        const json child = {{"id", "5c4f2a10-0000-4000-8000-0000000000d1"}, {"school_id", kSchool.toStdString()},
                            {"first_name", "Dup"}, {"last_name", "Dup"}, {"date_of_birth", "2022-01-01"}};
        Reply r = http->post("/rest/v1/children", child);
        QCOMPARE(r.status, 409);
        json body = r.data();
        QCOMPARE(body["code"], "23505");
        // The message names the constraint, and clients may use it to tell one unique key from
        // another. Here it is the primary key, as the id belongs to a child of the demo data.
        QCOMPARE(body["message"], "duplicate key value violates unique constraint \"children_pkey\"");
        QVERIFY(body.contains("details") && body.contains("hint"));

        // The Butterflies already have a settings row. The new row has no id in common with it; it
        // clashes on the unique class_id, so a different constraint is named.
        r = http->post("/rest/v1/class_daily_log_config", {{"class_id", kButterflies.toStdString()}, {"school_id", kSchool.toStdString()}});
        QCOMPARE(r.status, 409);
        QCOMPARE(r.data()["message"], "duplicate key value violates unique constraint \"class_daily_log_config_class_id_key\"");

        // A class that does not exist is no class of the school: the policy
        // refuses it, as it refuses another school's class.
        r = http->post("/rest/v1/children", {{"school_id", kSchool.toStdString()}, {"class_id", "00000000-0000-4000-8000-000000000000"},
                                             {"first_name", "No"}, {"last_name", "Class"}, {"date_of_birth", "2022-01-01"}});
        QCOMPARE(r.status, 403);
        QCOMPARE(r.data()["code"], "42501");
        // A row of a table without row security, naming a row that does not exist.
        server->store().addSchema("CREATE TABLE shelves (id text PRIMARY KEY); "
                                  "CREATE TABLE books (id integer PRIMARY KEY, shelf_id text, "
                                  "CONSTRAINT books_shelf_id_fkey FOREIGN KEY (shelf_id) REFERENCES shelves(id))");
        // These tables have no row rules, so the missing shelf gets as far as the foreign key and
        // is reported as 23503. With a policy in front, the same kind of gap gave 42501 above.
        r = http->post("/rest/v1/books", {{"id", 1}, {"shelf_id", "nowhere"}});
        QCOMPARE(r.status, 409);
        QCOMPARE(r.data()["code"], "23503");
        QCOMPARE(r.data()["message"], "insert or update on table \"books\" violates foreign key constraint \"books_shelf_id_fkey\"");
        // A row the policy refuses is refused before its keys are looked at.
        r = http->post("/rest/v1/user_roles", {{"user_id", StandinServer::kDemoWaitingUserId}, {"role", "teacher"},
                                               {"school_id", "00000000-0000-4000-8000-000000000000"}});
        QCOMPARE(r.status, 403);
        QCOMPARE(r.data()["code"], "42501");

        // The name is required and has no default, so leaving it out is a not-null violation,
        // 23502.
        r = http->post("/rest/v1/classes", {{"school_id", kSchool.toStdString()}});
        QCOMPARE(r.status, 400);
        QCOMPARE(r.data()["code"], "23502");

        r = http->post("/rest/v1/classes", {{"school_id", kSchool.toStdString()}, {"name", "X"}, {"no_such_column", 1}});
        QCOMPARE(r.status, 400);
        // An unknown column is found by comparing the body's keys with the table, hence a PGRST
        // code and not one of the database.
        QCOMPARE(r.data()["code"], "PGRST204");

        r = http->send("POST", "/rest/v1/classes", "{not json");
        QCOMPARE(r.status, 400);
        QCOMPARE(r.data()["code"], "PGRST102");

        // A bulk insert that fails half-way keeps nothing.
        const int before = int(http->get("/rest/v1/classes?select=id").data().size());
        // Both objects have the same keys, so the check on unequal keys lets them through. The
        // first row is valid and the second fails on its null name, which means the failure comes
        // in the middle of the write.
        r = http->send("POST", "/rest/v1/classes",
                       QByteArray::fromStdString(json::array({{{"school_id", kSchool.toStdString()}, {"name", "Ok"}},
                                                              {{"school_id", kSchool.toStdString()}, {"name", nullptr}}}).dump()));
        QCOMPARE(r.status, 400);
        // The class Ok must be gone again: the whole request is one transaction.
        QCOMPARE(int(http->get("/rest/v1/classes?select=id").data().size()), before);

        r = http->get("/rest/v1/no_such_table");
        QCOMPARE(r.status, 404);
        QCOMPARE(r.data()["code"], "PGRST205");
        // Only exposed schemas may be named in the profile header. The table exists, yet the
        // answer is about the schema, 406.
        r = http->get("/rest/v1/children", {{"Accept-Profile", "private"}});
        QCOMPARE(r.status, 406);
        QCOMPARE(r.data()["code"], "PGRST106");
    }

    // An upsert meets an existing row in three ways: it merges, it leaves the row alone, or it
    // fails because the conflict columns have no unique key. The store is read directly to see
    // that no second row appears.
    void upsertKeepsOneRow() {
        const QList<QPair<QByteArray, QByteArray>> prefer = {{"Prefer", "resolution=merge-duplicates,return=representation"}};
        const json config = {{"class_id", kLions.toStdString()}, {"school_id", kSchool.toStdString()},
                             {"track_sleep", true}, {"track_milk", false}};
        Reply r = http->post("/rest/v1/class_daily_log_config?on_conflict=class_id&select=class_id,track_sleep,track_milk", config, prefer);
        QCOMPARE(r.status, 200);
        json changed = config;
        // Only one value changes between the two requests. The second must therefore update the
        // row that the first one left, found through class_id.
        changed["track_milk"] = true;
        r = http->post("/rest/v1/class_daily_log_config?on_conflict=class_id&select=class_id,track_sleep,track_milk", changed, prefer);
        QCOMPARE(r.data()[0]["track_milk"], true);
        const auto rows = server->store().query("SELECT track_milk FROM class_daily_log_config WHERE class_id = ?", {kLions});
        // One row with the new value: a second insert would give two, and an ignored request would
        // leave false.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()["track_milk"], true);

        // On the primary key by default; a new key inserts (201). Everyone writes only their own profile.
        http->bearer = QByteArray::fromStdString(server->sessionFor(StandinServer::kDemoWaitingUserId)["access_token"].get<std::string>());
        const json profile = {{"id", StandinServer::kDemoWaitingUserId}, {"full_name", "Wes"}, {"preferred_language", "en"}};
        r = http->post("/rest/v1/user_profiles", profile, {{"Prefer", "resolution=merge-duplicates"}});
        QCOMPARE(r.status, 201);
        // The same body again. Without on_conflict the primary key decides, so the count below
        // stays at 1.
        r = http->post("/rest/v1/user_profiles", profile, {{"Prefer", "resolution=merge-duplicates"}});
        QCOMPARE(server->store().query("SELECT count(*) AS n FROM user_profiles WHERE id = ?", {StandinServer::kDemoWaitingUserId})
                     .first()["n"].get<int>(), 1);
        // ignore-duplicates leaves the row and answers nothing for it
        json other = profile;
        other["full_name"] = "Ignored";
        r = http->post("/rest/v1/user_profiles?select=id", other, {{"Prefer", "resolution=ignore-duplicates,return=representation"}});
        // The representation holds only rows that were written. An empty array thus tells the
        // caller that the row was already there.
        QCOMPARE(r.data(), json::array());
        QCOMPARE(server->store().query("SELECT full_name FROM user_profiles WHERE id = ?", {StandinServer::kDemoWaitingUserId})
                     .first()["full_name"], "Wes");
        // the conflict columns need a unique key
        http->bearer = QByteArray::fromStdString(server->sessionFor(StandinServer::kDemoOwnerId)["access_token"].get<std::string>());
        r = http->post("/rest/v1/classes?on_conflict=name", {{"school_id", kSchool.toStdString()}, {"name", "Owls"}},
                       {{"Prefer", "resolution=merge-duplicates"}});
        QCOMPARE(r.status, 400);
        // A merge needs a unique key to find the row by, and a class name isn't one. PostgreSQL's
        // code for this is 42P10, and it comes whether or not such a class exists.
        QCOMPARE(r.data()["code"], "42P10");
    }

    // Writes are aimed by the same filters as reads. The cases check what comes back, how many
    // rows may be touched and what a foreign key forbids.
    void updateAndDelete() {
        const QList<QPair<QByteArray, QByteArray>> one = {{"Prefer", "return=representation"},
                                                          {"Accept", "application/vnd.pgrst.object+json"}};
        // The select shapes the answer after the update, so it can bring in the allergies, which
        // the update itself doesn't touch.
        Reply r = http->patch("/rest/v1/children?id=eq.5c4f2a10-0000-4000-8000-0000000000d2&select=*,child_allergies(allergen)",
                              {{"gender", nullptr}, {"medical_notes", "EpiPen in the office"}}, one);
        QCOMPARE(r.status, 200);
        json row = r.data();
        // A null in the body clears the column. Leaving the key out would have kept the old value.
        QVERIFY(row["gender"].is_null());
        QCOMPARE(row["medical_notes"], "EpiPen in the office");
        QCOMPARE(row["child_allergies"][0]["allergen"], "Peanuts");
        // Exactly-one update of several rows: 406 and nothing changes.
        r = http->patch("/rest/v1/children?class_id=eq." + kButterflies, {{"medical_notes", "all"}}, one);
        QCOMPARE(r.status, 406);
        // The filter had matched three children. The count is judged before the change is kept, so
        // none of them has the new note.
        QCOMPARE(names("medical_notes=eq.all"), QStringList{});
        // Minimal update: 204.
        r = http->patch("/rest/v1/children?class_id=eq." + kLions, {{"dietary_notes", "halal"}});
        QCOMPARE(r.status, 204);
        QCOMPARE(names("dietary_notes=eq.halal&order=first_name"), (QStringList{"Naledi", "Pieter"}));
        // Delete with representation answers the removed rows.
        r = http->send("DELETE", "/rest/v1/child_allergies?select=allergen&child_id=eq.5c4f2a10-0000-4000-8000-0000000000d2", {},
                       {{"Prefer", "return=representation"}});
        QCOMPARE(r.status, 200);
        // The row no longer exists when the answer is sent, so its content must have been taken
        // before the removal.
        QCOMPARE(field(r.data(), "allergen"), QStringList{"Peanuts"});
        // One allergy of another child is left, so the filter limited the delete to the one child.
        QCOMPARE(http->get("/rest/v1/child_allergies?select=id").data().size(), 1u);
        // An id is never null, so the filter matches every row and empties the table of what the
        // caller may delete.
        r = http->send("DELETE", "/rest/v1/child_conditions?id=not.is.null");
        QCOMPARE(r.status, 204);
        QCOMPARE(http->get("/rest/v1/child_conditions?select=id").data(), json::array());
        // A row that others point at cannot go.
        r = http->send("DELETE", "/rest/v1/classes?id=eq." + kButterflies);
        QCOMPARE(r.status, 409);
        // The Butterflies still have children and settings that refer to the class, and the
        // foreign keys keep it in place.
        QCOMPARE(r.data()["code"], "23503");
    }

    // Registers small procedures on the server and calls them over HTTP. They receive a context
    // with the store and the caller, and the JSON arguments; what they return becomes the body,
    // and what they throw becomes the error.
    void remoteProcedures() {
        server->registerRpc("add_numbers", [](StandinContext &, const json &args) -> json {
            return args.value("a", 0) + args.value("b", 0);
        });
        // The user id is optional: it is empty for a call with only the publishable key, and then
        // the procedure answers anon.
        server->registerRpc("whoami", [](StandinContext &ctx, const json &) -> json {
            return ctx.userId ? json(ctx.userId->toStdString()) : json("anon");
        });
        // Writes first and fails afterwards, so that there is something to undo. Without the
        // argument fail it throws, which lets the first call send an empty object.
        server->registerRpc("make_class_then_fail", [](StandinContext &ctx, const json &args) -> json {
            ctx.store.insertRow("classes", {{"school_id", kSchool.toStdString()}, {"name", "Ghost"}});
            if (args.value("fail", true)) throw StandinError{400, "P0001", "Invalid or expired invite code"};
            return nullptr;
        });
        Reply r = http->post("/rest/v1/rpc/add_numbers", {{"a", 2}, {"b", 3}}, {{"Content-Profile", "public"}});
        QCOMPARE(r.status, 200);
        // A plain number is the whole body, with no array or object around it.
        QCOMPARE(r.body, "5");
        http->bearer.clear(); // the publishable key alone
        r = http->get("/rest/v1/rpc/whoami");
        QCOMPARE(r.body, "\"anon\"");
        http->bearer = QByteArray::fromStdString(server->sessionFor(StandinServer::kDemoTeacherId)["access_token"].get<std::string>());
        r = http->post("/rest/v1/rpc/whoami", json::object());
        QCOMPARE(r.data(), StandinServer::kDemoTeacherId);
        r = http->post("/rest/v1/rpc/make_class_then_fail", json::object());
        QCOMPARE(r.status, 400);
        // The three values of the thrown error become the status, code and message. details and
        // hint weren't given and are sent as null, not left out.
        QCOMPARE(r.data().dump(), json({{"code", "P0001"}, {"details", nullptr}, {"hint", nullptr},
                                        {"message", "Invalid or expired invite code"}}).dump());
        QCOMPARE(names("first_name=eq.Ghost"), QStringList{}); // nothing kept
        // The class was inserted before the throw, so its absence shows that the call ran in a
        // transaction that was rolled back.
        QCOMPARE(http->get("/rest/v1/classes?select=id&name=eq.Ghost").data(), json::array());
        r = http->post("/rest/v1/rpc/make_class_then_fail", {{"fail", false}});
        // The same procedure without the failure returns null, which is answered as 204 without
        // content. The class is kept this time.
        QCOMPARE(r.status, 204);
        QCOMPARE(http->get("/rest/v1/classes?select=id&name=eq.Ghost").data().size(), 1u);
        r = http->post("/rest/v1/rpc/no_such_function", {{"x", 1}});
        QCOMPARE(r.status, 404);
        QCOMPARE(r.data()["code"], "PGRST202");
    }

    // A GET runs in a read-only transaction, as on the hosted backend: a
    // procedure that writes is refused with 405 25006 and leaves nothing
    // behind; the same call as a POST writes.
    void writingProceduresRefuseGet_data() {
        // Each row names who calls, the procedure, its arguments in query form and a query over
        // the data it would change. That query has to give a different answer after a successful
        // write, or the last check of the test fails.
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("state"); // SQL whose answer the refused call must not change
        const QString owner = StandinServer::kDemoOwnerId;
        QTest::newRow("generate_staff_invite_code")
            << owner << "generate_staff_invite_code" << "p_school_id=" + kSchool + "&p_role=teacher"
            << "SELECT count(*) AS n FROM staff_invite_codes";
        // Redeeming marks a code as used and gives the user a role, so the state joins both: the
        // used flags, a slash and the number of roles. A change to either one shows.
        QTest::newRow("redeem_staff_invite_code")
            << QString(StandinServer::kDemoWaitingUserId) << "redeem_staff_invite_code" << "p_code=SUNB-2025"
            << "SELECT group_concat(is_used) || '/' || (SELECT count(*) FROM user_roles) AS n FROM staff_invite_codes";
        // A new code replaces the old one in the same row. A count would not move, so the code
        // itself is read.
        QTest::newRow("regenerate_family_code")
            << owner << "regenerate_family_code" << "p_family_id=5c4f2a10-0000-4000-8000-0000000000f1"
            << "SELECT invite_code AS n FROM families WHERE id = '5c4f2a10-0000-4000-8000-0000000000f1'";
        QTest::newRow("delete_parent_and_unlink")
            << owner << "delete_parent_and_unlink" << "p_parent_record_id=5c4f2a10-0000-4000-8000-0000000000e1"
            << "SELECT count(*) AS n FROM parent_records";
        QTest::newRow("a procedure that inserts a row")
            << owner << "make_class" << "name=Ghost" << "SELECT count(*) AS n FROM classes";
        // The name is changed in an existing row by plain SQL, so the refusal must not depend on
        // the store's insert function. Both procedures of these last two cases are registered in
        // the test itself.
        QTest::newRow("a procedure that runs an update")
            << owner << "rename_school" << "name=Renamed" << "SELECT name AS n FROM schools";
    }
    void writingProceduresRefuseGet() {
        QFETCH(QString, caller);
        QFETCH(QString, procedure);
        QFETCH(QString, query);
        QFETCH(QString, state);
        server->registerRpc("make_class", [](StandinContext &ctx, const json &args) -> json {
            return ctx.store.insertRow("classes", {{"school_id", kSchool.toStdString()}, {"name", args["name"]}});
        });
        server->registerRpc("rename_school", [](StandinContext &ctx, const json &args) -> json {
            ctx.store.exec("UPDATE schools SET name = ?", {QString::fromStdString(args["name"].get<std::string>())});
            return nullptr;
        });
        http->bearer = QByteArray::fromStdString(server->sessionFor(caller)["access_token"].get<std::string>());
        // Puts the watched value and the size of the audit log into one text, for example 3|12.
        // The log is included because a refused call must not leave an entry there either. If the
        // watched query has no row, null stands in for its value.
        auto snapshot = [&] {
            const auto rows = server->store().query(state);
            const auto audits = server->store().query("SELECT count(*) AS n FROM audit_log");
            return QString::fromStdString(rows.value(0).value("n", json()).dump() + "|" + audits[0]["n"].dump());
        };
        const QString before = snapshot();
        // HEAD is held to the same rule as GET. Its answer has no body, so only the status can be
        // checked for it.
        for (const QByteArray &method : {QByteArray("GET"), QByteArray("HEAD")}) {
            const Reply r = http->send(method, "/rest/v1/rpc/" + procedure + "?" + query);
            QCOMPARE(r.status, 405);
            if (method == "GET") {
                QCOMPARE(r.data()["code"], "25006");
                const QString message = QString::fromStdString(r.data()["message"].get<std::string>());
                // The message names the kind of statement that was stopped. Which of the three
                // comes first depends on the procedure, so the pattern accepts each of them.
                QVERIFY2(QRegularExpression("^cannot execute (INSERT|UPDATE|DELETE) in a read-only transaction$")
                             .match(message).hasMatch(),
                         qPrintable(message));
            }
            QCOMPARE(snapshot(), before);
        }
        // A read-only procedure still answers a GET.
        QCOMPARE(http->get("/rest/v1/rpc/generate_invite_code").status, caller == StandinServer::kDemoOwnerId ? 200 : 403);
        // The same call as a POST writes.
        json args = json::object();
        // Turns the query string into the JSON body, one string value per pair: name=Ghost becomes
        // {"name":"Ghost"}. The value is everything after the first equals sign, so a further one
        // would stay part of it.
        for (const QString &pair : query.split('&'))
            args[pair.section('=', 0, 0).toStdString()] = pair.section('=', 1).toStdString();
        const Reply posted = http->post("/rest/v1/rpc/" + procedure, args);
        // Procedures that return something answer 200 and those that return null 204, so the range
        // of success is checked. The body is printed on failure because it holds the reason.
        QVERIFY2(posted.status >= 200 && posted.status < 300, posted.body.constData());
        // This also backs up the comparisons above: the snapshot does notice the write, so its
        // staying the same after GET and HEAD means something.
        QVERIFY(snapshot() != before);
    }
};

QTEST_GUILESS_MAIN(TestStandinRest)
#include "tst_standin_rest.moc"
