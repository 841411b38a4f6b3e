// Request building of the REST query builder, without a server: the encoding
// rules that keep user text from changing a request.
#include "core/backend/postgrest_builder.h"
#include "core/backend/backend_errors.h"

#include <QTest>

using namespace kestrin;
using json = nlohmann::ordered_json;

namespace {
// Compares the URL, headers and body that buildRequest produces with exact expected text, then
// hands made-up responses to decodeResponse. Nothing is sent, so the builder gets nullptr as its
// first argument and the address is only text in the URL. Two encodings are checked apart:
// quoting, which keeps a value whole inside a list or a filter tree, and percent-encoding, which
// keeps it whole inside the query.
PostgrestBuilder table(const QString &name) {
    return PostgrestBuilder(nullptr, "http://127.0.0.1:54321/rest/v1", "public", name);
}
} // namespace

class TestPostgrestBuilder : public QObject {
    Q_OBJECT

private slots:
    void valuesArePercentEncoded_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("encodedQuery");
        // A bare plus in a query is commonly read as a space, which would break the offset +01:00.
        // The colons may stay as they are.
        QTest::newRow("plus of a time offset") << "2025-03-04T08:00:00+01:00" << QByteArray("at=eq.2025-03-04T08:00:00%2B01:00");
        // Left bare, the ampersand would end the filter after "a" and start a second parameter,
        // b=c.
        QTest::newRow("ampersand") << "a&b=c" << QByteArray("at=eq.a%26b%3Dc");
        QTest::newRow("hash and percent") << "#1 100%" << QByteArray("at=eq.%231%20100%25");
        QTest::newRow("non-ASCII") << QString::fromUtf8("Zoë") << QByteArray("at=eq.Zo%C3%AB");
    }
    void valuesArePercentEncoded() {
        QFETCH(QString, value);
        QFETCH(QByteArray, encodedQuery);
        const HttpRequest request = table("t").select("id").eq("at", value).buildRequest();
        const QByteArray url = request.url.toEncoded();
        QVERIFY2(url.endsWith("?select=id&" + encodedQuery), url.constData());
    }

    void listAndTreeValuesAreQuoted_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("comma quote parenthesis") << "O'Brien, \"Jo\" (a)" << "\"O'Brien, \\\"Jo\\\" (a)\"";
        // Without the quotes the parenthesis would close the list early, and the rest would read
        // as a further filter on id.
        QTest::newRow("closing a list") << "x),id.neq.(y" << "\"x),id.neq.(y\"";
        QTest::newRow("backslash") << "sick \\ away" << "\"sick \\\\ away\"";
        // An empty text becomes a pair of quotes, so that it still stands as an element of a list.
        QTest::newRow("empty") << "" << "\"\"";
    }
    void listAndTreeValuesAreQuoted() {
        QFETCH(QString, value);
        QFETCH(QString, quoted);
        QCOMPARE(PostgrestBuilder::quote(value), quoted);
        // A condition object quotes its value even for eq, while the builder's own eq in the test
        // above adds no quotes and only percent-encodes.
        QCOMPARE(FilterCondition::eq("name", value).toString(), "name.eq." + quoted);
        QCOMPARE(FilterCondition::in("name", {value, 3}).toString(), "name.in.(" + quoted + ",3)");
    }

    void numbersBooleansAndNullStayBare() {
        // The type decides, not the look of the value: the number 1 stays bare and the text "1" is
        // quoted.
        QCOMPARE(FilterCondition::in("n", {1, 2.5, true, nullptr, "1"}).toString(), QString("n.in.(1,2.5,true,null,\"1\")"));
        // A JSON array becomes a Postgres array literal in braces, with the text that contains a
        // space quoted.
        QCOMPARE(FilterValue(json::array({"a b", 2})).text(), QString("{\"a b\",2}"));
        QCOMPARE(FilterValue(json(1.0)).text(), QString("1.0"));
    }

    void containsPatternEscapesWildcards() {
        // The outer stars are the wildcards of "contains". Of the user's own characters, % and _
        // get a backslash, and * becomes _, which matches any one character.
        QCOMPARE(PostgrestBuilder::containsPattern("50%_off*"), QString("*50\\%\\_off_*"));
        QCOMPARE(PostgrestBuilder::containsPattern("a\\b"), QString("*a\\\\b*"));
    }

    void headersFollowTheMethod() {
        const HttpRequest read = table("t").select("*").single().buildRequest();
        QCOMPARE(headerValue(read.headers, "accept-profile"), QByteArray("public"));
        QVERIFY(!hasHeader(read.headers, "content-profile"));
        QCOMPARE(headerValue(read.headers, "accept"), QByteArray("application/vnd.pgrst.object+json"));

        const HttpRequest write = table("t").upsert(json::array({{{"a", 1}}, {{"b", 2}}}), "a, b").select("a").buildRequest();
        QCOMPARE(write.method, QByteArray("POST"));
        QCOMPARE(headerValue(write.headers, "content-profile"), QByteArray("public"));
        QCOMPARE(headerValue(write.headers, "content-type"), QByteArray("application/json"));
        QCOMPARE(headerValue(write.headers, "prefer"), QByteArray("resolution=merge-duplicates,return=representation"));
        // The columns are the union of the keys of both rows, a from the first and b from the
        // second. The space in the conflict list "a, b" is dropped.
        QCOMPARE(write.url.query(QUrl::FullyEncoded), QString("select=a&on_conflict=a,b&columns=%22a%22,%22b%22"));
        QCOMPARE(write.body, QByteArray("[{\"a\":1},{\"b\":2}]"));

        // A header the caller set is kept.
        const HttpRequest custom = table("t").select("*").header("Accept-Profile", "other").buildRequest();
        QCOMPARE(headerValue(custom.headers, "accept-profile"), QByteArray("other"));
    }

    void decodeHandlesEveryShape() {
        HttpResponse rows{200, {}, "[{\"id\":1},{\"id\":2}]"};
        QCOMPARE(PostgrestBuilder::decodeResponse(rows, PostgrestBuilder::ResultShape::Rows).size(), size_t(2));
        // MaybeSingle takes at most one row: the two rows here throw, while the empty list below
        // gives null.
        QVERIFY_THROWS_EXCEPTION(PostgrestException,
                                 PostgrestBuilder::decodeResponse(rows, PostgrestBuilder::ResultShape::MaybeSingle));
        HttpResponse none{200, {}, "[]"};
        QVERIFY(PostgrestBuilder::decodeResponse(none, PostgrestBuilder::ResultShape::MaybeSingle).is_null());
        HttpResponse written{201, {}, ""};
        // An empty body after a write decodes to null instead of failing as bad JSON.
        QVERIFY(PostgrestBuilder::decodeResponse(written, PostgrestBuilder::ResultShape::Rows).is_null());
        HttpResponse html{502, {}, "<html>bad gateway</html>"};
        try {
            PostgrestBuilder::decodeResponse(html, PostgrestBuilder::ResultShape::Rows);
            QFAIL("no exception");
        } catch (const NetworkException &e) {
            QCOMPARE(e.status(), 502);
            // The page is not JSON and carries no code, so the status stands in as text: 502 gives
            // "502".
            QCOMPARE(e.code(), QString("502"));
            QVERIFY(e.isTransient());
        }
    }
};

QTEST_GUILESS_MAIN(TestPostgrestBuilder)
#include "tst_postgrest_builder.moc"

