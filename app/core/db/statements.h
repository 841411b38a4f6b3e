#pragma once

// Building the SQL of the typed statements. Table and column names come from
// the table descriptions; every value is bound.

#include "connection.h"
#include "expression.h"
#include "table.h"

#include <QDateTime>

#include <optional>

namespace kestrin::sql {

enum class InsertMode {
    Insert,
    // Insert; when the primary key is taken, overwrite exactly the columns the companion gives.
    InsertOrUpdate,
};

// Checks the values for an insert, fills in the current-time defaults of the
// columns left out (at `now`), and builds the statement. Throws InvalidDataError.
Statement buildInsert(const TableDescription &table, const ColumnValues &values, InsertMode mode,
                      const QDateTime &now);
// Checks the values for an update and builds it; an empty value set gives an empty statement.
Statement buildUpdate(const TableDescription &table, const ColumnValues &values, const std::optional<Expr> &where);
Statement buildDelete(const TableDescription &table, const std::optional<Expr> &where);
// Selects every declared column, in column order.
Statement buildSelect(const TableDescription &table, const Query &query);
Statement buildCount(const TableDescription &table, const std::optional<Expr> &where);

} // namespace kestrin::sql
