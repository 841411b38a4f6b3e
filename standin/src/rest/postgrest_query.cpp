/*
 * Parses the URL parameters of a REST request by recursive descent. parseQuery splits the raw
 * string into decoded pairs and sends each pair, by its key, to the reader for select lists,
 * column lists, order terms, counts, logic trees or single filters. The readers work on a Cursor
 * that moves forward over one text: a reader stops behind what it took, and its caller decides
 * whether what follows is allowed. A syntax error leaves by exception through syntaxError, so a
 * caller gets a complete result or none. Select lists and logic trees carry a depth, because their
 * parsers call themselves.
 */
#include "rest/postgrest_query.h"

#include <QUrl>

namespace kestrin::standin::rest {

namespace {

// Nesting of logic trees and of embeds in a select list; deeper is refused.
constexpr int kMaxNesting = 16;
// How much of the input an error message repeats.
constexpr int kMaxEchoed = 300;

// Ends parsing by throwing, so callers need no return after it. Input beyond 300 characters is cut
// and marked with an ellipsis. Both arguments go into one arg() call, which fills the places in a
// single pass: a "%1" or "%2" inside the echoed input stays as it is.
[[noreturn]] void syntaxError(const QString &what, const QString &input, const QString &detail = {}) {
    const QString shown = input.size() > kMaxEchoed ? input.left(kMaxEchoed) + QStringLiteral("…") : input;
    StandinError e{400, "PGRST100", QString("failed to parse %1 (%2)").arg(what, shown)};
    if (!detail.isEmpty()) e.details = detail.toStdString();
    throw e;
}

// Letters and digits of any script count. The hyphen is missing here because it belongs to a name
// only in some places, which readIdent decides.
bool isIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == '_' || c == '$';
}

// Keeps a reference to the text, so the string must outlive the cursor. peek answers a null
// character past the end, which lets the readers compare without testing the bounds first.
struct Cursor {
    const QString &s;
    int pos = 0;
    bool atEnd() const { return pos >= s.size(); }
    QChar peek(int ahead = 0) const { return pos + ahead < s.size() ? s.at(pos + ahead) : QChar(); }
    bool startsWith(const QString &t) const { return s.mid(pos, t.size()) == t; }
    bool eat(QChar c) {
        if (peek() == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool eat(const QString &t) {
        if (startsWith(t)) {
            pos += t.size();
            return true;
        }
        return false;
    }
};

// "…" with backslash escapes; the cursor stands on the opening quote.
std::optional<QString> readQuoted(Cursor &c) {
    // An empty optional means either that there is no quote here or that the quote is never
    // closed.
    if (c.peek() != '"') return std::nullopt;
    const int start = c.pos;
    ++c.pos;
    QString out;
    while (!c.atEnd()) {
        QChar ch = c.peek();
        // The escaped character is taken literally: "a\"b" reads as a"b. A backslash that ends the
        // text has nothing to escape and is kept.
        if (ch == '\\' && c.pos + 1 < c.s.size()) {
            out += c.s.at(c.pos + 1);
            c.pos += 2;
            continue;
        }
        if (ch == '"') {
            ++c.pos;
            return out;
        }
        out += ch;
        ++c.pos;
    }
    // Without a closing quote the cursor goes back to the opening one, so the caller can still
    // read the text another way or refuse it.
    c.pos = start;
    return std::nullopt;
}

// Reads a quoted name or a run of name characters. A hyphen is taken only when a name character
// follows: my-col is one name, while data->a stops after data. An empty result means that no name
// stands here; most callers refuse it.
QString readIdent(Cursor &c) {
    if (auto q = readQuoted(c)) return *q;
    const int start = c.pos;
    while (!c.atEnd() && (isIdentChar(c.peek()) || (c.peek() == '-' && c.peek(1) != '>' && isIdentChar(c.peek(1)))))
        ++c.pos;
    return c.s.mid(start, c.pos - start);
}

// Makes spaces between the parts of a select list meaningless while keeping those of quoted names.
// Inside quotes a backslash and its next character are copied as a pair; otherwise an escaped
// quote would count as the closing one and flip the state for the rest of the text.
QString stripWhitespaceOutsideQuotes(const QString &s) {
    QString out;
    bool quoted = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar ch = s.at(i);
        if (ch == '\\' && quoted && i + 1 < s.size()) {
            out += ch;
            out += s.at(++i);
            continue;
        }
        if (ch == '"') quoted = !quoted;
        if (!quoted && ch.isSpace()) continue;
        out += ch;
    }
    return out;
}

// Declared ahead because the item parser and the list parser call each other.
QList<SelectItem> parseItems(Cursor &c, const QString &whole, int depth);

// Reads one entry from left to right: spread, alias, name, modifiers, and then an opening bracket
// decides between an embed and a column. So boss:users!fk!inner(id) gives alias boss, name users,
// hint fk, inner set and one child.
SelectItem parseItem(Cursor &c, const QString &whole, int depth) {
    SelectItem item;
    if (c.eat('*')) {
        item.kind = SelectItem::Star;
        return item;
    }
    if (c.eat(QStringLiteral("..."))) item.spread = true;
    QString first = readIdent(c);
    if (first.isEmpty()) syntaxError("select", whole, "expected a column or relation name");
    // One colon ends an alias, two begin a cast: n:amount::text has alias n, name amount and cast
    // text.
    if (c.peek() == ':' && c.peek(1) != ':') {
        ++c.pos;
        item.alias = first;
        first = readIdent(c);
        if (first.isEmpty()) syntaxError("select", whole, "expected a name after the alias");
    }
    item.name = first;
    // Embed: name!hint!inner(…)
    QStringList modifiers;
    while (c.peek() == '!') {
        ++c.pos;
        const QString m = readIdent(c);
        if (m.isEmpty()) syntaxError("select", whole, "expected a hint after '!'");
        modifiers << m;
    }
    if (c.peek() == '(') {
        ++c.pos;
        item.kind = SelectItem::Embed;
        // inner and left choose the join; any other word is the hint, and a later one replaces an
        // earlier one.
        for (const QString &m : modifiers) {
            if (m == "inner") item.inner = true;
            else if (m == "left") item.inner = false;
            else item.hint = m;
        }
        // The outermost list has depth 0, so embeds at depths 0 to 15 pass, sixteen levels, and
        // the next one is refused.
        if (depth >= kMaxNesting)
            syntaxError("select", whole, QString("embedded resources nest deeper than %1 levels").arg(kMaxNesting));
        // rel() leaves the children empty, which the shaping of rows tells apart from a list with
        // names in it.
        if (c.peek() != ')') item.children = parseItems(c, whole, depth + 1);
        if (!c.eat(')')) syntaxError("select", whole, "expected ')'");
        return item;
    }
    // A hint, a join word or a leading "..." has a meaning for embeds only.
    if (!modifiers.isEmpty() || item.spread) syntaxError("select", whole, "expected '(' after a relation");
    item.kind = SelectItem::Field;
    // Each step overwrites the text flag, so the last arrow decides: data->a->>b gives the path a,
    // b and the result as text.
    while (c.startsWith("->")) {
        c.pos += 2;
        const bool asText = c.eat('>');
        QString key = readIdent(c);
        if (key.isEmpty()) syntaxError("select", whole, "expected a JSON key");
        item.jsonPath << key;
        item.jsonLastAsText = asText;
    }
    if (c.eat(QStringLiteral("::"))) {
        item.cast = readIdent(c);
        if (item.cast.isEmpty()) syntaxError("select", whole, "expected a type after '::'");
    }
    return item;
}

// A nested list stops at the first character that is not a comma and leaves the ')' to parseItem.
// The outermost list must use up the whole text. A trailing comma fails in both, since an item
// must follow it.
QList<SelectItem> parseItems(Cursor &c, const QString &whole, int depth) {
    const bool nested = depth > 0;
    QList<SelectItem> items;
    for (;;) {
        items << parseItem(c, whole, depth);
        if (c.eat(',')) continue;
        break;
    }
    if (!nested && !c.atEnd()) syntaxError("select", whole, QString("unexpected \"%1\"").arg(c.s.mid(c.pos, 10)));
    return items;
}

// Reads op[(any|all)] from "op.value"; returns the value part.
QString splitOperator(const QString &expr, Condition &cond, const QString &what) {
    // Only the first dot separates, so the value may hold more: eq.1.5 is the operator eq with
    // 1.5. A missing or leading dot is refused.
    const int dot = expr.indexOf('.');
    if (dot <= 0) syntaxError(what, expr);
    QString op = expr.left(dot);
    const QString rest = expr.mid(dot + 1);
    // For eq(any), seven characters long, the three from index 3 are the modifier, and cutting the
    // last five leaves eq.
    if (op.endsWith("(any)") || op.endsWith("(all)")) {
        cond.modifier = op.mid(op.size() - 4, 3);
        op.chop(5);
    }
    // The grammar knows more operators than Shaper::conditionSql can turn into SQL; those it
    // cannot, such as fts or adj, are refused there with their own message.
    static const QStringList known = {"eq", "neq", "gt", "gte", "lt", "lte", "like", "ilike", "match", "imatch",
                                      "in", "is", "isdistinct", "cs", "cd", "ov", "fts", "plfts", "phfts", "wfts",
                                      "sl", "sr", "nxr", "nxl", "adj"};
    if (!known.contains(op)) syntaxError(what, expr, QString("unknown operator \"%1\"").arg(op));
    cond.op = op;
    return rest;
}

// {a,"b c"} → elements (PostgreSQL array literal, one level).
QStringList parseArrayLiteral(const QString &text, const QString &what) {
    // Splits at commas outside quotes. A backslash takes the next character literally, in quotes
    // or not, and {} is an empty list.
    if (!text.startsWith('{') || !text.endsWith('}')) syntaxError(what, text, "expected {…}");
    QStringList out;
    const QString body = text.mid(1, text.size() - 2);
    if (body.trimmed().isEmpty()) return out;
    QString cur;
    bool quoted = false, wasQuoted = false;
    for (int i = 0; i < body.size(); ++i) {
        const QChar ch = body.at(i);
        if (ch == '\\' && i + 1 < body.size()) {
            cur += body.at(++i);
            continue;
        }
        if (ch == '"') {
            quoted = !quoted;
            wasQuoted = true;
            continue;
        }
        if (ch == ',' && !quoted) {
            // Spaces around an unquoted element are dropped, those of a quoted one belong to it: {
            // a ,"b c"} gives a and b c.
            out << (wasQuoted ? cur : cur.trimmed());
            cur.clear();
            wasQuoted = false;
            continue;
        }
        cur += ch;
    }
    out << (wasQuoted ? cur : cur.trimmed());
    return out;
}

// One element of an in-list or a tree value: a quoted string followed by ',' or ')',
// or else an unquoted run up to ',' or ')'.
QString readListElement(Cursor &c) {
    const int start = c.pos;
    if (c.peek() == '"') {
        if (auto q = readQuoted(c)) {
            if (c.peek() == ',' || c.peek() == ')') return *q;
        }
        // Text behind the closing quote makes the quotes part of the value: "a"b is returned with
        // its quotes. Going back lets the plain run below read it from the start.
        c.pos = start;
    }
    while (!c.atEnd() && c.peek() != ',' && c.peek() != ')') ++c.pos;
    return c.s.mid(start, c.pos - start);
}

// Expects the cursor on '(' and leaves it behind ')'. Spaces are skipped only after the opening
// bracket, so (a, b) yields "a" and " b". () is an empty list, while (a,) has an empty second
// element.
QStringList readList(Cursor &c, const QString &whole, const QString &what) {
    if (!c.eat('(')) syntaxError(what, whole, "expected '('");
    while (!c.atEnd() && c.peek().isSpace()) ++c.pos;
    QStringList out;
    if (c.eat(')')) return out;
    for (;;) {
        out << readListElement(c);
        if (c.eat(',')) continue;
        if (c.eat(')')) return out;
        syntaxError(what, whole, "expected ',' or ')'");
    }
}

// Stores the value where its operator will look for it: list for in and for any/all, value
// otherwise. The words of is are lowered because the SQL builder compares them in lower case.
void fillValue(Condition &cond, const QString &value, const QString &whole, const QString &what) {
    if (cond.op == "in") {
        Cursor c{value};
        cond.list = readList(c, whole, what);
        if (!c.atEnd()) syntaxError(what, whole, "unexpected text after the list");
    } else if (!cond.modifier.isEmpty()) {
        cond.list = parseArrayLiteral(value, what);
    } else if (cond.op == "is") {
        const QString v = value.toLower();
        if (v != "null" && v != "true" && v != "false" && v != "unknown")
            syntaxError(what, whole, "is expects null, true, false or unknown");
        cond.value = v;
    } else {
        cond.value = value;
    }
}

Condition parseTreeInner(Cursor &c, bool isOr, bool negated, const QString &whole, int depth);

// A group needs its bracket right after the word, so a column named or, as in or.eq.1, is still
// read as a field.
Condition parseTreeElement(Cursor &c, const QString &whole, int depth) {
    bool negated = false;
    if (c.eat(QStringLiteral("not."))) negated = true;
    if ((c.startsWith("or(") || c.startsWith("and("))) {
        const bool isOr = c.startsWith("or(");
        // Steps over the word alone; parseTreeInner expects the cursor on the bracket.
        c.pos += isOr ? 2 : 3;
        return parseTreeInner(c, isOr, negated, whole, depth + 1);
    }
    Condition cond;
    cond.negated = negated;
    // field: quoted, or anything up to the next '.'
    if (auto q = readQuoted(c)) cond.field = *q;
    else {
        const int start = c.pos;
        while (!c.atEnd() && c.peek() != '.' && c.peek() != ',' && c.peek() != ')' && c.peek() != '(') ++c.pos;
        cond.field = c.s.mid(start, c.pos - start);
    }
    if (cond.field.isEmpty() || !c.eat('.')) syntaxError("logic tree", whole, "expected field.operator.value");
    // Negation may stand before the field and before the operator; two of them cancel out, as in
    // not.a.not.eq.1.
    if (c.eat(QStringLiteral("not."))) cond.negated = !cond.negated;
    const int opStart = c.pos;
    while (!c.atEnd() && c.peek() != '.') ++c.pos;
    const QString opText = c.s.mid(opStart, c.pos - opStart);
    if (!c.eat('.')) syntaxError("logic tree", whole, "expected operator.value");
    // splitOperator wants a dot, so one is put back. Its return value is empty here and dropped:
    // the real value is still ahead of the cursor.
    splitOperator(opText + ".", cond, "logic tree");
    // Lists and braces are read before the plain case because their commas would otherwise end the
    // element: id.in.(1,2) and tags.cs.{a,b} are one condition each.
    if (cond.op == "in") {
        cond.list = readList(c, whole, "logic tree");
    } else if (c.peek() == '{') {
        const int start = c.pos;
        while (!c.atEnd() && c.peek() != '}') ++c.pos;
        if (!c.eat('}')) syntaxError("logic tree", whole, "unterminated {");
        fillValue(cond, c.s.mid(start, c.pos - start), whole, "logic tree");
    } else {
        fillValue(cond, readListElement(c), whole, "logic tree");
    }
    return cond;
}

// The outermost tree has depth 1 and each group inside adds one, so the seventeenth is refused. An
// empty group () fails as well, since an element must have a field; the SQL builder can count on
// at least one child.
Condition parseTreeInner(Cursor &c, bool isOr, bool negated, const QString &whole, int depth) {
    if (depth > kMaxNesting)
        syntaxError("logic tree", whole, QString("logic trees nest deeper than %1 levels").arg(kMaxNesting));
    Condition tree;
    tree.kind = isOr ? Condition::Or : Condition::And;
    tree.negated = negated;
    if (!c.eat('(')) syntaxError("logic tree", whole, "expected '('");
    for (;;) {
        tree.children << parseTreeElement(c, whole, depth);
        if (c.eat(',')) continue;
        if (c.eat(')')) break;
        syntaxError("logic tree", whole, "expected ',' or ')'");
    }
    return tree;
}

// A comma at the end is tolerated: a,b, gives a and b. Empty text gives an empty list.
QStringList parseColumnsList(const QString &text) {
    QStringList out;
    Cursor c{text};
    while (!c.atEnd()) {
        QString name = readIdent(c);
        if (name.isEmpty()) syntaxError("columns", text);
        out << name;
        if (!c.eat(',') && !c.atEnd()) syntaxError("columns", text);
    }
    return out;
}

// Empty text, text that is no number and a number too large for 64 bits all fail the conversion
// and are refused like a negative one.
qint64 parseCount(const QString &key, const QString &value) {
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok || n < 0) syntaxError(key, value, "expected a non-negative integer");
    return n;
}

} // namespace

