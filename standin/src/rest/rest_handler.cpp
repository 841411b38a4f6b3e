/*
 * Answers REST requests by turning parsed queries into SQLite statements and their rows into
 * nested JSON. RestHandler::handle sets the caller and the time limit, then passes on to read,
 * insert, update, remove or rpc. Shaper serves them: fetch builds and runs the statement of one
 * level, and shape turns its rows into output objects, calling fetch and itself again for embeds.
 * SQL text and its parameters are built side by side and matched by position, so their order
 * matters throughout. Writes build their answer before they commit, so an error in the answer
 * undoes the write too.
 */
#include "rest/rest_handler.h"

#include "http/json_limits.h"
#include "rights/row_rights.h"

#include <QSet>

#include <sqlite3.h>

#include <algorithm>

using json = nlohmann::ordered_json;

namespace kestrin::standin::rest {

using rights::Command;

// Names cannot be bound as parameters, so they enter the SQL text through here. A quote inside is
// doubled: a"b becomes "a""b".
QString quoteIdent(const QString &name) {
    QString n = name;
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

namespace {

constexpr auto kObjectMediaType = "application/vnd.pgrst.object+json";

// details and hint are JSON, not text, because an ambiguous embed answers an array of candidates.
// Left out, they are null.
StandinError err(int status, const QString &code, const QString &message, json details = nullptr, json hint = nullptr) {
    StandinError e{status, code, message};
    e.details = std::move(details);
    e.hint = std::move(hint);
    return e;
}

// For columns named in filters, order, select lists and conflict targets. An unknown column in a
// write's body is answered with PGRST204 instead.
StandinError unknownColumn(const Table &t, const QString &col) {
    return err(400, "42703", QString("column %1.%2 does not exist").arg(t.name, col));
}

QString cardinalityName(Relationship::Cardinality c) {
    switch (c) {
    case Relationship::ManyToOne: return "many-to-one";
    case Relationship::OneToMany: return "one-to-many";
    case Relationship::OneToOne: return "one-to-one";
    case Relationship::ManyToMany: return "many-to-many";
    }
    return {};
}

// The defaults stand for a request without the header: no rows returned from a write, no count, no
// upsert.
struct Prefer {
    QString returnMode = "minimal";
    QString count;
    QString resolution;
    bool missingDefault = false;
};

// Splits at commas, then at the first '='. Unknown preferences are ignored and a repeated one
// takes its last value. For "return=representation, count=exact" the trimming removes the space
// before count.
Prefer parsePrefer(const RecordedRequest &req) {
    Prefer p;
    for (const QByteArray &raw : req.header("prefer").split(',')) {
        const QString part = QString::fromUtf8(raw).trimmed();
        const QString key = part.section('=', 0, 0).trimmed();
        const QString value = part.section('=', 1).trimmed();
        if (key == "return") p.returnMode = value;
        else if (key == "count") p.count = value;
        else if (key == "resolution") p.resolution = value;
        else if (key == "missing") p.missingDefault = value == "default";
    }
    return p;
}

// A containment test, so the media type is found among several and with parameters after it.
bool wantsObject(const RecordedRequest &req) {
    return req.header("accept").contains(kObjectMediaType);
}

// A write past the request's row cap: refused before anything is written, as
// the statement timeout would cut it off on the hosted database.
StandinError tooManyWrites(qint64 cap) {
    // Borrows the timeout's status, code and message; only the details tell that the cause was the
    // number of rows.
    StandinError e = Store::statementTimeout();
    e.details = QString("The request writes more than %1 rows").arg(cap).toStdString();
    return e;
}

// Serves both zero rows and more than one; the details give the number.
StandinError singularError(qsizetype n) {
    return err(406, "PGRST116", "Cannot coerce the result to a single JSON object",
               QString("The result contains %1 rows").arg(n).toStdString());
}

// A blank body gives null, which insert and update refuse and rpc takes as a call without
// arguments. The depth is measured on the raw bytes, before a tree is built from them.
json parseBody(const QByteArray &body) {
    if (body.trimmed().isEmpty()) return nullptr;
    if (jsonTooDeep(body))
        throw err(400, "PGRST102", "Empty or invalid json",
                  QString("The JSON body nests deeper than %1 levels").arg(kMaxJsonDepth).toStdString());
    // The last argument turns the parser's exceptions off; bad input comes back as a discarded
    // value and gets the REST error below.
    json parsed = json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (parsed.is_discarded())
        throw err(400, "PGRST102", "Empty or invalid json");
    return parsed;
}

// The level path of an embed: aliases (or names) joined by '.'.
QString childPath(const QString &path, const SelectItem &item) {
    // Must form the same keys as parseQuery takes from the parameter names, since fetch and shape
    // look up a level by this path. An alias replaces the name: with p:posts(…) the parameters are
    // p.order and p.limit, not posts.order.
    const QString key = item.alias.isEmpty() ? item.name : item.alias;
    return path.isEmpty() ? key : path + '.' + key;
}

// Walks the path one step at a time. A step that finds nothing, or meets a value that is neither
// object nor array, ends the walk with null.
json applyJsonPath(json v, const SelectItem &item) {
    for (const QString &k : item.jsonPath) {
        // A JSON value may be held as text, so a string is parsed before the step. Text that is no
        // JSON stays a string, and the step then yields null.
        if (v.is_string()) {
            json parsed = parseJsonLimited(QByteArray::fromStdString(v.get<std::string>()));
            if (!parsed.is_discarded()) v = parsed;
        }
        bool isIndex = false;
        // A number counts as an index only on an array; on an object it is a key. A negative index
        // counts from the end: -1 in an array of three is element 2.
        const int idx = k.toInt(&isIndex);
        if (v.is_object() && v.contains(k.toStdString())) v = v[k.toStdString()];
        else if (v.is_array() && isIndex && idx >= 0 && idx < int(v.size())) v = v[idx];
        else if (v.is_array() && isIndex && idx < 0 && -idx <= int(v.size())) v = v[v.size() + idx];
        else return nullptr;
    }
    // The text form of ->>: a string is left without JSON quotes, null stays null, and anything
    // else is written out, so 5 becomes "5".
    if (item.jsonLastAsText && !v.is_null() && !v.is_string()) v = v.dump();
    return v;
}

// Works on the finished JSON value, not in SQL. Null passes through unchanged, and so does a value
// whose cast is not handled here.
json applyCast(const json &v, const QString &cast) {
    if (cast.isEmpty() || v.is_null()) return v;
    const QString c = cast.toLower();
    if (c == "text" || c.startsWith("varchar")) {
        // dump() would put quotes around a string, so strings are returned before it.
        if (v.is_string()) return v;
        if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
        return v.dump();
    }
    if (c.startsWith("int") || c == "bigint" || c == "smallint") {
        if (v.is_number()) return qint64(v.get<double>());
        if (v.is_string()) return QString::fromStdString(v.get<std::string>()).toLongLong();
    }
    if (c == "numeric" || c.startsWith("float") || c == "double precision" || c == "real") {
        if (v.is_number()) return v.get<double>();
        if (v.is_string()) return QString::fromStdString(v.get<std::string>()).toDouble();
    }
    return v;
}

} // namespace

// ---------------------------------------------------------------- relationships

Relationship resolveRelationship(Store &store, const Table &parent, const QString &name, const QString &hint) {
    // Gathers the candidates and then demands exactly one. When the name is a table, keys from the
    // parent to it and from it to the parent are tried first, and junction tables only if there
    // are none. When it is not a table, it is looked up as a key of the parent. No candidate gives
    // 400, several give 300 with the hints to choose from.
    QList<Relationship> found;
    const Table *target = store.table(name);
    // Without a hint everything matches. For a direct key the hint may be the key's name or a
    // column on either side; through a junction it is the junction's name or the name of its key
    // to the parent.
    auto hintMatches = [&](const ForeignKey &fk, const Table *junction = nullptr) {
        if (hint.isEmpty()) return true;
        if (junction) return junction->name == hint || fk.name == hint;
        return fk.name == hint || fk.columns.contains(hint) || fk.refColumns.contains(hint);
    };
    if (target) {
        for (const ForeignKey &fk : parent.foreignKeys)
            if (fk.refTable == target->name && hintMatches(fk)) {
                Relationship r;
                r.cardinality = Relationship::ManyToOne;
                r.target = target;
                r.fk = fk;
                r.fkOnParent = true;
                found << r;
            }
        for (const ForeignKey &fk : target->foreignKeys)
            if (fk.refTable == parent.name && hintMatches(fk)) {
                // In a table that refers to itself, the key already found in the first loop turns
                // up again here. Skipping it keeps a single such key from being ambiguous with
                // itself; the embed then follows the key, many-to-one.
                if (target == &parent && found.size() && found.last().fk.name == fk.name) continue;
                Relationship r;
                // If the key's columns are unique in the target, at most one row can point to a
                // given parent, so the embed is one-to-one.
                r.cardinality = target->isUnique(fk.columns) ? Relationship::OneToOne : Relationship::OneToMany;
                r.target = target;
                r.fk = fk;
                r.fkOnParent = false;
                found << r;
            }
        if (found.isEmpty()) {
            // Many-to-many through a junction whose primary key holds both keys.
            for (const QString &jn : store.tableNames()) {
                const Table *j = store.table(jn);
                if (!j || j == &parent || j == target) continue;
                const QStringList pk = j->primaryKey();
                for (const ForeignKey &toParent : j->foreignKeys) {
                    if (toParent.refTable != parent.name) continue;
                    for (const ForeignKey &toTarget : j->foreignKeys) {
                        // The two directions need different keys. A junction with keys a and b to
                        // the same table gives two candidates, one per direction, and the name of
                        // the key to the parent picks one of them.
                        if (toTarget.refTable != target->name || toTarget.name == toParent.name) continue;
                        bool inPk = true;
                        // Every column of both keys must be in the junction's primary key. A table
                        // that merely happens to refer to both sides is not taken as a link
                        // between them.
                        for (const QString &c : toParent.columns + toTarget.columns) inPk = inPk && pk.contains(c);
                        if (!inPk || !hintMatches(toParent, j)) continue;
                        Relationship r;
                        r.cardinality = Relationship::ManyToMany;
                        r.target = target;
                        r.fk = toParent;
                        r.junction = j;
                        r.junctionToTarget = toTarget;
                        found << r;
                    }
                }
            }
        }
    } else {
        // The name may be a key column of the parent or a key's name.
        for (const ForeignKey &fk : parent.foreignKeys)
            if ((fk.name == name || (fk.columns.size() == 1 && fk.columns.first() == name)) && hintMatches(fk)) {
                // The key sits on the parent, so this form is many-to-one: author_id(name) follows
                // the column author_id.
                Relationship r;
                r.cardinality = Relationship::ManyToOne;
                r.target = store.table(fk.refTable);
                r.fk = fk;
                r.fkOnParent = true;
                // A key whose table the store does not know is no candidate.
                if (r.target) found << r;
            }
    }
    if (found.isEmpty()) {
        throw err(400, "PGRST200",
                  QString("Could not find a relationship between '%1' and '%2' in the schema cache").arg(parent.name, name),
                  QString("Searched for a foreign key relationship between '%1' and '%2'%3 in the schema 'public', but "
                          "no matches were found.")
                      .arg(parent.name, name, hint.isEmpty() ? QString() : " using the hint '" + hint + "'")
                      .toStdString());
    }
    if (found.size() > 1) {
        json details = json::array();
        QStringList options;
        for (const Relationship &r : found) {
            // What is offered as a hint is the junction's or the key's name, both of which
            // hintMatches accepts, so the caller can copy it: 'users!some_key'.
            const QString via = r.junction ? r.junction->name : r.fk.name;
            details.push_back({{"cardinality", cardinalityName(r.cardinality).toStdString()},
                               {"embedding", QString("%1 with %2").arg(parent.name, r.target->name).toStdString()},
                               {"relationship", QString("%1 using %2(%3) and %4(%5)")
                                                    .arg(via, r.fk.table, r.fk.columns.join(", "), r.fk.refTable,
                                                         r.fk.refColumns.join(", "))
                                                    .toStdString()}});
            options << QString("'%1!%2'").arg(name, via);
        }
        throw err(300, "PGRST201",
                  QString("Could not embed because more than one relationship was found for '%1' and '%2'").arg(parent.name, name),
                  details,
                  QString("Try changing '%1' to one of the following: %2. Find the desired relationship in the 'details' key.")
                      .arg(name, options.join(", "))
                      .toStdString());
    }
    return found.first();
}

// ---------------------------------------------------------------- SQL building

json Shaper::filterValue(const Column *col, const QString &text) {
    // A JSON path has no column, since columnExpr clears it, so the text is compared as given.
    if (!col) return text.toStdString();
    switch (col->kind) {
    case ColumnKind::Text:
    case ColumnKind::Json: return text.toStdString();
    default:
        if (col->numericPrecision > 0) {
            // A value compared with a numeric(p, s) column is a plain number,
            // never held to the column's size.
            Column plain = *col;
            plain.numericPrecision = 0;
            return m_store.toStorage(plain, json(text.toStdString()));
        }
        // Other kinds go through the same conversion as written values, so both sides of the
        // comparison have the stored form.
        return m_store.toStorage(*col, json(text.toStdString()));
    }
}

// Gives the SQL for a column or a JSON path below one. With alias t, data->a->>0 becomes
// json_extract(t."data", ?) with the parameter $."a"[0]. Whoever places the expression in a
// statement must bind this parameter once for each place.
QString Shaper::columnExpr(const Table &table, const QString &field, QList<json> &params, const QString &alias,
                           const Column **colOut) {
    QString base = field;
    QStringList path;
    const int arrow = field.indexOf("->");
    // A field that begins with an arrow has no base name; it is not split and fails as an unknown
    // column.
    if (arrow > 0) {
        base = field.left(arrow);
        QString rest = field.mid(arrow);
        for (QString part : rest.split("->", Qt::SkipEmptyParts)) {
            // Splitting ->a->>b at "->" leaves a and >b; the second arrow head is removed here.
            if (part.startsWith('>')) part = part.mid(1);
            path << part;
        }
    }
    const Column *col = table.column(base);
    if (!col) throw unknownColumn(table, base);
    QString expr = alias + '.' + quoteIdent(col->name);
    if (!path.isEmpty()) {
        QString jp = "$";
        for (const QString &p : path) {
            bool isIndex = false;
            const int i = p.toInt(&isIndex);
            if (isIndex) jp += QString("[%1]").arg(i);
            else jp += ".\"" + QString(p).replace('"', "\\\"") + '"';
        }
        params << jp.toStdString();
        expr = QString("json_extract(%1, ?)").arg(expr);
        col = nullptr; // compared as plain values
    }
    if (colOut) *colOut = col;
    return expr;
}

// Turns one condition into SQL and appends its values to params. Empty text means that the
// condition went to embedConds, to be judged after the embeds have been read; the caller must
// leave it out.
QString Shaper::conditionSql(const Table &table, const Condition &c, QList<json> &params, const QString &alias,
                             QList<Condition> *embedConds, bool topLevel) {
    if (c.kind != Condition::Leaf) {
        QStringList parts;
        // Inside a tree no embed conditions are collected, so a name there that is not a column
        // raises the unknown-column error.
        for (const Condition &child : c.children) parts << conditionSql(table, child, params, alias, nullptr, false);
        // The brackets keep an OR together when whereSql joins it to its neighbours:
        // or=(a.eq.1,b.eq.2) gives (t."a" = ? OR t."b" = ?).
        QString sql = '(' + parts.join(c.kind == Condition::Or ? " OR " : " AND ") + ')';
        return c.negated ? "NOT " + sql : sql;
    }
    // A filter on an embed's presence (rel=is.null / rel=not.is.null).
    if (!table.column(c.field.section("->", 0, 0)) && topLevel && embedConds && c.op == "is" && c.value == "null") {
        embedConds->append(c);
        return {};
    }
    const Column *col = nullptr;
    // The parameters of the expression are kept apart because operators place it differently and
    // any/all repeats it; each branch adds them where its text needs them.
    QList<json> exprParams;
    const QString expr = columnExpr(table, c.field, exprParams, alias, &col);
    QString sql;
    auto pushValue = [&](const QString &text) {
        // The expression stands left of its value in these comparisons, so its parameter goes
        // first.
        params << exprParams;
        params << filterValue(col, text);
    };
    const QString &op = c.op;
    static const QHash<QString, QString> comparisons = {{"eq", "="}, {"neq", "<>"}, {"gt", ">"},
                                                        {"gte", ">="}, {"lt", "<"}, {"lte", "<="}};
    auto likeSql = [&](const QString &pattern, bool insensitive) {
        QString p = pattern;
        // In the URL the wildcard is '*', in SQL it is '%': ab* becomes ab%.
        p.replace('*', '%');
        params << exprParams;
        params << json(p.toStdString());
        return insensitive ? QString("lower(%1) LIKE lower(?) ESCAPE '\\'").arg(expr)
                           : QString("%1 LIKE ? ESCAPE '\\'").arg(expr);
    };
    if (!c.modifier.isEmpty()) {
        QStringList parts;
        // Each value gets a comparison of its own: eq(any).{1,2} becomes (x = ? OR x = ?), and
        // with all they are joined by AND.
        for (const QString &v : c.list) {
            if (comparisons.contains(op)) {
                pushValue(v);
                parts << QString("%1 %2 ?").arg(expr, comparisons[op]);
            } else if (op == "like" || op == "ilike") {
                parts << likeSql(v, op == "ilike");
            } else {
                throw err(400, "PGRST100", QString("failed to parse filter (%1(%2))").arg(op, c.modifier));
            }
        }
        // With no values to compare, all holds for every row and any for none.
        sql = parts.isEmpty() ? QString(c.modifier == "all" ? "1" : "0")
                              : '(' + parts.join(c.modifier == "any" ? " OR " : " AND ") + ')';
    } else if (comparisons.contains(op)) {
        pushValue(c.value);
        sql = QString("%1 %2 ?").arg(expr, comparisons[op]);
    } else if (op == "like" || op == "ilike") {
        sql = likeSql(c.value, op == "ilike");
    } else if (op == "match" || op == "imatch") {
        params << exprParams;
        params << json(c.value.toStdString());
        sql = QString("%1(?, %2)").arg(op == "match" ? "regexp" : "iregexp", expr);
    } else if (op == "in") {
        QStringList marks;
        params << exprParams;
        for (const QString &v : c.list) {
            params << filterValue(col, v);
            marks << "?";
        }
        // An empty list matches nothing; negated below, it matches every row.
        sql = marks.isEmpty() ? QString("0") : QString("%1 IN (%2)").arg(expr, marks.join(", "));
    } else if (op == "is") {
        params << exprParams;
        // unknown is the null of a boolean, so both words test for NULL.
        if (c.value == "null" || c.value == "unknown") sql = expr + " IS NULL";
        else sql = expr + (c.value == "true" ? " IS TRUE" : " IS FALSE");
    } else if (op == "isdistinct") {
        pushValue(c.value);
        // SQLite's IS NOT treats NULL as a value: a row with NULL is distinct from 5, where <>
        // would give NULL and leave the row out.
        sql = QString("%1 IS NOT ?").arg(expr);
    } else if (op == "cs" || op == "cd" || op == "ov") {
        // The array operators need the column itself, stored as JSON. A JSON path has no column
        // here and is refused as well.
        if (!col || col->kind != ColumnKind::Json)
            throw err(400, "42883", QString("operator does not exist: %1 @> unknown").arg(col ? col->declaredType : "json"));
        json elements = json::array();
        if (c.value.startsWith('{') && col->declaredType.endsWith("[]")) {
            // Without "[]" the declared type names the element type. Numbers must be sent as
            // numbers, because the values of json_each are compared without conversion and 1 would
            // not equal '1'.
            const bool numeric = kindForDeclaredType(col->declaredType.chopped(2)) == ColumnKind::Integer ||
                                 kindForDeclaredType(col->declaredType.chopped(2)) == ColumnKind::Real;
            QString body = c.value.mid(1, c.value.size() - 2);
            // The in-list reader already knows quotes and commas, so the body of {a,"b,c"} is
            // given to it in round brackets and splits into a and b,c.
            QStringList items = body.isEmpty() ? QStringList() : parseInList('(' + body + ')');
            for (const QString &e : items) {
                if (numeric) elements.push_back(e.toDouble());
                else elements.push_back(e.toStdString());
            }
        } else {
            elements = parseJsonLimited(c.value.toUtf8());
            if (elements.is_discarded() || !elements.is_array())
                throw err(400, "22P02", QString("invalid input syntax for type %1: \"%2\"").arg(col->declaredType, c.value));
        }
        if (op == "cs") {
            // Here the given list is scanned first and the column stands inside, so its parameter
            // comes before those of the expression; cd and ov have it the other way round.
            params << json(elements.dump());
            params << exprParams;
        } else {
            params << exprParams;
            params << json(elements.dump());
        }
        // cs asks that no given element is missing from the column, cd that no element of the
        // column is missing from the given ones, ov that one is common to both. With [a,b,c]
        // stored, cs.{a,b} and ov.{c,d} hold, while cd.{a,b} fails because of c.
        if (op == "cs")
            sql = QString("NOT EXISTS (SELECT 1 FROM json_each(?) v WHERE v.value NOT IN (SELECT value FROM json_each(%1)))").arg(expr);
        else if (op == "cd")
            sql = QString("NOT EXISTS (SELECT 1 FROM json_each(%1) v WHERE v.value NOT IN (SELECT value FROM json_each(?)))").arg(expr);
        else
            sql = QString("EXISTS (SELECT 1 FROM json_each(%1) v WHERE v.value IN (SELECT value FROM json_each(?)))").arg(expr);
    } else {
        // Operators that the parser knows but this builder does not, such as full-text search, end
        // here.
        throw err(400, "PGRST100", QString("operator \"%1\" is not available on this server").arg(op));
    }
    // NOT of NULL is still NULL, so not.eq.5 leaves out the rows where the column is null, just as
    // eq.5 does.
    return c.negated ? "NOT (" + sql + ")" : sql;
}

QString Shaper::whereSql(const Table &table, const QList<Condition> &conds, QList<json> &params, const QString &alias,
                         QList<Condition> *embedConds) {
    // Joins the conditions by AND and skips those handed to embedConds. An empty result means that
    // there is nothing to test; callers then write no WHERE at all.
    QStringList parts;
    for (const Condition &c : conds) {
        const QString s = conditionSql(table, c, params, alias, embedConds, true);
        if (!s.isEmpty()) parts << s;
    }
    return parts.join(" AND ");
}

QString Shaper::orderSql(const Table &table, const QList<OrderTerm> &order, QList<json> &params, const QString &alias) {
    QStringList parts;
    for (const OrderTerm &t : order) {
        QString expr;
        if (!t.relation.isEmpty()) {
            // A related order sorts each row by a subquery on the row it refers to, so the key
            // must be on this table and lead to one row. Otherwise there would be no single value
            // to sort by.
            const Relationship r = resolveRelationship(m_store, table, t.relation, {});
            if (!r.toOne() || !r.fkOnParent)
                throw err(400, "PGRST118",
                          QString("A related order on '%1' is not possible").arg(t.relation),
                          QString("'%1' and '%2' do not form a many-to-one or one-to-one relationship")
                              .arg(table.name, t.relation)
                              .toStdString());
            QList<json> inner;
            const QString col = columnExpr(*r.target, t.field, inner, "r", nullptr);
            // Added at once, because the terms before and after this one have their parameters in
            // the same list.
            params << inner;
            QStringList join;
            for (int i = 0; i < r.fk.columns.size(); ++i)
                join << QString("r.%1 = %2.%3").arg(quoteIdent(r.fk.refColumns.value(i)), alias, quoteIdent(r.fk.columns[i]));
            // The target's read policy speaks of its row as `t` (as everywhere a policy is evaluated).
            const QString visible = rights::usingFor(m_store, *r.target, Command::Select);
            // A related row the caller may not read is not found, and its term sorts as NULL; the
            // order then tells nothing about its value.
            if (!visible.isEmpty())
                join << QString("r.rowid IN (SELECT t.rowid FROM %1 AS t WHERE %2)").arg(quoteIdent(r.target->name), visible);
            expr = QString("(SELECT %1 FROM %2 AS r WHERE %3)").arg(col, quoteIdent(r.target->name), join.join(" AND "));
        } else {
            expr = columnExpr(table, t.field, params, alias, nullptr);
        }
        // Without an explicit choice nulls come last when ascending and first when descending, as
        // in PostgreSQL. SQLite does the opposite, so the place is spelled out in each term.
        const bool nullsFirst = t.nullsFirst.value_or(t.desc);
        parts << QString("%1 %2 NULLS %3").arg(expr, t.desc ? "DESC" : "ASC", nullsFirst ? "FIRST" : "LAST");
    }
    return parts.join(", ");
}

// Reads the rows of one level: those the read policy shows, linked to the parent by extraWhere and
// matching the level's own filters. The mode decides whether rows or their number come back and
// whether limit and offset apply. It throws when the time or the row budget is used up.
QList<json> Shaper::fetch(const Table &table, const QString &path, const QString &extraWhere,
                          const QList<json> &extraParams, bool withOrder, FetchMode mode) {
    // Asked before each statement, so a request with many embeds also stops between two short
    // ones.
    if (m_store.deadlinePassed()) throw Store::statementTimeout();
    // A level without parameters gives an empty default: no filters, no order, no limit.
    const LevelParams level = m_q.levels.value(path);
    QList<json> params = extraParams;
    // Conditions on an embed's presence cannot be decided in this statement. They are collected so
    // that they do not fail as unknown columns, and shape judges them later.
    QList<Condition> ignored;
    QString where = whereSql(table, level.filters, params, "t", &ignored);
    // extraWhere comes before the filters because params began with extraParams; swapped, the
    // parent's key would be bound to a filter.
    if (!extraWhere.isEmpty()) where = where.isEmpty() ? extraWhere : extraWhere + " AND " + where;
    // Only the rows the caller may see, at every level.
    const QString visible = rights::usingFor(m_store, table, Command::Select);
    if (!visible.isEmpty()) where = where.isEmpty() ? visible : visible + " AND " + where;
    QString sql = mode == FetchMode::Count
                      ? QString("SELECT count(*) AS count FROM %1 AS t").arg(quoteIdent(table.name))
                      : QString("SELECT t.rowid AS __rowid, t.* FROM %1 AS t").arg(quoteIdent(table.name));
    if (!where.isEmpty()) sql += " WHERE " + where;
    if (withOrder && mode != FetchMode::Count) {
        const QString order = orderSql(table, level.order, params, "t");
        // The rowid breaks ties, so rows with equal order values keep one order and successive
        // pages neither repeat nor skip them while the data stays the same.
        sql += " ORDER BY " + (order.isEmpty() ? QString("t.rowid") : order + ", t.rowid");
    }
    if (mode == FetchMode::Paged && (level.limit || level.offset)) {
        // SQLite takes OFFSET only after a LIMIT; -1 stands for no limit when just an offset was
        // given.
        sql += " LIMIT ? OFFSET ?";
        params << json(level.limit.value_or(-1)) << json(level.offset.value_or(0));
    }
    QList<json> rows;
    try {
        rows = m_store.select(sql, params, &table);
    } catch (const SqlError &e) {
        // The interrupt is how a running statement is stopped, so it is reported as a timeout.
        // Other database errors become a 400 with SQLite's own text.
        if (e.code == SQLITE_INTERRUPT) throw Store::statementTimeout();
        throw err(400, "XX000", QString::fromUtf8(e.what()));
    }
    // Adds up over all calls on this Shaper, so the budget covers the whole tree: with 1000
    // allowed, 200 parents of 5 children each would make 1200 and are stopped on the way. A count
    // adds 1, however many rows it counted. A maximum of 0 means no budget.
    m_rows += mode == FetchMode::Count ? 1 : rows.size();
    if (m_maxRows > 0 && m_rows > m_maxRows) {
        StandinError e = Store::statementTimeout();
        e.details = QString("The request produces more than %1 rows across its embedded resources").arg(m_maxRows).toStdString();
        throw e;
    }
    return rows;
}

// How an embed's rows are read. `rel(count)` (an item list of the one word
// count, on a table without such a column) answers their number. A to-many
// embed whose items embed nothing further is limited in SQL, since shaping
// drops none of its rows; otherwise limit and offset follow the shaping.
Shaper::FetchMode Shaper::fetchModeOf(const SelectItem &item, const Relationship &r, const Table &target) {
    // Limit and offset stay without effect on a to-one embed: All keeps them out of the SQL, and
    // shape cuts only to-many lists.
    if (r.toOne()) return FetchMode::All;
    if (item.children.size() == 1 && item.children.first().kind == SelectItem::Field &&
        item.children.first().name == "count" && item.children.first().jsonPath.isEmpty() &&
        !target.column("count"))
        return FetchMode::Count;
    // A nested embed may be inner and drop rows. With limit=2 in SQL and one of the two rows
    // dropped afterwards, one would be left although more exist.
    for (const SelectItem &c : item.children)
        if (c.kind == SelectItem::Embed) return FetchMode::All;
    return FetchMode::Paged;
}

// Builds the output objects of one level. The names in the select list and the presence filters
// are checked before the rows are looked at, so a wrong name fails on an empty table too. Keys
// appear in the order of the select list, and a row can vanish through an inner embed or a
// presence filter.
QList<json> Shaper::shape(const Table &table, const QList<json> &rows, const QList<SelectItem> &itemsIn,
                          const QString &path) {
    QList<SelectItem> items = itemsIn;
    if (items.isEmpty()) {
        SelectItem star;
        star.kind = SelectItem::Star;
        items << star;
    }

    // Resolve embeds once per level.
    QHash<int, Relationship> rels;
    for (int i = 0; i < items.size(); ++i)
        if (items[i].kind == SelectItem::Embed) {
            // Kept by position in the list and not by name, since one relation may be embedded
            // twice under different aliases.
            rels.insert(i, resolveRelationship(m_store, table, items[i].name, items[i].hint));
            // A spread puts the child's keys into the parent object, which works for one child and
            // not for a list.
            if (items[i].spread && !rels[i].toOne())
                throw err(400, "PGRST119", QString("A spread operation on '%1' is not possible").arg(items[i].name),
                          QString("'%1' and '%2' do not form a many-to-one or one-to-one relationship")
                              .arg(table.name, items[i].name)
                              .toStdString());
        }
    for (int i = 0; i < items.size(); ++i)
        if (items[i].kind == SelectItem::Field) {
            if (!table.column(items[i].name)) throw unknownColumn(table, items[i].name);
        }

    // Embed-presence filters of this level, each on an embed of its select
    // list, whatever rows the level holds.
    QList<Condition> presence;
    {
        // Runs the builder for its side effect only: it fills presence, while the SQL text and the
        // parameters are thrown away.
        QList<json> scratch;
        whereSql(table, m_q.levels.value(path).filters, scratch, "t", &presence);
    }
    for (const Condition &c : presence)
        if (std::none_of(items.cbegin(), items.cend(), [&c](const SelectItem &item) {
                return item.kind == SelectItem::Embed && item.outputKey() == c.field;
            }))
            throw err(400, "PGRST108", QString("'%1' is not an embedded resource in this request").arg(c.field));

    QList<json> out;
    for (const json &row : rows) {
        json o = json::object();
        bool keep = true;
        QHash<QString, bool> embedPresent;
        for (int i = 0; i < items.size() && keep; ++i) {
            const SelectItem &item = items[i];
            if (item.kind == SelectItem::Star) {
                // Copies the table's declared columns, so the extra __rowid of the statement does
                // not reach the answer.
                for (const Column &c : table.columns) o[c.name.toStdString()] = row.value(c.name.toStdString(), json());
                continue;
            }
            if (item.kind == SelectItem::Field) {
                json v = row.value(item.name.toStdString(), json());
                // The path comes before the cast, so data->>n::int casts the value found at n and
                // not the whole column.
                v = applyJsonPath(v, item);
                o[item.outputKey().toStdString()] = applyCast(v, item.cast);
                continue;
            }
            const Relationship &r = rels[i];
            const QString cpath = childPath(path, item);
            QList<json> children;
            const FetchMode mode = fetchModeOf(item, r, *r.target);
            if (r.cardinality == Relationship::ManyToMany) {
                // EXISTS answers a target row once, even if several junction rows link it to the
                // same parent; a join would repeat it. The parent's key values are bound, while
                // the link to the target compares columns and needs no parameter.
                QStringList cond, link;
                QList<json> params;
                for (int k = 0; k < r.fk.columns.size(); ++k) {
                    cond << QString("j.%1 = ?").arg(quoteIdent(r.fk.columns[k]));
                    params << row.value(r.fk.refColumns.value(k).toStdString(), json());
                }
                for (int k = 0; k < r.junctionToTarget.columns.size(); ++k)
                    link << QString("j.%1 = t.%2").arg(quoteIdent(r.junctionToTarget.columns[k]),
                                                       quoteIdent(r.junctionToTarget.refColumns.value(k)));
                const QString where = QString("EXISTS (SELECT 1 FROM %1 AS j WHERE %2 AND %3)")
                                          .arg(quoteIdent(r.junction->name), cond.join(" AND "), link.join(" AND "));
                children = fetch(*r.target, cpath, where, params, true, mode);
            } else {
                // For a key from comments.author_id to users.id, a comment looks with its
                // author_id for id, and a user looks with its id for author_id. Picking the two
                // sides here lets one loop serve both directions.
                const QStringList &mine = r.fkOnParent ? r.fk.columns : r.fk.refColumns;
                const QStringList &theirs = r.fkOnParent ? r.fk.refColumns : r.fk.columns;
                QStringList cond;
                QList<json> params;
                bool hasNull = false;
                for (int k = 0; k < mine.size(); ++k) {
                    const json v = row.value(mine[k].toStdString(), json());
                    // A null in the key refers to nothing, so no statement is run for this row.
                    if (v.is_null()) hasNull = true;
                    cond << QString("t.%1 = ?").arg(quoteIdent(theirs.value(k)));
                    // SQLite has no boolean type; a key that reads as true is compared as 1.
                    params << (v.is_boolean() ? json(v.get<bool>() ? 1 : 0) : v);
                }
                // A count must still be answered when there is nothing to ask, so a row with 0
                // stands in for the statement's result.
                if (!hasNull) children = fetch(*r.target, cpath, cond.join(" AND "), params, true, mode);
                else if (mode == FetchMode::Count) children = {json{{"count", 0}}};
            }
            const QString key = item.outputKey();
            if (mode == FetchMode::Count) {
                // rel(count): one object with the number of matching rows.
                const qint64 n = children.isEmpty() ? 0 : children.first().value("count", qint64(0));
                embedPresent.insert(key, n > 0);
                // With !inner a count of 0 drops the parent, like an empty list does.
                if (item.inner && n == 0) keep = false;
                o[key.toStdString()] = json::array({json{{"count", n}}});
                continue;
            }
            // The children now hold output objects and may be fewer than were fetched; presence
            // and inner are judged on what is left.
            children = shape(*r.target, children, item.children, cpath);
            const LevelParams lp = m_q.levels.value(cpath);
            if (!r.toOne() && mode != FetchMode::Paged) {
                // Offset first, then limit, on the rows that survived shaping. After Paged the
                // statement has done this already, and a second offset would skip rows of the page
                // itself.
                const qint64 off = lp.offset.value_or(0);
                children = children.mid(off);
                if (lp.limit) children = children.mid(0, *lp.limit);
            }
            if (r.toOne()) {
                const json child = children.isEmpty() ? json() : children.first();
                embedPresent.insert(key, !child.is_null());
                if (item.inner && child.is_null()) keep = false;
                // With a child, its keys join the parent's own, replacing those of the same name.
                // Without one, the child's listed fields are set to null, so objects with and
                // without a child have the same fields.
                if (item.spread) {
                    if (child.is_object())
                        for (auto it = child.begin(); it != child.end(); ++it) o[it.key()] = it.value();
                    else
                        for (const SelectItem &ci : item.children)
                            if (ci.kind == SelectItem::Field) o[ci.outputKey().toStdString()] = nullptr;
                } else if (!item.children.isEmpty()) {
                    o[key.toStdString()] = child;
                }
            } else {
                embedPresent.insert(key, !children.isEmpty());
                if (item.inner && children.isEmpty()) keep = false;
                json arr = json::array();
                for (json &c : children) arr.push_back(std::move(c));
                // rel() with empty brackets takes part in inner and presence tests but puts no key
                // into the answer.
                if (!item.children.isEmpty()) o[key.toStdString()] = std::move(arr);
            }
        }
        // A row already dropped (an empty inner embed) has not met every embed.
        for (const Condition &c : presence) {
            if (!keep) break;
            const bool present = embedPresent.value(c.field, false);
            if (present != c.negated) keep = false; // is.null keeps absent; not.is.null keeps present
        }
        if (keep) out.append(std::move(o));
    }
    return out;
}

// ---------------------------------------------------------------- handler

HttpResponse RestHandler::errorResponse(const StandinError &e) {
    // details and hint are written even when they are null, so clients find the same four keys in
    // an error.
    json body = {{"code", e.code.toStdString()}, {"details", e.details}, {"hint", e.hint},
                 {"message", e.message.toStdString()}};
    return HttpResponse::json(e.status, body);
}

HttpResponse RestHandler::handle(const RecordedRequest &req, const QString &path, StandinContext &ctx) {
    rights::Caller caller;
    if (ctx.userId) {
        // Without a user the caller stays as constructed. A user whose role is empty or anon
        // counts as authenticated, so that the policies for signed-in users apply.
        caller.userId = ctx.userId;
        caller.role = ctx.role.isEmpty() || ctx.role == "anon" ? QStringLiteral("authenticated") : ctx.role;
    }
    // This scope and the deadline below last until handle returns and so cover each statement of
    // the request. They must be set before the dispatch, because the handlers ask for row rights
    // through the same store.
    CallerScope scope(m_store, caller);
    // The request's statements share its time limit.
    DeadlineScope deadline(m_store, m_budget.statementTimeoutMs > 0 ? QDeadlineTimer(m_budget.statementTimeoutMs)
                                                                    : QDeadlineTimer(QDeadlineTimer::Forever));
    try {
        // Reads name their schema in Accept-Profile, writes in Content-Profile. Without the header
        // public is meant, the one schema there is.
        const QByteArray profile = req.method == "GET" || req.method == "HEAD" ? req.header("accept-profile")
                                                                                : req.header("content-profile");
        if (!profile.isEmpty() && profile != "public")
            throw err(406, "PGRST106", QString("Invalid schema: %1").arg(QString::fromUtf8(profile)), nullptr,
                      "Only the following schemas are exposed: public");
        QString rel = path;
        while (rel.startsWith('/')) rel = rel.mid(1);
        // Tested before the table lookup, since rpc/name is no table. The bare root answers an
        // empty object.
        if (rel.startsWith("rpc/")) return rpc(req, rel.mid(4), ctx);
        if (rel.isEmpty()) return HttpResponse::json(200, json::object());
        const Table *table = m_store.table(rel);
        if (!table)
            throw err(404, "PGRST205", QString("Could not find the table 'public.%1' in the schema cache").arg(rel));
        if (req.method == "GET" || req.method == "HEAD") return read(req, *table, req.method == "HEAD");
        if (req.method == "POST" || req.method == "PUT") return insert(req, *table);
        if (req.method == "PATCH") return update(req, *table);
        if (req.method == "DELETE") return remove(req, *table);
        throw err(405, "PGRST117", QString("Unsupported HTTP method: %1").arg(QString::fromUtf8(req.method)));
    } catch (const StandinError &e) {
        // The handlers report refusals by throwing, and a write has rolled back before its error
        // arrives here.
        return errorResponse(e);
    } catch (const SqlError &e) {
        // A statement begun after the time limit passed.
        if (e.code != SQLITE_INTERRUPT) throw;
        // Other SQL errors have been passed on to the caller of handle by the throw above.
        return errorResponse(Store::statementTimeout());
    }
}

namespace {
// For posts(comments(id)) it collects posts and posts.comments, the same form as the level keys of
// the parsed query.
void addEmbedPaths(const QList<SelectItem> &items, const QString &path, QSet<QString> &paths) {
    for (const SelectItem &item : items)
        if (item.kind == SelectItem::Embed) {
            const QString cpath = childPath(path, item);
            paths.insert(cpath);
            addEmbedPaths(item.children, cpath, paths);
        }
}

// Every embed's parameters (filters, order, limit, offset) name an embed of
// the select list. Checked against the list itself, as the database does,
// never against the rows a read met: a request that is valid is valid
// whatever rows there are (none, or none under some parent).
void checkLevels(const ParsedQuery &q) {
    // Level "" is the table itself and needs no embed. posts.order without posts in the select
    // list is refused, and for a longer path the message names its last part.
    QSet<QString> embeds;
    addEmbedPaths(q.select, QString(), embeds);
    for (auto it = q.levels.begin(); it != q.levels.end(); ++it)
        if (!it.key().isEmpty() && !embeds.contains(it.key()))
            throw err(400, "PGRST108",
                      QString("'%1' is not an embedded resource in this request").arg(it.key().section('.', -1)), nullptr,
                      QString("Verify that '%1' is included in the 'select' query parameter.").arg(it.key().section('.', -1))
                          .toStdString());
}
} // namespace

namespace {
// Whether a condition of the top level names an embed (rel=is.null, a filter
// on an embed's presence) instead of a column.
bool namesEmbed(const Condition &c, const Table &table) {
    // One such name anywhere in a tree is enough. For a JSON path the part before the arrow is
    // tested, so data->a counts as the column data.
    if (c.kind != Condition::Leaf)
        return std::any_of(c.children.cbegin(), c.children.cend(),
                           [&table](const Condition &child) { return namesEmbed(child, table); });
    return !table.column(c.field.section("->", 0, 0));
}

// Whether shaping may drop a top-level row the statement matched: an inner
// embed, or a filter on an embed's presence. Otherwise the rows answered are
// the statement's own, and its order, limit and offset can be the database's.
bool shapingDropsRows(const ParsedQuery &q, const Table &table) {
    // Looks at the outermost items alone: an inner embed further down removes children, and
    // reaches the top-level row only if the embed around it is inner too.
    const bool inner = std::any_of(q.select.cbegin(), q.select.cend(), [](const SelectItem &item) {
        return item.kind != SelectItem::Field && item.kind != SelectItem::Star && item.inner;
    });
    const QList<Condition> filters = q.levels.value("").filters;
    return inner || std::any_of(filters.cbegin(), filters.cend(),
                                [&table](const Condition &c) { return namesEmbed(c, table); });
}
} // namespace

// Takes one of three ways. If shaping keeps each row, count and page are left to SQL. If it may
// drop rows and a count is wanted, the matching rows are shaped in batches and counted. If it may
// drop rows and no count is wanted, they are shaped together and cut afterwards.
HttpResponse RestHandler::read(const RecordedRequest &req, const Table &table, bool head) {
    const ParsedQuery q = parseQuery(req.query);
    const Prefer prefer = parsePrefer(req);
    const LevelParams top = q.levels.value("");
    const qint64 offset = top.offset.value_or(0);
    const bool counted = !prefer.count.isEmpty();
    // A read that loses no row to shaping (it embeds nothing, or nothing that
    // can drop a row: no inner embed, no filter on an embed's presence) has
    // its limit and offset go into the SQL, as the database applies them: a
    // limited read of a long table, ordered by an indexed column, produces
    // only the rows it answers and their embeds; its count is the count of
    // the matching rows, which one statement answers (a count is not a read
    // of the rows).
    const bool shapingDrops = shapingDropsRows(q, table);
    const bool countInSql = counted && !shapingDrops;
    const bool pagedInSql = (top.limit || top.offset) && !shapingDrops;
    // Counting rows that shaping may drop shapes all of them, a batch at a
    // time, keeping only the page: the answer, not the count, is held to the
    // row budget.
    const bool countByShaping = counted && shapingDrops;
    Shaper shaper(m_store, q, countByShaping ? 0 : m_budget.maxRows);
    QList<json> rows;
    qint64 total = 0;
    if (countInSql) {
        // The same filters and read policy as for the rows apply, but limit and offset do not, so
        // this is the number of matches and not of the page.
        const QList<json> n = shaper.fetch(table, "", {}, {}, false, Shaper::FetchMode::Count);
        total = n.isEmpty() ? 0 : n.first().value("count", qint64(0));
    }
    if (countByShaping) {
        constexpr qsizetype kBatch = 500;
        const QList<json> matching = shaper.fetch(table, "", {}, {}, true, Shaper::FetchMode::All);
        // Shaped rows take the most room with their embeds; working in batches of 500 lets go of
        // those outside the page before the next batch is built.
        for (qsizetype at = 0; at < matching.size(); at += kBatch) {
            for (json &row : shaper.shape(table, matching.mid(at, kBatch), q.select, "")) {
                // total is the index of the current row among those that survived. With offset 10
                // and limit 5 the rows 10 to 14 are kept; later ones only raise the total.
                if (total >= offset && (!top.limit || rows.size() < *top.limit)) rows.append(std::move(row));
                ++total;
            }
        }
        // The loop does not run for an empty result, so shape is called once without rows for its
        // checks of names and relations.
        if (matching.isEmpty()) shaper.shape(table, {}, q.select, "");
        if (m_budget.maxRows > 0 && rows.size() > m_budget.maxRows) {
            StandinError e = Store::statementTimeout();
            e.details = QString("The request produces more than %1 rows").arg(m_budget.maxRows).toStdString();
            throw e;
        }
    } else {
        rows = shaper.shape(
            table, shaper.fetch(table, "", {}, {}, true, pagedInSql ? Shaper::FetchMode::Paged : Shaper::FetchMode::All),
            q.select, "");
        if (!countInSql) total = rows.size();
    }
    // Comes after shaping, so an unknown column or relation is reported before a parameter without
    // its embed.
    checkLevels(q);
    // Only a counted read is refused for an offset past the end: with 10 rows, offset 10 is too
    // far. Without a count, or when nothing matches at all, the answer is an empty page.
    if (counted && offset > 0 && offset >= total && total > 0)
        throw err(416, "PGRST103", "Requested range not satisfiable",
                  QString("An offset of %1 was requested, but there are only %2 rows.").arg(offset).arg(total).toStdString());
    // The one case not yet cut: shaping may have dropped rows and no count was wanted. Without
    // limit and offset this changes nothing.
    if (!pagedInSql && !countByShaping) {
        rows = rows.mid(offset);
        if (top.limit) rows = rows.mid(0, *top.limit);
    }

    HttpResponse resp;
    const QString totalText = counted ? QString::number(total) : QString("*");
    const QString range = rows.isEmpty() ? QString("*/%1").arg(totalText)
                                         : QString("%1-%2/%3").arg(offset).arg(offset + rows.size() - 1).arg(totalText);
    if (wantsObject(req)) {
        // Judged after paging, so limit=1 lets a query with many matches answer a single object.
        if (rows.size() != 1) throw singularError(rows.size());
        resp = HttpResponse::json(200, rows.first(), "application/vnd.pgrst.object+json; charset=utf-8");
    } else {
        json arr = json::array();
        for (json &r : rows) arr.push_back(std::move(r));
        resp = HttpResponse::json(200, arr);
        // 206 tells a caller who asked for the count that rows lie before or after this page:
        // 20-29/57 is partial, 0-56/57 is complete and stays 200.
        if (counted && (offset > 0 || offset + rows.size() < total)) resp.status = 206;
    }
    resp.setHeader("Content-Range", range.toUtf8());
    // HEAD does the full work of GET, so status and Content-Range are the same; only the body is
    // left out.
    if (head) resp.body.clear();
    return resp;
}

// Called inside the write's open transaction. What it throws makes the caller roll back, so asking
// for a single object while three rows match changes none of them.
HttpResponse RestHandler::writeAnswer(const RecordedRequest &req, const Table &table, const ParsedQuery &q,
                                      const QList<json> &written, int statusWithBody, int statusMinimal) {
    const Prefer prefer = parsePrefer(req);
    const bool single = wantsObject(req);
    if (single && written.size() != 1) throw singularError(written.size());
    HttpResponse resp;
    if (prefer.returnMode == "representation") {
        // Re-read written rows through the select list, keeping their order.
        Shaper shaper(m_store, q, m_budget.maxRows);
        // The written rows are handed over directly, without a fetch for the top level: after an
        // update they may no longer match the filters that found them. Their embeds are read from
        // the state after the write.
        QList<json> shaped = shaper.shape(table, written, q.select, "");
        checkLevels(q);
        if (single) {
            // Asked again because an inner embed or a presence filter can drop the one row that
            // was written.
            if (shaped.size() != 1) throw singularError(shaped.size());
            resp = HttpResponse::json(statusWithBody, shaped.first(), "application/vnd.pgrst.object+json; charset=utf-8");
        } else {
            json arr = json::array();
            for (json &r : shaped) arr.push_back(std::move(r));
            resp = HttpResponse::json(statusWithBody, arr);
        }
    } else {
        // Any return mode other than representation ends here, with a status and no body.
        resp.status = statusMinimal;
    }
    // The count is the number of rows written, even if shaping answers fewer.
    const QString range = prefer.count.isEmpty() ? QString("*/*") : QString("*/%1").arg(written.size());
    resp.setHeader("Content-Range", range.toUtf8());
    return resp;
}

// Adds one object or an array of them in a single transaction: if one row is refused, those before
// it are undone. Each row passes the policy as proposed, then the lookup of a row it would
// replace, the statement itself, and the policy once more as stored.
HttpResponse RestHandler::insert(const RecordedRequest &req, const Table &table) {
    const ParsedQuery q = parseQuery(req.query);
    const Prefer prefer = parsePrefer(req);
    // Counted before the body is parsed: a body of too many rows costs no more than a look.
    if (m_budget.maxWriteRows > 0 && jsonTopLevelCount(req.body, m_budget.maxWriteRows) > m_budget.maxWriteRows)
        throw tooManyWrites(m_budget.maxWriteRows);
    const json body = parseBody(req.body);
    // One object is treated as a list of one. An empty array is valid and writes nothing.
    QList<json> objects;
    if (body.is_object()) objects << body;
    else if (body.is_array()) {
        for (const json &o : body) {
            if (!o.is_object()) throw err(400, "PGRST102", "Empty or invalid json");
            objects << o;
        }
    } else {
        throw err(400, "PGRST102", "Empty or invalid json");
    }
    // The column set: columns=…, or the keys of the first object (all objects must match).
    QStringList cols = q.columns;
    if (cols.isEmpty() && !objects.isEmpty()) {
        for (auto it = objects.first().begin(); it != objects.first().end(); ++it) cols << QString::fromStdString(it.key());
        // Compared in sorted form, so {"a":1,"b":2} and {"b":3,"a":4} match although their order
        // differs.
        QStringList sorted = cols;
        sorted.sort();
        for (const json &o : objects) {
            QStringList keys;
            for (auto it = o.begin(); it != o.end(); ++it) keys << QString::fromStdString(it.key());
            keys.sort();
            if (keys != sorted) throw err(400, "PGRST102", "All object keys must match");
        }
    }
    for (const QString &c : cols)
        if (!table.column(c))
            throw err(400, "PGRST204", QString("Could not find the '%1' column of '%2' in the schema cache").arg(c, table.name));

    // PUT is an upsert by itself; any resolution preference makes a POST one too.
    const bool upsert = req.method == "PUT" || !prefer.resolution.isEmpty();
    QStringList conflict = q.onConflict.isEmpty() ? table.primaryKey() : q.onConflict;
    if (upsert) {
        for (const QString &c : conflict)
            if (!table.column(c)) throw unknownColumn(table, c);
        // The database needs a unique index for its ON CONFLICT target. Testing it here gives
        // PostgreSQL's code and message before anything is written.
        if (conflict.isEmpty() || !table.isUnique(conflict))
            throw err(400, "42P10", "there is no unique or exclusion constraint matching the ON CONFLICT specification");
    }
    const bool ignoreDuplicates = prefer.resolution == "ignore-duplicates";
    // Row security: what an insert may add, and what the update of an upsert may reach and leave behind.
    const QString insertCheck = rights::checkFor(m_store, table, Command::Insert);
    const QString readable = rights::usingFor(m_store, table, Command::Select);
    const QString updateUsing = rights::usingFor(m_store, table, Command::Update);
    const QString updateCheck = rights::checkFor(m_store, table, Command::Update);
    const bool returned = prefer.returnMode == "representation";

    QList<json> written;
    bool anyInserted = false;
    // From here to the commit each way out must pass the rollback below.
    m_store.begin();
    try {
        for (const json &o : objects) {
            QStringList names, marks;
            QList<json> params;
            json given = json::object();
            QHash<QString, json> stored;
            for (const QString &c : cols) {
                const std::string key = c.toStdString();
                // Happens with columns= only, as the keys are otherwise known to match. For
                // columns=a,b and the body {"a":1}, b is stored as null, or left out to take its
                // default when missing=default was preferred.
                if (!o.contains(key) && (prefer.missingDefault || q.columns.isEmpty())) continue;
                const Column *col = table.column(c);
                const json v = o.contains(key) ? o[key] : json();
                names << quoteIdent(col->name);
                marks << "?";
                params << m_store.toStorage(*col, v);
                // Two views of the row are kept: stored, in the form of the database, for the
                // policy checks, and given, as sent, for the conflict lookup and for error
                // messages.
                stored.insert(col->name, params.last());
                given[key] = v;
            }
            // As the hosted database does: the new row must pass the insert
            // policy before the statement runs (an upsert too, before its
            // conflict is looked at), so a refused row answers 42501 and never
            // tells whether a key or code exists.
            if (!insertCheck.isEmpty() &&
                !rights::proposedMeets(m_store, table, m_store.proposedRow(table, stored), insertCheck))
                throw rights::violation(m_store, table);
            // With no column named, an empty list of values would not be valid SQL, hence DEFAULT
            // VALUES.
            QString sql = names.isEmpty()
                              ? QString("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(table.name))
                              : QString("INSERT INTO %1 (%2) VALUES (%3)").arg(quoteIdent(table.name), names.join(", "), marks.join(", "));
            // While this stays null the row counts as an insert. Once a row to replace is found,
            // it selects the update policies, the kind of change recorded and the old row in it.
            json old;
            qint64 oldRowid = -1;
            // A row of defaults only has fresh keys: nothing to conflict with
            // (and DEFAULT VALUES takes no conflict clause).
            if (upsert && !names.isEmpty()) {
                // The row this one would replace, for the change feed.
                QStringList w;
                QList<json> wp;
                bool complete = true;
                for (const QString &c : conflict) {
                    const std::string key = c.toStdString();
                    // Nulls are not equal to each other in a unique key, so a null here cannot
                    // meet an existing row.
                    if (!given.contains(key) || given[key].is_null()) {
                        complete = false;
                        break;
                    }
                    w << quoteIdent(c) + " = ?";
                    wp << m_store.toStorage(*table.column(c), given[key]);
                }
                if (complete) {
                    QList<qint64> ids;
                    // Searches without the read policy, so that a row hidden from the caller is
                    // found as well and can be refused below.
                    auto found = m_store.select(
                        QString("SELECT rowid AS __rowid, * FROM %1 WHERE %2").arg(quoteIdent(table.name), w.join(" AND ")),
                        wp, &table, &ids);
                    if (!found.isEmpty()) {
                        old = found.first();
                        oldRowid = ids.value(0, -1);
                    }
                }
                // The row an upsert would change must be one the caller may change.
                if (!old.is_null() && !ignoreDuplicates &&
                    (!rights::rowMeets(m_store, table, oldRowid, updateUsing) ||
                     !rights::rowMeets(m_store, table, oldRowid, readable)))
                    throw rights::violation(m_store, table, true);
                // And the row it leaves must pass the update policy before it is written, as for an update.
                if (!old.is_null() && !ignoreDuplicates && !rights::changedRowMeets(m_store, table, oldRowid, stored, updateCheck))
                    throw rights::violation(m_store, table);
                QStringList target;
                for (const QString &c : conflict) target << quoteIdent(c);
                QStringList sets;
                // The key columns are what matched, so they need no new value; the rest take the
                // values of the refused insert, which SQLite calls excluded.
                for (const QString &n : names)
                    if (!target.contains(n)) sets << QString("%1 = excluded.%1").arg(n);
                if (ignoreDuplicates) sql += QString(" ON CONFLICT (%1) DO NOTHING").arg(target.join(", "));
                else {
                    // If there are key columns only, one is set to itself. DO NOTHING would return
                    // no row, and the existing one would be missing from the answer.
                    if (sets.isEmpty()) sets << QString("%1 = excluded.%1").arg(target.first());
                    sql += QString(" ON CONFLICT (%1) DO UPDATE SET %2").arg(target.join(", "), sets.join(", "));
                }
            }
            sql += " RETURNING rowid AS __rowid, *";
            QList<json> rows;
            QList<qint64> rowids;
            try {
                rows = m_store.select(sql, params, &table, &rowids);
            } catch (const SqlError &e) {
                // A constraint's error is turned into the REST form with the help of the row as it
                // was sent.
                throw m_store.translate(e, &table, given);
            }
            if (rows.isEmpty()) continue; // skipped duplicate
            // Finds the row again even if its key was filled in by the database.
            const qint64 rowid = rowids.value(0, -1);
            // The row as stored, with what the table's triggers filled in.
            rows = m_store.select(QString("SELECT rowid AS __rowid, * FROM %1 WHERE rowid = ?").arg(quoteIdent(table.name)),
                                  {json(rowid)}, &table);
            // A row that is gone again after the statement is neither answered nor recorded.
            if (rows.isEmpty()) continue;
            const json &row = rows.first();
            // The earlier check saw the proposed row; defaults and triggers may have changed it
            // since, so the stored one is tested too. A row that goes into the answer must be
            // readable as well.
            if (!rights::rowMeets(m_store, table, rowid, old.is_null() ? insertCheck : updateCheck) ||
                (returned && !rights::rowMeets(m_store, table, rowid, readable)))
                throw rights::violation(m_store, table);
            if (!old.is_null()) m_store.recordChange(RowChange{table.name, "UPDATE", row, old});
            else {
                anyInserted = true;
                m_store.recordChange(RowChange{table.name, "INSERT", row, nullptr});
            }
            written << row;
        }
        // 200 says that all written rows replaced existing ones. One new row is enough for 201,
        // and so is a request whose rows were all skipped as duplicates.
        HttpResponse resp = writeAnswer(req, table, q, written, upsert && !anyInserted && !written.isEmpty() ? 200 : 201,
                                        upsert && !anyInserted && !written.isEmpty() ? 200 : 201);
        m_store.commit();
        return resp;
    } catch (...) {
        // Undoes the rows already written and passes the error on to handle, which makes the
        // response.
        m_store.rollback();
        throw;
    }
}

// The rows an update or delete reaches: those its policies allow and the
// caller may also read, narrowed by the request's filters.
QString RestHandler::reachable(const Table &table, Command command, const QString &filters) const {
    // The filters come last and the policies bring no parameters, so the list filled by whereSql
    // still fits. Empty text means no condition at all: the statement then reaches the whole
    // table.
    QStringList parts;
    for (const QString &c : {rights::usingFor(m_store, table, command), rights::usingFor(m_store, table, Command::Select)})
        if (!c.isEmpty()) parts << c;
    if (!filters.isEmpty()) parts << filters;
    return parts.join(" AND ");
}

// Finds the matching rows first and then changes them one at a time by rowid. That gives the old
// row for the change record, lets the policy judge each row, and keeps a change to a filtered
// column from affecting which rows are found.
HttpResponse RestHandler::update(const RecordedRequest &req, const Table &table) {
    const ParsedQuery q = parseQuery(req.query);
    const json body = parseBody(req.body);
    if (!body.is_object()) throw err(400, "PGRST102", "Empty or invalid json");
    // An empty object is accepted: the matching rows are then read and answered as they are,
    // without a policy check before it and without a change record.
    QStringList sets, setNames;
    QList<json> setParams;
    for (auto it = body.begin(); it != body.end(); ++it) {
        const QString name = QString::fromStdString(it.key());
        const Column *col = table.column(name);
        if (!col)
            throw err(400, "PGRST204", QString("Could not find the '%1' column of '%2' in the schema cache").arg(name, table.name));
        sets << quoteIdent(col->name) + " = ?";
        setParams << m_store.toStorage(*col, it.value());
        setNames << col->name;
    }
    // Used here for its WHERE text only; the rows are read by the statement below because their
    // rowids are needed.
    Shaper shaper(m_store, q);
    const QString updateCheck = rights::checkFor(m_store, table, Command::Update);
    m_store.begin();
    try {
        QList<qint64> rowids;
        QList<json> params;
        const QString where = reachable(table, Command::Update, shaper.whereSql(table, q.levels.value("").filters, params, "t"));
        QString sql = QString("SELECT t.rowid AS __rowid, t.* FROM %1 AS t").arg(quoteIdent(table.name));
        if (!where.isEmpty()) sql += " WHERE " + where;
        sql += " ORDER BY t.rowid";
        // One row more than allowed is enough to tell too many from exactly as many: a cap of 1000
        // reads at most 1001.
        if (m_budget.maxWriteRows > 0) sql += QString(" LIMIT %1").arg(m_budget.maxWriteRows + 1);
        // before and rowids run in parallel, so index i means the same row in both.
        const QList<json> before = m_store.select(sql, params, &table, &rowids);
        if (m_budget.maxWriteRows > 0 && before.size() > m_budget.maxWriteRows) throw tooManyWrites(m_budget.maxWriteRows);
        QList<json> written;
        // As the hosted database does: the changed row must pass the update
        // policy before the statement runs, so a refused change answers 42501
        // and never a constraint's error that tells what exists elsewhere.
        QHash<QString, json> changes;
        for (int i = 0; i < setNames.size(); ++i) changes.insert(setNames[i], setParams[i]);
        for (int i = 0; i < rowids.size(); ++i) {
            if (!sets.isEmpty() && !rights::changedRowMeets(m_store, table, rowids[i], changes, updateCheck))
                throw rights::violation(m_store, table);
            // The rowid is the last '?' of the statement, behind those of SET.
            QList<json> p = setParams;
            p << json(rowids[i]);
            QList<json> rows;
            try {
                rows = sets.isEmpty()
                           ? m_store.select(QString("SELECT * FROM %1 WHERE rowid = ?").arg(quoteIdent(table.name)), {json(rowids[i])}, &table)
                           : m_store.select(QString("UPDATE %1 SET %2 WHERE rowid = ? RETURNING *").arg(quoteIdent(table.name), sets.join(", ")),
                                            p, &table);
            } catch (const SqlError &e) {
                throw m_store.translate(e, &table, body);
            }
            // A row that is no longer there, for example removed by a trigger on an earlier one,
            // is passed over.
            if (rows.isEmpty()) continue;
            // Tested again on the row as it now stands, since triggers may have changed more than
            // the request did.
            if (!rights::rowMeets(m_store, table, rowids[i], updateCheck)) throw rights::violation(m_store, table);
            if (!sets.isEmpty()) m_store.recordChange(RowChange{table.name, "UPDATE", rows.first(), before[i]});
            written << rows.first();
        }
        // 200 with the rows when they were asked for, otherwise 204.
        HttpResponse resp = writeAnswer(req, table, q, written, 200, 204);
        m_store.commit();
        return resp;
    } catch (...) {
        m_store.rollback();
        throw;
    }
}

// Works like update: the rows are read with their rowids under the delete and read policies,
// counted against the cap, and deleted one at a time, all in one transaction.
HttpResponse RestHandler::remove(const RecordedRequest &req, const Table &table) {
    const ParsedQuery q = parseQuery(req.query);
    Shaper shaper(m_store, q);
    m_store.begin();
    try {
        QList<qint64> rowids;
        QList<json> params;
        const QString where = reachable(table, Command::Delete, shaper.whereSql(table, q.levels.value("").filters, params, "t"));
        QString sql = QString("SELECT t.rowid AS __rowid, t.* FROM %1 AS t").arg(quoteIdent(table.name));
        if (!where.isEmpty()) sql += " WHERE " + where;
        sql += " ORDER BY t.rowid";
        if (m_budget.maxWriteRows > 0) sql += QString(" LIMIT %1").arg(m_budget.maxWriteRows + 1);
        const QList<json> before = m_store.select(sql, params, &table, &rowids);
        if (m_budget.maxWriteRows > 0 && before.size() > m_budget.maxWriteRows) throw tooManyWrites(m_budget.maxWriteRows);
        for (int i = 0; i < rowids.size(); ++i) {
            try {
                m_store.select(QString("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdent(table.name)), {json(rowids[i])});
            } catch (const SqlError &e) {
                // Such as a foreign key that still refers to the row; the error is translated with
                // the old row's values.
                throw m_store.translate(e, &table, before[i]);
            }
            // The whole old row: realtime answers only its key, to those who could read it.
            m_store.recordChange(RowChange{table.name, "DELETE", nullptr, before[i]});
        }
        // The rows no longer exist, so the answer is made of the copies read before. Their embeds
        // are fetched after the deletion.
        HttpResponse resp = writeAnswer(req, table, q, before, 200, 204);
        m_store.commit();
        return resp;
    } catch (...) {
        m_store.rollback();
        throw;
    }
}

// Collects the arguments, looks the procedure up by name and argument names, runs it in a
// transaction and commits only when the answer's form is settled.
HttpResponse RestHandler::rpc(const RecordedRequest &req, const QString &name, StandinContext &ctx) {
    json args = json::object();
    if (req.method == "GET" || req.method == "HEAD") {
        for (const auto &[k, v] : decodeQuery(req.query)) {
            // These names belong to the grammar of reads and are not passed as arguments. The
            // others arrive as text, since a URL carries no types.
            if (k == "select" || k == "order" || k == "limit" || k == "offset") continue;
            args[k.toStdString()] = v.toStdString();
        }
    } else if (req.method == "POST") {
        const json body = parseBody(req.body);
        if (body.is_object()) args = body;
        else if (!body.is_null()) throw err(400, "PGRST102", "Empty or invalid json");
    } else {
        throw err(405, "PGRST101", "Only GET, HEAD and POST are allowed on remote procedures");
    }
    // A withheld procedure is treated as absent, so it answers the same 404 as a name that does
    // not exist.
    auto it = m_withheld.contains(name) ? m_rpcs.end() : m_rpcs.find(name);
    QStringList keys;
    for (auto a = args.begin(); a != args.end(); ++a) keys << QString::fromStdString(a.key());
    keys.sort();
    // A procedure without declared parameters takes whatever is sent. With declared ones an
    // unknown argument name means no match; a missing one is left to the procedure.
    const auto declared = m_rpcParameters.constFind(name);
    const bool argumentsFit = declared == m_rpcParameters.constEnd() ||
                              std::all_of(keys.begin(), keys.end(), [&](const QString &k) { return declared->contains(k); });
    if (it == m_rpcs.end() || !argumentsFit) {
        const QString fn = "public." + name;
        json hint = nullptr;
        // The hint is given only when the procedure exists and its arguments were wrong.
        if (it != m_rpcs.end() && declared != m_rpcParameters.constEnd())
            hint = QString("Perhaps you meant to call the function %1(%2)").arg(fn, declared->join(", ")).toStdString();
        throw err(404, "PGRST202",
                  keys.isEmpty() ? QString("Could not find the function %1 without parameters in the schema cache").arg(fn)
                                 : QString("Could not find the function %1(%2) in the schema cache").arg(fn, keys.join(", ")),
                  (keys.isEmpty()
                       ? QString("Searched for the function %1 without parameters or with a single unnamed json/jsonb "
                                 "parameter, but no matches were found in the schema cache.").arg(fn)
                       : QString("Searched for the function %1 with parameter%2 %3 or with a single unnamed json/jsonb "
                                 "parameter, but no matches were found in the schema cache.")
                             .arg(fn, keys.size() == 1 ? "" : "s", keys.join(", ")))
                      .toStdString(),
                  hint);
    }
    m_store.begin();
    json result;
    try {
        // As the hosted backend runs a GET in a read-only transaction: a
        // procedure that writes fails there (405 25006) and changes nothing.
        ReadOnlyScope readOnly(m_store, req.method == "GET" || req.method == "HEAD");
        // The read-only scope ends with this block, so it is over before the commit or the
        // rollback that follows.
        result = (*it)(ctx, args);
    } catch (const StandinError &) {
        m_store.rollback();
        throw;
    } catch (const SqlError &e) {
        m_store.rollback();
        // Translated without a table, because the failing statement is the procedure's own and may
        // concern any of them.
        throw m_store.translate(e, nullptr);
    } catch (const std::bad_alloc &) {
        m_store.rollback();
        // Running out of memory is answered like running out of time. This handler must stand
        // before the one for std::exception, which would catch it too.
        throw Store::statementTimeout();
    } catch (const std::exception &e) {
        m_store.rollback();
        throw err(500, "XX000", QString::fromUtf8(e.what()));
    }
    if (wantsObject(req) && result.is_array()) {
        // With a single object wanted, an array must hold exactly one element; otherwise what the
        // procedure wrote is undone. A result that is no array skips this test and is answered as
        // it is.
        if (result.size() != 1) {
            m_store.rollback();
            throw singularError(qsizetype(result.size()));
        }
        m_store.commit();
        return HttpResponse::json(200, result[0], "application/vnd.pgrst.object+json; charset=utf-8");
    }
    m_store.commit();
    // A procedure without a result answers 204 and no body, not the JSON word null.
    if (result.is_null()) {
        HttpResponse r;
        r.status = 204;
        return r;
    }
    return HttpResponse::json(200, result);
}

} // namespace kestrin::standin::rest
