#pragma once
// Row policies of the stand-in's tables, written beside each table in
// standin/schema/*.sql the way the hosted database writes them:
//
//   ALTER TABLE children ENABLE ROW LEVEL SECURITY;
//   CREATE POLICY children_read ON children FOR SELECT USING (is_staff(school_id));
//   CREATE POLICY children_write ON children FOR ALL
//       USING (has_role(school_id, 'super_admin', 'admin', 'headmaster'))
//       WITH CHECK (has_role(school_id, 'super_admin', 'admin', 'headmaster'));
//
// Expressions are SQLite expressions over the row's columns (written bare;
// inner tables of a subquery get their own alias) and the caller's functions
// auth_uid(), auth_role(), is_member(school), is_staff(school) and
// has_role(school, role, ...) (rights/row_rights.h). A table with row
// security and no policy for a command allows nothing of it; a table without
// row security is open (only tables that tests add themselves).

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace kestrin::standin::rights {

enum class Command { Select, Insert, Update, Delete };

struct Policy {
    QString name;
    QString table;
    QString command = "ALL";          // ALL, SELECT, INSERT, UPDATE, DELETE
    QStringList roles{"public"};      // public, anon, authenticated
    QString usingExpr;                // rows that may be seen / changed / deleted
    QString checkExpr;                // rows that may be written
    bool appliesTo(Command c) const;
    bool appliesToRole(const QString &role) const;
};

struct TableRights {
    bool enabled = false;
    QList<Policy> policies;
};

using RightsCatalog = QHash<QString, TableRights>;

struct PolicySyntaxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Takes the policy statements (CREATE POLICY, ALTER TABLE … ENABLE/DISABLE
// ROW LEVEL SECURITY) out of a schema script, records them in `into`, and
// answers the rest of the script for SQLite. Throws PolicySyntaxError.
QString takePolicies(const QString &script, RightsCatalog &into);

// The SQL condition a command's rows must meet for a caller of `role`
// ("anon" or "authenticated"): the policies' expressions joined with OR.
// Empty when the table has no row security; "0" when no policy grants it.
//   usingCondition: rows a SELECT sees, an UPDATE or DELETE reaches.
//   checkCondition: rows an INSERT or UPDATE may leave behind (a policy
//                   without WITH CHECK uses its USING expression).
QString usingCondition(const TableRights *rights, Command command, const QString &role);
QString checkCondition(const TableRights *rights, Command command, const QString &role);

} // namespace kestrin::standin::rights