// The last step of a JSON path names the result, so data->a->>b comes out as b unless it has an
// alias. A cast does not change the key.
QString SelectItem::outputKey() const {
    if (!alias.isEmpty()) return alias;
    if (!jsonPath.isEmpty()) return jsonPath.last();
    return name;
}

// Splits before it decodes, so an encoded & or = stays inside its value, and turns '+' into a
// space before percent decoding, so %2B survives as a plus: a%2Bb+c becomes "a+b c". A part
// without '=' is a key with an empty value.
QList<QPair<QString, QString>> decodeQuery(const QString &rawQuery) {
    QList<QPair<QString, QString>> out;
    if (rawQuery.isEmpty()) return out;
    for (const QString &part : rawQuery.split('&', Qt::SkipEmptyParts)) {
        const int eq = part.indexOf('=');
        QString key = eq < 0 ? part : part.left(eq);
        QString value = eq < 0 ? QString() : part.mid(eq + 1);
        key.replace('+', ' ');
        value.replace('+', ' ');
        out.append({QUrl::fromPercentEncoding(key.toUtf8()), QUrl::fromPercentEncoding(value.toUtf8())});
    }
    return out;
}

// Parses the text without spaces, but gives the original to error messages. An empty select gives
// an empty list, which shaping reads as a star.
QList<SelectItem> parseSelect(const QString &select) {
    const QString s = stripWhitespaceOutsideQuotes(select);
    if (s.isEmpty()) return {};
    Cursor c{s};
    return parseItems(c, select, 0);
}

