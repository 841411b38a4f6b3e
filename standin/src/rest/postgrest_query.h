#pragma once
// The URL grammar of the REST interface: select lists with embeds, filters
// (with the quoting rules of in-lists and logic trees), order, limit and
// offset. Parsing only; nothing here touches the store.

#include "store.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin::standin::rest {

struct SelectItem {
    enum Kind { Star, Field, Embed };
    Kind kind = Field;
    QString alias;          // output key ("" = default)
    QString name;           // column, or relation for an embed
    QStringList jsonPath;   // json_col->a->>b: ["a","b"]
    bool jsonLastAsText = false;
    QString cast;           // col::text
    // embeds
    QString hint;
    bool inner = false;
    bool spread = false;
    QList<SelectItem> children;
    QString outputKey() const;
};

struct Condition {
    enum Kind { Leaf, And, Or };
    Kind kind = Leaf;
    bool negated = false;
    QString field;
    QString op;             // eq, neq, gt, gte, lt, lte, like, ilike, match, imatch, in, is, isdistinct, cs, cd, ov
    QString modifier;       // any / all, for eq(any) and friends
    QString value;          // the plain value (unquoted)
    QStringList list;       // for in and quantified ops
    QList<Condition> children;
};

struct OrderTerm {
    QString field;          // column, or column of a to-one embed when relation is set
    QString relation;
    bool desc = false;
    std::optional<bool> nullsFirst;
};

struct LevelParams {
    QList<Condition> filters;   // AND-ed
    QList<OrderTerm> order;
    std::optional<qint64> limit;
    std::optional<qint64> offset;
};

struct ParsedQuery {
    QList<SelectItem> select;             // empty = *
    bool hasSelect = false;
    QMap<QString, LevelParams> levels;    // key: embed path of aliases joined by '.', "" = top level
    QStringList columns;                  // columns= of bulk inserts
    QStringList onConflict;
    QList<QPair<QString, QString>> plain; // every decoded key/value, in order (for RPC GET arguments)
};

// Decodes a raw query string (percent-decoding, '+' as space) into key/value pairs, in order.
QList<QPair<QString, QString>> decodeQuery(const QString &rawQuery);

// Each throws StandinError (400 PGRST100) on a syntax error.
ParsedQuery parseQuery(const QString &rawQuery);
QList<SelectItem> parseSelect(const QString &select);
Condition parseFilter(const QString &field, const QString &expression);          // col=<expression>
Condition parseLogicTree(bool isOr, bool negated, const QString &expression);    // or=(…)
QList<OrderTerm> parseOrder(const QString &order);
QStringList parseInList(const QString &list);                                    // (a,"b,c")

} // namespace kestrin::standin::rest
