/*
 * Chained calls collect a method, an ordered list of query parameters, headers, preferences and a
 * body; the request is then assembled from them in one step and the server's response becomes JSON
 * or an exception. Filter values are turned into text first, quoted where they stand inside a list
 * or a condition tree, and percent-encoded only when the URL is built. The calls mostly append to
 * shared state, so order counts: a write has to be chosen before select() for the written rows to
 * be asked for. Building and decoding need no client; only execute() does.
 */
#include "postgrest_builder.h"
#include "support/network_json.h"

#include "backend_errors.h"
#include "supabase_client.h"

#include <QSet>

namespace kestrin {

using json = nlohmann::ordered_json;

namespace {

// Strings are quoted so that a comma or brace inside one stays part of its element, while null
// stays bare and so differs from the text "null". For example ["a,b", null, 3] gives
// {"a,b",null,3}, and an empty array gives {}.
QString arrayLiteral(const json &array) {
    QStringList parts;
    for (const auto &element : array) {
        if (element.is_string()) {
            const QString text = QString::fromStdString(element.get<std::string>());
            parts << PostgrestBuilder::quote(text);
        } else if (element.is_null()) {
            parts << QStringLiteral("null");
        } else {
            parts << QString::fromStdString(element.dump());
        }
    }
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Each value decides through quoted() whether it needs quotes: the number 1 and the text a,b give
// (1,"a,b"). No values give ().
QString listLiteral(const QList<FilterValue> &values) {
    QStringList parts;
    parts.reserve(values.size());
    for (const auto &v : values)
        parts << v.quoted();
    return QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Whitespace outside double quotes carries no meaning in a select list.
QString cleanSelect(const QString &columns) {
    QString out;
    out.reserve(columns.size());
    // Every double quote flips the state, so spaces inside a quoted name survive: id, "full name"
    // becomes id,"full name". A doubled quote flips it twice and changes nothing.
    bool quoted = false;
    for (const QChar c : columns) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && c.isSpace())
            continue;
        out += c;
    }
    return out;
}

// Reads one field of an error body without throwing: a non-object, a missing key or a JSON null
// gives a null string, and a value of another type gives its JSON text, so a numeric code 42 reads
// as "42".
QString fieldText(const json &value, const char *key) {
    if (!value.is_object())
        return {};
    auto it = value.find(key);
    if (it == value.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

} // namespace

FilterValue::FilterValue(const json &value) {
    if (value.is_string()) {
        m_text = QString::fromStdString(value.get<std::string>());
        m_kind = Kind::Text;
    } else if (value.is_null()) {
        m_text = QStringLiteral("null");
        m_kind = Kind::Null;
    } else if (value.is_boolean()) {
        m_text = value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        m_kind = Kind::Boolean;
    } else if (value.is_number()) {
        m_text = QString::fromStdString(value.dump());
        m_kind = Kind::Number;
    } else if (value.is_array()) {
        // The array literal counts as text, so within a list or tree it is quoted once more as a
        // whole: ["a"] is {"a"} at the top level and "{\"a\"}" inside.
        m_text = arrayLiteral(value);
        m_kind = Kind::Text;
    } else {
        m_text = QString::fromStdString(value.dump());
        m_kind = Kind::Text;
    }
}

// The kind, not the characters, decides on the quotes: a real null is written null, the text null
// is written "null".
QString FilterValue::quoted() const {
    return m_kind == Kind::Text ? PostgrestBuilder::quote(m_text) : m_text;
}

// The column goes in unescaped, only the value is quoted: column name, operator eq and the text
// a,b give name.eq."a,b".
FilterCondition FilterCondition::op(const QString &column, const char *op, const FilterValue &v) {
    FilterCondition c;
    c.m_text = column + QLatin1Char('.') + QLatin1String(op) + QLatin1Char('.') + v.quoted();
    return c;
}

FilterCondition FilterCondition::isNull(const QString &column) {
    FilterCondition c;
    c.m_text = column + QStringLiteral(".is.null");
    return c;
}

FilterCondition FilterCondition::notIsNull(const QString &column) {
    FilterCondition c;
    c.m_text = column + QStringLiteral(".not.is.null");
    return c;
}

FilterCondition FilterCondition::in(const QString &column, const QList<FilterValue> &values) {
    FilterCondition c;
    c.m_text = column + QStringLiteral(".in.") + listLiteral(values);
    return c;
}

// A nested condition already carries its own and/or word, so trees join like plain conditions:
// (a.eq.1,and(b.eq.2,c.eq.3)).
static QString joinConditions(const QList<FilterCondition> &conditions) {
    QStringList parts;
    for (const auto &c : conditions)
        parts << c.toString();
    return QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

FilterCondition FilterCondition::allOf(const QList<FilterCondition> &conditions) {
    FilterCondition c;
    c.m_text = QStringLiteral("and") + joinConditions(conditions);
    return c;
}

FilterCondition FilterCondition::anyOf(const QList<FilterCondition> &conditions) {
    FilterCondition c;
    c.m_text = QStringLiteral("or") + joinConditions(conditions);
    return c;
}

PostgrestBuilder::PostgrestBuilder(SupabaseClient *client, QString restUrl, QString schema, QString relation,
                                   bool isRpc)
    : m_client(client), m_restUrl(std::move(restUrl)), m_schema(std::move(schema)), m_relation(std::move(relation)),
      m_isRpc(isRpc) {}

PostgrestBuilder &PostgrestBuilder::select(const QString &columns) {
    // A request has one select list, so a later call replaces the earlier one.
    m_params.removeIf([](const auto &p) { return p.first == QLatin1String("select"); });
    m_params.prepend({QStringLiteral("select"), cleanSelect(columns)});
    // Reads and procedure calls return their result anyway; a table write needs this preference to
    // answer its rows.
    if (m_method != "GET" && !m_isRpc)
        addPrefer(QStringLiteral("return=representation"));
    return *this;
}

// Gathers the keys of all rows in the order they first appear, each once: [{"a":1},{"b":2,"a":3}]
// gives "a","b". Keys are quoted so that a comma in a name does not split it. A single object, or
// an array without any keys, adds no parameter.
static void addColumns(QList<std::pair<QString, QString>> &params, const json &rows) {
    if (!rows.is_array())
        return;
    QStringList columns;
    QSet<QString> seen;
    for (const auto &row : rows) {
        if (!row.is_object())
            continue;
        for (auto it = row.begin(); it != row.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            if (!seen.contains(key)) {
                seen.insert(key);
                columns << PostgrestBuilder::quote(key);
            }
        }
    }
    if (!columns.isEmpty())
        params.append({QStringLiteral("columns"), columns.join(QLatin1Char(','))});
}

PostgrestBuilder &PostgrestBuilder::insert(const json &rows) {
    m_method = "POST";
    // dump() throws when a string in the rows is not valid UTF-8, so such data fails here and not
    // on sending.
    m_body = QByteArray::fromStdString(rows.dump());
    addColumns(m_params, rows);
    return *this;
}

// Which rows change is decided by the filters chained to the builder; nothing here demands that
// there are any.
PostgrestBuilder &PostgrestBuilder::update(const json &values) {
    m_method = "PATCH";
    m_body = QByteArray::fromStdString(values.dump());
    return *this;
}

PostgrestBuilder &PostgrestBuilder::upsert(const json &rows, const QString &onConflict, bool ignoreDuplicates) {
    m_method = "POST";
    m_body = QByteArray::fromStdString(rows.dump());
    // The method is the same POST as for insert(); this preference is what tells the server to
    // resolve conflicts instead of failing on them.
    addPrefer(ignoreDuplicates ? QStringLiteral("resolution=ignore-duplicates")
                               : QStringLiteral("resolution=merge-duplicates"));
    if (!onConflict.isEmpty())
        m_params.append({QStringLiteral("on_conflict"), cleanSelect(onConflict)});
    addColumns(m_params, rows);
    return *this;
}

PostgrestBuilder &PostgrestBuilder::remove() {
    m_method = "DELETE";
    // Drops the payload of a write chosen earlier on the same builder. Parameters and preferences
    // stay.
    m_body.clear();
    return *this;
}

// Appends and never replaces, so two filters on one column both apply: gte 3 and lt 6 on age give
// age=gte.3&age=lt.6. The value is not quoted, as nothing follows it in its parameter;
// encodeQuery() escapes it later.
PostgrestBuilder &PostgrestBuilder::filter(const QString &column, const QString &op, const FilterValue &value) {
    m_params.append({column, op + QLatin1Char('.') + value.text()});
    return *this;
}

PostgrestBuilder &PostgrestBuilder::inFilter(const QString &column, const QList<FilterValue> &values) {
    m_params.append({column, QStringLiteral("in.") + listLiteral(values)});
    return *this;
}

// Every entry is taken as text and therefore quoted: the strings 1 and 2 give in.("1","2"), where
// numbers would give in.(1,2).
PostgrestBuilder &PostgrestBuilder::inFilter(const QString &column, const QStringList &values) {
    QList<FilterValue> list;
    list.reserve(values.size());
    for (const auto &v : values)
        list.append(FilterValue(v));
    return inFilter(column, list);
}

PostgrestBuilder &PostgrestBuilder::isNull(const QString &column) {
    m_params.append({column, QStringLiteral("is.null")});
    return *this;
}

PostgrestBuilder &PostgrestBuilder::notIsNull(const QString &column) {
    m_params.append({column, QStringLiteral("not.is.null")});
    return *this;
}

// The parameter name already says "or", so the value is just the bracketed list, unlike anyOf(),
// which puts the word in front. With a referenced table the name becomes, for example, schools.or.
PostgrestBuilder &PostgrestBuilder::orFilter(const QList<FilterCondition> &conditions, const QString &referencedTable) {
    const QString key = referencedTable.isEmpty() ? QStringLiteral("or") : referencedTable + QStringLiteral(".or");
    m_params.append({key, joinConditions(conditions)});
    return *this;
}

PostgrestBuilder &PostgrestBuilder::order(const QString &column, bool ascending, bool nullsFirst,
                                          const QString &referencedTable) {
    const QString key = referencedTable.isEmpty() ? QStringLiteral("order") : referencedTable + QStringLiteral(".order");
    const QString term = column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc")) +
                         (nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast"));
    // Sort keys for the same table share one parameter, so a second call extends it:
    // order=name.asc.nullslast,id.desc.nullslast. Earlier calls take precedence in sorting.
    for (auto &p : m_params) {
        if (p.first == key) {
            p.second += QLatin1Char(',') + term;
            return *this;
        }
    }
    m_params.append({key, term});
    return *this;
}

PostgrestBuilder &PostgrestBuilder::limit(int count, const QString &referencedTable) {
    const QString key = referencedTable.isEmpty() ? QStringLiteral("limit") : referencedTable + QStringLiteral(".limit");
    // Only the limit of the same table is replaced; one set for another table has a different key
    // and stays.
    m_params.removeIf([&](const auto &p) { return p.first == key; });
    m_params.append({key, QString::number(count)});
    return *this;
}

// Both ends are included: range(10, 19) gives offset=10 and limit=10. It replaces an earlier
// top-level limit or offset, while limits of referenced tables stay.
PostgrestBuilder &PostgrestBuilder::range(int from, int to) {
    m_params.removeIf([](const auto &p) { return p.first == QLatin1String("offset") || p.first == QLatin1String("limit"); });
    m_params.append({QStringLiteral("offset"), QString::number(from)});
    m_params.append({QStringLiteral("limit"), QString::number(to - from + 1)});
    return *this;
}

// The row count is checked by the server, which learns of it through the Accept header set in
// buildRequest().
PostgrestBuilder &PostgrestBuilder::single() {
    m_shape = ResultShape::Single;
    return *this;
}

// Sends no special header; decodeResponse() counts the rows once they have arrived. A write that
// answers too many rows has thus already been carried out when the exception is thrown.
PostgrestBuilder &PostgrestBuilder::maybeSingle() {
    m_shape = ResultShape::MaybeSingle;
    return *this;
}

// A header set here wins over the one buildRequest() would add. Setting Prefer this way therefore
// drops all preferences collected by select() and upsert().
PostgrestBuilder &PostgrestBuilder::header(const QByteArray &name, const QByteArray &value) {
    setHeader(m_headers, name, value);
    return *this;
}

void PostgrestBuilder::addPrefer(const QString &preference) {
    if (!m_prefer.contains(preference))
        m_prefer.append(preference);
}

// Escaping the backslash as well as the quote keeps a trailing backslash from swallowing the
// closing quote: a"b\c becomes "a\"b\\c".
QString PostgrestBuilder::quote(const QString &text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString PostgrestBuilder::containsPattern(const QString &userText) {
    QString out;
    out.reserve(userText.size() + 4);
    out += QLatin1Char('*');
    for (const QChar c : userText) {
        // The % and _ of the user's text are escaped to match literally, and its * turns into an
        // unescaped _: the text 50%* gives *50\%_*. Empty text gives **, which matches any text.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c == QLatin1Char('*') ? QLatin1Char('_') : c;
    }
    out += QLatin1Char('*');
    return out;
}

QByteArray PostgrestBuilder::encodeQuery(const QList<std::pair<QString, QString>> &params) {
    // These characters structure select lists, in lists and condition trees, so they stay
    // readable. The ones that would break up the query do not: a+b&c becomes a%2Bb%26c.
    static const QByteArray kKeep = ",()*:!";
    QByteArray out;
    for (const auto &[name, value] : params) {
        if (!out.isEmpty())
            out += '&';
        out += name.toUtf8().toPercentEncoding(kKeep);
        out += '=';
        out += value.toUtf8().toPercentEncoding(kKeep);
    }
    return out;
}

HttpRequest PostgrestBuilder::buildRequest() const {
    HttpRequest request;
    request.method = m_method;
    QString path = m_restUrl + (m_isRpc ? QStringLiteral("/rpc/") : QStringLiteral("/"));
    // No character is exempted here, so a slash in the name becomes %2F and the name stays one
    // path segment.
    path += QString::fromLatin1(m_relation.toUtf8().toPercentEncoding());
    QUrl url(path);
    const QByteArray query = encodeQuery(m_params);
    // The query is already encoded, so strict mode has nothing to repair. An empty one is not set,
    // which keeps a bare "?" off the URL.
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    request.url = url;
    request.headers = m_headers;
    // PostgREST takes the schema from a different header for reads than for other methods.
    if (m_method == "GET" || m_method == "HEAD") {
        setHeaderIfAbsent(request.headers, "Accept-Profile", m_schema.toUtf8());
    } else {
        setHeaderIfAbsent(request.headers, "Content-Profile", m_schema.toUtf8());
        setHeaderIfAbsent(request.headers, "Content-Type", "application/json");
    }
    // MaybeSingle is left out on purpose: with this header the server would answer an error for no
    // rows, which that shape has to return as null.
    if (m_shape == ResultShape::Single)
        setHeaderIfAbsent(request.headers, "Accept", "application/vnd.pgrst.object+json");
    if (!m_prefer.isEmpty())
        setHeaderIfAbsent(request.headers, "Prefer", m_prefer.join(QLatin1Char(',')).toUtf8());
    request.body = m_body;
    // A procedure called without arguments still gets an empty JSON object as its body.
    if (m_isRpc && request.body.isEmpty())
        request.body = "{}";
    return request;
}

json PostgrestBuilder::decodeResponse(const HttpResponse &response, ResultShape shape) {
    if (!response.isSuccess()) {
        json body = parseNetworkJson(response.body);
        QString message, code, details, hint;
        // Either field marks the body as the interface's own error. Anything else, such as a
        // proxy's HTML page, becomes the message as it stands, with the HTTP status as the code.
        if (body.is_object() && (body.contains("message") || body.contains("code"))) {
            message = fieldText(body, "message");
            code = fieldText(body, "code");
            details = fieldText(body, "details");
            hint = fieldText(body, "hint");
        } else {
            body = response.body.isEmpty() ? json(nullptr) : json(response.body.toStdString());
            message = response.body.isEmpty() ? QStringLiteral("The server answered with status %1").arg(response.status)
                                              : QString::fromUtf8(response.body);
            code = QString::number(response.status);
        }
        // Decided after the body is read, so a failing server's own message is kept too: 503 gives
        // a NetworkException, 409 a PostgrestException.
        if (response.status >= 500)
            throw NetworkException(message, code, response.status, std::move(body));
        throw PostgrestException(message, code, response.status, details, hint, std::move(body));
    }

    // Writes that answer no rows (201, 204, or 200 for an upsert that only updated).
    if (response.body.trimmed().isEmpty())
        return nullptr;

    json parsed = parseNetworkJson(response.body);
    if (parsed.is_discarded())
        throw PostgrestException(QStringLiteral("The server's answer is not valid JSON"), QStringLiteral("invalid_response"),
                                 response.status);
    // No rows give null and one row is unwrapped from its array. Several rows throw the same code
    // that single() fails with, and status 406 although the response itself was a success. A
    // result that is not an array is returned as it is.
    if (shape == ResultShape::MaybeSingle && parsed.is_array()) {
        if (parsed.empty())
            return nullptr;
        if (parsed.size() == 1)
            return std::move(parsed[0]);
        const QString details = QStringLiteral("Results contain %1 rows, application/vnd.pgrst.object+json requires 1 row")
                                    .arg(parsed.size());
        throw PostgrestException(QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                                 QStringLiteral("PGRST116"), 406, details);
    }
    return parsed;
}

// Not a coroutine itself, so a missing client throws at the call and not when the task is awaited.
// The request is also built at once, and later changes to the builder do not reach it.
QCoro::Task<json> PostgrestBuilder::execute() const {
    if (!m_client)
        throw std::logic_error("PostgrestBuilder::execute without a client");
    return m_client->executeRest(buildRequest(), m_shape);
}

} // namespace kestrin