// Takes one leading not. and then the operator: not.eq.5 is a negated eq with the value 5.
Condition parseFilter(const QString &field, const QString &expression) {
    Condition cond;
    cond.field = field;
    QString expr = expression;
    if (expr.startsWith("not.")) {
        cond.negated = true;
        expr = expr.mid(4);
    }
    const QString value = splitOperator(expr, cond, "filter");
    fillValue(cond, value, expression, "filter");
    return cond;
}

Condition parseLogicTree(bool isOr, bool negated, const QString &expression) {
    Cursor c{expression};
    Condition tree = parseTreeInner(c, isOr, negated, expression, 1);
    if (!c.atEnd()) syntaxError("logic tree", expression, "unexpected text after ')'");
    return tree;
}

// Also serves the array operators of the SQL builder, which put the body of a {…} value in
// brackets to split it here.
QStringList parseInList(const QString &list) {
    Cursor c{list};
    QStringList out = readList(c, list, "filter");
    if (!c.atEnd()) syntaxError("filter", list, "unexpected text after the list");
    return out;
}

// Reads terms such as rel(col).desc.nullslast. When no null order is given, nullsFirst stays unset
// and orderSql derives it from the direction.
QList<OrderTerm> parseOrder(const QString &order) {
    QList<OrderTerm> out;
    Cursor c{order};
    while (!c.atEnd()) {
        OrderTerm term;
        QString name = readIdent(c);
        if (name.isEmpty()) syntaxError("order", order);
        if (c.peek() == '(' || c.peek() == '!') {
            // to-one embed: rel(col)
            while (c.peek() == '!') {
                // Hints are accepted and dropped; the relation is later resolved by its name
                // alone.
                ++c.pos;
                readIdent(c);
            }
            if (!c.eat('(')) syntaxError("order", order);
            term.relation = name;
            name = readIdent(c);
            if (name.isEmpty() || !c.eat(')')) syntaxError("order", order);
        }
        while (c.startsWith("->")) {
            // JSON paths in order terms are kept as part of the field text.
            c.pos += 2;
            const bool asText = c.eat('>');
            // The arrows are put back into the name because Shaper::columnExpr splits the field at
            // them itself.
            name += asText ? "->>" : "->";
            name += readIdent(c);
        }
        term.field = name;
        while (c.eat('.')) {
            const QString m = readIdent(c);
            if (m == "asc") term.desc = false;
            else if (m == "desc") term.desc = true;
            else if (m == "nullsfirst") term.nullsFirst = true;
            else if (m == "nullslast") term.nullsFirst = false;
            else syntaxError("order", order, QString("unknown modifier \"%1\"").arg(m));
        }
        out << term;
        if (!c.eat(',') && !c.atEnd()) syntaxError("order", order);
    }
    return out;
}

