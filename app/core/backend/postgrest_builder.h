#pragma once

// Queries of the REST interface (tables, views and remote procedures),
// built by chaining and sent with execute().
//
//   auto rows = co_await client.from("user_roles")
//                   .select("id, role, schools!user_roles_school_id_fkey(name)")
//                   .eq("user_id", userId).eq("is_active", true)
//                   .execute();
//
// Values are always encoded so that no text can change the request: query
// values are percent-encoded here ('+' becomes %2B), and values inside
// in.(...) lists and or=(...) trees are double-quoted with '\' and '"'
// escaped. Column names and select lists come from code, never from users.

#include "http_transport.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <concepts>
#include <initializer_list>
#include <utility>

namespace kestrin {

class SupabaseClient;

// A value compared in a filter. Numbers, booleans and null are written bare;
// text is written verbatim at the top level and quoted inside lists and trees.
class FilterValue {
public:
    enum class Kind { Text, Number, Boolean, Null };

    FilterValue(const QString &text) : m_text(text), m_kind(Kind::Text) {}
    FilterValue(const char *text) : m_text(QString::fromUtf8(text)), m_kind(Kind::Text) {}
    FilterValue(std::nullptr_t) : m_text(QStringLiteral("null")), m_kind(Kind::Null) {}
    template<class T>
        requires std::same_as<T, bool>
    FilterValue(T value) : m_text(value ? QStringLiteral("true") : QStringLiteral("false")), m_kind(Kind::Boolean) {}
    template<std::integral T>
        requires(!std::same_as<T, bool>)
    FilterValue(T value) : m_text(QString::number(value)), m_kind(Kind::Number) {}
    template<std::floating_point T>
    FilterValue(T value) : m_text(QString::fromStdString(nlohmann::ordered_json(double(value)).dump())), m_kind(Kind::Number) {}
    // Strings, numbers, booleans and null as above; arrays become a PostgreSQL
    // array literal; objects are sent as their JSON text.
    FilterValue(const nlohmann::ordered_json &value);

    Kind kind() const { return m_kind; }
    // The value as written after "op." at the top level of a query.
    const QString &text() const { return m_text; }
    // The value as written inside in.(...) and or=(...): text quoted and escaped.
    QString quoted() const;

private:
    QString m_text;
    Kind m_kind;
};

// One condition of an or=(...) / and=(...) tree, or a nested tree.
class FilterCondition {
public:
    static FilterCondition eq(const QString &column, const FilterValue &v) { return op(column, "eq", v); }
    static FilterCondition neq(const QString &column, const FilterValue &v) { return op(column, "neq", v); }
    static FilterCondition gt(const QString &column, const FilterValue &v) { return op(column, "gt", v); }
    static FilterCondition gte(const QString &column, const FilterValue &v) { return op(column, "gte", v); }
    static FilterCondition lt(const QString &column, const FilterValue &v) { return op(column, "lt", v); }
    static FilterCondition lte(const QString &column, const FilterValue &v) { return op(column, "lte", v); }
    static FilterCondition like(const QString &column, const QString &pattern) { return op(column, "like", pattern); }
    static FilterCondition ilike(const QString &column, const QString &pattern) { return op(column, "ilike", pattern); }
    static FilterCondition isNull(const QString &column);
    static FilterCondition notIsNull(const QString &column);
    static FilterCondition in(const QString &column, const QList<FilterValue> &values);
    static FilterCondition allOf(const QList<FilterCondition> &conditions);
    static FilterCondition anyOf(const QList<FilterCondition> &conditions);

    // column.op.value, or and(...)/or(...) for a nested tree.
    QString toString() const { return m_text; }

private:
    static FilterCondition op(const QString &column, const char *op, const FilterValue &v);
    QString m_text;
};

class PostgrestBuilder {
public:
    enum class ResultShape { Rows, Single, MaybeSingle };

    // restUrl: the REST base ("https://host/rest/v1"); client: sends execute()
    // (may be null for a builder that is only inspected).
    PostgrestBuilder(SupabaseClient *client, QString restUrl, QString schema, QString relation, bool isRpc = false);

    // Reads the given columns (embeds allowed); after insert, update, upsert
    // or remove, asks the backend to answer the written rows with these columns.
    PostgrestBuilder &select(const QString &columns = QStringLiteral("*"));

