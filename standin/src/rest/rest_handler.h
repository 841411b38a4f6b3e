#pragma once
// The REST interface over the store: reads with embeds and filters, writes,
// upserts and remote procedures, answering as the hosted backend does.

#include "http/http_types.h"
#include "rest/postgrest_query.h"
#include "rights/row_policy.h"
#include "store.h"

#include <QSet>
#include <functional>

namespace kestrin::standin {

using RpcHandler = std::function<nlohmann::ordered_json(StandinContext &ctx, const nlohmann::ordered_json &args)>;

namespace rest {

// The server answers one request at a time, so one request must not hold
// everyone else up for long.
//
// Rows a write request (an insert or upsert body, the rows an update or
// delete reaches) may write. The app's largest writes are a school's
// children: a month's invoice lines, a class marked present, an incident's
// children — hundreds at most. 5000 is ten times a large school and as many
// rows as one read may answer, and takes a few seconds here, inside the time
// limit; an insert of 50,000 children took 23 s and 400,000 over 180 s.
constexpr qint64 kMaxWriteRows = 5000;
// Rows one read may produce across its embeds (the reads of the app page far below it).
constexpr qint64 kMaxReadRows = 5000;
// The hosted database's statement timeout for signed-in requests.
constexpr int kStatementTimeoutMs = 8000;

// What one request may cost: the rows a read produces, counted across all
// its embeds, and the rows a write writes (0: no limit), and the time its
// statements take, reads and writes alike (0: no limit). Past any of them the
// request is cancelled as the hosted database cancels a statement at its
// timeout: 500, code 57014, and a write keeps nothing. Tests set a short time
// limit through StandinServer::setRequestBudget.
struct RequestBudget {
    qint64 maxRows = kMaxReadRows;
    int statementTimeoutMs = kStatementTimeoutMs;
    qint64 maxWriteRows = kMaxWriteRows;
};

class RestHandler {
public:
    explicit RestHandler(Store &store) : m_store(store) {}
    // Any argument names are accepted.
    void registerRpc(const QString &name, RpcHandler handler) {
        m_rpcs.insert(name, std::move(handler));
        m_rpcParameters.remove(name);
    }
    // Only these argument names are accepted; others answer as an unknown function.
    void registerRpc(const QString &name, const QStringList &parameters, RpcHandler handler) {
        m_rpcs.insert(name, std::move(handler));
        m_rpcParameters.insert(name, parameters);
    }
    bool hasRpc(const QString &name) const { return m_rpcs.contains(name) && !m_withheld.contains(name); }
    // Procedures answered as unknown ones (404 PGRST202), as a backend that
    // does not have them answers.
    void setWithheldRpcs(const QSet<QString> &names) { m_withheld = names; }
    void setBudget(const RequestBudget &budget) { m_budget = budget; }
    RequestBudget budget() const { return m_budget; }

    // path: the part after /rest/v1
    HttpResponse handle(const RecordedRequest &req, const QString &path, StandinContext &ctx);

    // The error body of the REST interface.
    static HttpResponse errorResponse(const StandinError &e);

private:
    HttpResponse read(const RecordedRequest &req, const Table &table, bool head);
    HttpResponse insert(const RecordedRequest &req, const Table &table);
    HttpResponse update(const RecordedRequest &req, const Table &table);
    HttpResponse remove(const RecordedRequest &req, const Table &table);
    HttpResponse rpc(const RecordedRequest &req, const QString &name, StandinContext &ctx);
    QString reachable(const Table &table, rights::Command command, const QString &filters) const;
    HttpResponse writeAnswer(const RecordedRequest &req, const Table &table, const ParsedQuery &q,
                             const QList<nlohmann::ordered_json> &written, int statusWithBody, int statusMinimal);

    Store &m_store;
    QHash<QString, RpcHandler> m_rpcs;
    QHash<QString, QStringList> m_rpcParameters;
    QSet<QString> m_withheld;
    RequestBudget m_budget;
};

// Shapes rows of a table by a select list (embeds resolved through the
// catalog's foreign keys); used by reads and by written representations.
struct Relationship;

class Shaper {
public:
    Shaper(Store &store, const ParsedQuery &q, qint64 maxRows = 0) : m_store(store), m_q(q), m_maxRows(maxRows) {}
    // Rows of `table` matching the level's filters plus an extra condition.
    // All: every matching row; Paged: with the level's limit and offset in
    // SQL; Count: one row {"count": n}.
    enum class FetchMode { All, Paged, Count };
    QList<nlohmann::ordered_json> fetch(const Table &table, const QString &path, const QString &extraWhere,
                                        const QList<nlohmann::ordered_json> &extraParams, bool withOrder = true,
                                        FetchMode mode = FetchMode::All);
    // Shapes rows; drops rows whose inner embeds are empty and applies the
    // level's embed-presence filters. Does not apply limit/offset.
    QList<nlohmann::ordered_json> shape(const Table &table, const QList<nlohmann::ordered_json> &rows,
                                        const QList<SelectItem> &items, const QString &path);
    QString whereSql(const Table &table, const QList<Condition> &conds, QList<nlohmann::ordered_json> &params,
                     const QString &alias, QList<Condition> *embedConds = nullptr);
    QString orderSql(const Table &table, const QList<OrderTerm> &order, QList<nlohmann::ordered_json> &params,
                     const QString &alias);

private:
    static FetchMode fetchModeOf(const SelectItem &item, const Relationship &r, const Table &target);
    QString conditionSql(const Table &table, const Condition &c, QList<nlohmann::ordered_json> &params,
                         const QString &alias, QList<Condition> *embedConds, bool topLevel);
    QString columnExpr(const Table &table, const QString &field, QList<nlohmann::ordered_json> &params,
                       const QString &alias, const Column **colOut);
    nlohmann::ordered_json filterValue(const Column *col, const QString &text);

    Store &m_store;
    const ParsedQuery &m_q;
    qint64 m_maxRows = 0;   // rows this request may produce across its embeds (0: any number)
    qint64 m_rows = 0;
};

struct Relationship {
    enum Cardinality { ManyToOne, OneToMany, OneToOne, ManyToMany };
    Cardinality cardinality = ManyToOne;
    const Table *target = nullptr;
    ForeignKey fk;              // the key that joins (for m2m: junction → parent)
    bool fkOnParent = false;    // the parent holds the key
    const Table *junction = nullptr;
    ForeignKey junctionToTarget;
    bool toOne() const { return cardinality == ManyToOne || cardinality == OneToOne; }
};

// Throws StandinError 400 PGRST200 (none) or 300 PGRST201 (several).
Relationship resolveRelationship(Store &store, const Table &parent, const QString &name, const QString &hint);

QString quoteIdent(const QString &name);

} // namespace rest
} // namespace kestrin::standin