// Keys with a fixed meaning are handled first; what remains is taken as a filter on a column, so
// an unknown parameter without an operator is a syntax error. For a repeated select, columns,
// limit or offset the last one wins, while filters and order terms add up.
ParsedQuery parseQuery(const QString &rawQuery) {
    ParsedQuery q;
    q.plain = decodeQuery(rawQuery);
    for (const auto &[key, value] : q.plain) {
        if (key == "select") {
            q.hasSelect = true;
            q.select = parseSelect(value);
            continue;
        }
        if (key == "columns") {
            q.columns = parseColumnsList(value);
            continue;
        }
        if (key == "on_conflict") {
            q.onConflict = parseColumnsList(value);
            continue;
        }
        // The last part of the key says what it is, the parts before it name the embed:
        // posts.comments.limit is the limit of level posts.comments, and plain limit that of level
        // "".
        QStringList parts = key.split('.');
        const QString last = parts.takeLast();
        bool negatedTree = false;
        // posts.not.or is a negated or on level posts, so not must leave the path before it is
        // joined.
        if ((last == "or" || last == "and") && !parts.isEmpty() && parts.last() == "not") {
            parts.removeLast();
            negatedTree = true;
        }
        // The lookup creates the level when it is new. checkLevels later goes through these keys
        // to find parameters for embeds that were not selected.
        LevelParams &level = q.levels[parts.join('.')];
        if (last == "order") level.order += parseOrder(value);
        else if (last == "limit") level.limit = parseCount(key, value);
        else if (last == "offset") level.offset = parseCount(key, value);
        else if (last == "or" || last == "and") {
            QString v = value;
            bool neg = negatedTree;
            level.filters << parseLogicTree(last == "or", neg, v);
        } else {
            level.filters << parseFilter(last, value);
        }
    }
    return q;
}

} // namespace kestrin::standin::rest