    // Writes. Rows is one object or an array of objects; for an array the
    // union of all keys is sent as `columns`, so a key missing from one row is
    // written as NULL.
    PostgrestBuilder &insert(const nlohmann::ordered_json &rows);
    PostgrestBuilder &update(const nlohmann::ordered_json &values);
    // On a conflict with the primary key, or with the unique key of the
    // comma-separated onConflict columns, the row is updated (or skipped when
    // ignoreDuplicates).
    PostgrestBuilder &upsert(const nlohmann::ordered_json &rows, const QString &onConflict = {},
                             bool ignoreDuplicates = false);
    PostgrestBuilder &remove();
    PostgrestBuilder &delete_() { return remove(); }

    // Filters; column may name an embedded table's column ("potty_entries.kind").
    PostgrestBuilder &eq(const QString &column, const FilterValue &value) { return filter(column, "eq", value); }
    PostgrestBuilder &neq(const QString &column, const FilterValue &value) { return filter(column, "neq", value); }
    PostgrestBuilder &gt(const QString &column, const FilterValue &value) { return filter(column, "gt", value); }
    PostgrestBuilder &gte(const QString &column, const FilterValue &value) { return filter(column, "gte", value); }
    PostgrestBuilder &lt(const QString &column, const FilterValue &value) { return filter(column, "lt", value); }
    PostgrestBuilder &lte(const QString &column, const FilterValue &value) { return filter(column, "lte", value); }
    // '*' in the pattern matches any text (see containsPattern for user text).
    PostgrestBuilder &like(const QString &column, const QString &pattern) { return filter(column, "like", pattern); }
    PostgrestBuilder &ilike(const QString &column, const QString &pattern) { return filter(column, "ilike", pattern); }
    PostgrestBuilder &inFilter(const QString &column, const QList<FilterValue> &values);
    PostgrestBuilder &inFilter(const QString &column, const QStringList &values);
    PostgrestBuilder &isNull(const QString &column);
    PostgrestBuilder &notIsNull(const QString &column);
    PostgrestBuilder &orFilter(const QList<FilterCondition> &conditions, const QString &referencedTable = {});
    // Any operator, the value written verbatim after "op." (safe at the top level).
    PostgrestBuilder &filter(const QString &column, const QString &op, const FilterValue &value);

    // Several calls add keys in call order. The defaults (descending, nulls
    // last) are the order "by a column" without a stated direction.
    PostgrestBuilder &order(const QString &column, bool ascending = false, bool nullsFirst = false,
                            const QString &referencedTable = {});
    PostgrestBuilder &limit(int count, const QString &referencedTable = {});
    PostgrestBuilder &range(int from, int to);

    // Exactly one row: anything else fails with PGRST116 (a write is rolled back).
    PostgrestBuilder &single();
    // At most one row: none gives null, several fail with PGRST116.
    PostgrestBuilder &maybeSingle();

    // Adds a request header (kept as given: the client adds apikey and
    // Authorization only when absent).
    PostgrestBuilder &header(const QByteArray &name, const QByteArray &value);

    // The request as it will be sent, before the client's apikey and
    // Authorization headers.
    HttpRequest buildRequest() const;
    ResultShape shape() const { return m_shape; }

    // Sends the request. Answers the rows as a JSON array, one row as an
    // object (single / maybeSingle, null for none), the procedure's result,
    // or null for a write that answers no rows. Throws PostgrestException on a
    // refusal and NetworkException when the server is unreachable or fails.
    QCoro::Task<nlohmann::ordered_json> execute() const;

    // Decodes a response of the REST interface for the given shape (what
    // execute() does once the response arrived).
    static nlohmann::ordered_json decodeResponse(const HttpResponse &response, ResultShape shape);

    // A "contains" pattern for user text: LIKE wildcards in the text are
    // escaped, '*' (which the server reads as a wildcard and cannot escape)
    // becomes a one-character wildcard, and the text is wrapped in '*'.
    static QString containsPattern(const QString &userText);
    // '"' + text with '\' and '"' backslash-escaped + '"'.
    static QString quote(const QString &text);
    // Encodes name=value pairs into a query string: every byte outside
    // A-Z a-z 0-9 - . _ ~ and the separators , ( ) * : ! is percent-encoded.
    static QByteArray encodeQuery(const QList<std::pair<QString, QString>> &params);

private:
    void addPrefer(const QString &preference);

    SupabaseClient *m_client;
    QString m_restUrl;
    QString m_schema;
    QString m_relation;
    bool m_isRpc;
    QByteArray m_method = "GET";
    QList<std::pair<QString, QString>> m_params;
    HttpHeaders m_headers;
    QStringList m_prefer;
    QByteArray m_body;
    ResultShape m_shape = ResultShape::Rows;
    friend class SupabaseClient;
};

} // namespace kestrin
