// The URL grammar of the stand-in's REST interface, without a server:
// select lists, in-lists and logic trees with their quoting rules, order.
#include "rest/postgrest_query.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin::standin;
using namespace kestrin::standin::rest;

// Feeds literal query text to the parsers and compares the structures they return, so no database
// or network is involved. Each slot stands alone and shares no state. Accepted input is checked
// field by field down into nested children, and malformed input must raise StandinError, whose
// code or status is compared. Quoting depends on the place: quotes protect reserved characters
// inside lists and logic trees, but are plain text in a top-level filter value.
class TestStandinQueryGrammar : public QObject {
    Q_OBJECT
private slots:
    void selectLists() {
        const QList<SelectItem> items =
            parseSelect("id, name:first_name, school:schools!user_roles_school_id_fkey!inner(name,rooms(*)),...classes(n:name),"
                        "meta->a->>b,amount::text,\"odd col\"");
        // Commas inside parentheses belong to the embed, hence seven items and not more. A
        // mismatch leaves the slot here, which keeps the indexing below in range.
        QCOMPARE(items.size(), 7);
        QCOMPARE(items[0].name, "id");
        QCOMPARE(items[1].outputKey(), "name");
        QCOMPARE(items[1].name, "first_name");
        QCOMPARE(items[2].kind, SelectItem::Embed);
        QCOMPARE(items[2].hint, "user_roles_school_id_fkey");
        QVERIFY(items[2].inner);
        QCOMPARE(items[2].children.size(), 2);
        QCOMPARE(items[2].children[1].children.first().kind, SelectItem::Star);
        QVERIFY(items[3].spread);
        QCOMPARE(items[4].jsonPath, (QStringList{"a", "b"}));
        QVERIFY(items[4].jsonLastAsText);
        // With no alias, the last JSON path key names the output: meta->a->>b comes out as b.
        QCOMPARE(items[4].outputKey(), "b");
        QCOMPARE(items[5].cast, "text");
        QCOMPARE(items[6].name, "odd col");
        // In turn: an empty item after the comma, an unclosed embed, a hint with no child list,
        // and an embed with no relation name.
        for (const QString &bad : {QString("id,"), QString("rel(id"), QString("a!hint"), QString("(x)")}) {
            try {
                parseSelect(bad);
                // QFAIL returns and doesn't throw, so the catch below can't swallow it.
                QFAIL(qPrintable("accepted " + bad));
            } catch (const StandinError &e) {
                QCOMPARE(e.code, "PGRST100");
            }
        }
    }

    // Qt Test pairs this with inLists() by name and runs that slot once per row.
    void inLists_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("bare") << "(a,b)" << QStringList{"a", "b"};
        QTest::newRow("leading space skipped") << "( a,b )" << QStringList{"a", "b "};
        QTest::newRow("quoted reserved") << "(\"x),id.neq.(y\",\"O'Brien, \\\"Jo\\\" (a)\")"
                                         << QStringList{"x),id.neq.(y", "O'Brien, \"Jo\" (a)"};
        QTest::newRow("escaped backslash") << "(\"sick \\\\ away\",\"say \\\"hi\\\"\")" << QStringList{"sick \\ away", "say \"hi\""};
        // The space after the closing quote means the quotes don't delimit the item, so they stay
        // in the value along with the space.
        QTest::newRow("quote not followed by separator is text") << "(\"a\" ,b)" << QStringList{"\"a\" ", "b"};
        QTest::newRow("empty") << "()" << QStringList{};
    }
    void inLists() {
        QFETCH(QString, list);
        QFETCH(QStringList, expected);
        QCOMPARE(parseInList(list), expected);
    }

    void logicTrees() {
        Condition t = parseLogicTree(true, false, "(first_name.ilike.\"*a,b)*\",and(age.gt.2,not.c.is.null),id.in.(1,\"2)\"),d.not.eq.x)");
        QCOMPARE(t.kind, Condition::Or);
        QCOMPARE(t.children.size(), 4);
        QCOMPARE(t.children[0].op, "ilike");
        QCOMPARE(t.children[0].value, "*a,b)*");
        QCOMPARE(t.children[1].kind, Condition::And);
        // Negation is accepted before the column (not.c.is.null) and, further down, before the
        // operator (d.not.eq.x); both set the same flag.
        QVERIFY(t.children[1].children[1].negated);
        QCOMPARE(t.children[1].children[1].value, "null");
        QCOMPARE(t.children[2].list, (QStringList{"1", "2)"}));
        QVERIFY(t.children[3].negated);
        QCOMPARE(t.children[3].value, "x");
        // In turn: text after the closing parenthesis, a missing parenthesis, an unknown operator,
        // and a column without an operator.
        for (const QString &bad : {QString("(a.eq.x),id.neq.(y)"), QString("(a.eq.1"), QString("(a.zz.1)"), QString("(a)")}) {
            try {
                parseLogicTree(true, false, bad);
                QFAIL(qPrintable("accepted " + bad));
            } catch (const StandinError &e) {
                QCOMPARE(e.code, "PGRST100");
            }
        }
    }

    void topLevelValuesAreVerbatim() {
        const Condition c = parseFilter("name", "eq.\"Bo\" (x),id.neq.1");
        QCOMPARE(c.op, "eq");
        // The comma starts no second filter here: everything after "eq." is the value.
        QCOMPARE(c.value, "\"Bo\" (x),id.neq.1");
        const Condition n = parseFilter("name", "not.like.a*");
        QVERIFY(n.negated);
        QCOMPARE(n.value, "a*");
        const ParsedQuery q = parseQuery("a=eq.1%2B2&a=lt.x+y&kids.order=name.desc.nullslast&kids.limit=3&not.or=(b.eq.1)");
        // Both filters on a are kept, and not.or counts as the third; the kids. keys go to their
        // own level.
        QCOMPARE(q.levels[""].filters.size(), 3);
        // %2B decodes to a plus sign, while a bare + becomes a space, as the next check shows.
        QCOMPARE(q.levels[""].filters[0].value, "1+2");
        QCOMPARE(q.levels[""].filters[1].value, "x y");
        QVERIFY(q.levels[""].filters[2].negated);
        QCOMPARE(q.levels["kids"].order.first().field, "name");
        QVERIFY(q.levels["kids"].order.first().desc);
        QCOMPARE(q.levels["kids"].order.first().nullsFirst, std::optional<bool>(false));
        QCOMPARE(q.levels["kids"].limit, std::optional<qint64>(3));
    }

    void order() {
        const QList<OrderTerm> o = parseOrder("last_name.asc,first_name,schools(name).desc.nullsfirst");
        QCOMPARE(o.size(), 3);
        QVERIFY(!o[1].desc);
        // Unset is distinct from false, which nullslast gives.
        QVERIFY(!o[1].nullsFirst.has_value());
        QCOMPARE(o[2].relation, "schools");
        QCOMPARE(o[2].field, "name");
        QCOMPARE(o[2].nullsFirst, std::optional<bool>(true));
        try {
            parseOrder("name.sideways");
            QFAIL("accepted a bad direction");
        } catch (const StandinError &e) {
            QCOMPARE(e.status, 400);
        }
    }
};

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestStandinQueryGrammar)
#include "tst_standin_query_grammar.moc"
