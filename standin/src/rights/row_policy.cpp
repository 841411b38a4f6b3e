/*
 * Reads an SQL script, takes row level security switches and policies out of it into a catalog,
 * and later turns that catalog into SQL conditions for a table, command and role. takePolicies
 * cuts the script into statements, files those it recognises under their table, and returns the
 * remaining ones in order as script text. usingCondition and checkCondition then join the
 * expressions of the matching policies with OR. A policy that cannot be read raises
 * PolicySyntaxError instead of being skipped.
 */
#include "rights/row_policy.h"

#include <QRegularExpression>

namespace kestrin::standin::rights {

namespace {

// Each statement is kept twice: patterns are matched against `code`, so a comment between two
// keywords does not hide a statement, while `raw` is what takePolicies hands back.
struct Statement {
    QString raw;   // as written, comments included, without the ';'
    QString code;  // comments replaced by a space
};

// Splits a script at the semicolons outside quotes, comments and parentheses.
QList<Statement> splitStatements(const QString &script) {
    QList<Statement> out;
    Statement cur;
    int depth = 0;
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < n ? script.at(i + 1) : QChar();
        if (c == '-' && next == '-') {
            const qsizetype end = script.indexOf('\n', i);
            const qsizetype stop = end < 0 ? n : end;
            cur.raw += script.mid(i, stop - i);
            // The space keeps words apart where only a comment stood between them. The newline
            // itself is left for the next round, which copies it to both texts.
            cur.code += ' ';
            i = stop - 1;
            continue;
        }
        if (c == '/' && next == '*') {
            const qsizetype end = script.indexOf("*/", i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            cur.raw += script.mid(i, stop - i);
            cur.code += ' ';
            i = stop - 1;
            continue;
        }
        // Quoted text is copied whole, so a semicolon, parenthesis or -- inside it has no effect.
        if (c == '\'' || c == '"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (script.at(j) == c) {
                    // A doubled quote stands for one quote character and does not end the text:
                    // 'it''s; ok' stays one literal.
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype stop = j < n ? j + 1 : n;
            cur.raw += script.mid(i, stop - i);
            cur.code += script.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == '(') ++depth;
        // A stray closing parenthesis leaves the depth at 0. Below 0, no later semicolon would
        // count as a separator.
        if (c == ')' && depth > 0) --depth;
        if (c == ';' && depth == 0) {
            out << cur;
            cur = Statement{};
            continue;
        }
        cur.raw += c;
        cur.code += c;
    }
    // Text after the last semicolon is kept even if it is only blanks or comments; just a wholly
    // empty remainder is dropped.
    if (!cur.code.trimmed().isEmpty()) out << cur;
    else if (!cur.raw.isEmpty()) out << cur; // trailing comments
    return out;
}

// The parenthesised text that starts at `pos` (which holds '('); `pos` moves past it.
QString takeParenthesised(const QString &text, qsizetype &pos, const QString &what) {
    if (pos >= text.size() || text.at(pos) != '(') throw PolicySyntaxError(("expected ( after " + what).toStdString());
    int depth = 0;
    // Counts nesting up to the matching parenthesis, so "((a) OR (b))" yields "(a) OR (b)". Quoted
    // text is stepped over, since a parenthesis in a literal must not count. Comments need no care
    // here, because the caller passes text already freed of them.
    for (qsizetype i = pos; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == '\'' || c == '"') {
            qsizetype j = i + 1;
            while (j < text.size()) {
                if (text.at(j) == c) {
                    if (j + 1 < text.size() && text.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j;
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) {
            const QString inner = text.mid(pos + 1, i - pos - 1).simplified();
            pos = i + 1;
            if (inner.isEmpty()) throw PolicySyntaxError(("empty expression after " + what).toStdString());
            return inner;
        }
    }
    throw PolicySyntaxError(("unbalanced parentheses after " + what).toStdString());
}

QString unquote(QString name) {
    name = name.trimmed();
    if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"')) name = name.mid(1, name.size() - 2);
    if (name.startsWith("public.", Qt::CaseInsensitive)) name = name.mid(7);
    return name;
}

// Reads the fixed head with one pattern, then the clauses word by word in whatever order they
// come; `pos` marks how far the text is used up. A clause given twice replaces its earlier value.
Policy parsePolicy(const QString &code) {
    static const QRegularExpression head(
        R"(^\s*CREATE\s+POLICY\s+("[^"]+"|\w+)\s+ON\s+((?:public\.)?(?:"[^"]+"|\w+))\s*)",
        QRegularExpression::CaseInsensitiveOption);
    const auto m = head.match(code);
    if (!m.hasMatch()) throw PolicySyntaxError(("cannot read policy: " + code.simplified()).toStdString());
    Policy p;
    p.name = unquote(m.captured(1));
    p.table = unquote(m.captured(2));
    qsizetype pos = m.capturedEnd(0);
    // \G ties the match to `pos`. Without it the search would jump over unreadable text to the
    // next word; with it nextWord returns an empty string, `pos` stays put, and the caller throws.
    static const QRegularExpression word(R"(\G\s*(\w+)\s*)");
    auto nextWord = [&]() -> QString {
        const auto w = word.match(code, pos);
        if (!w.hasMatch()) return {};
        pos = w.capturedEnd(0);
        return w.captured(1).toUpper();
    };
    auto skipSpace = [&] {
        while (pos < code.size() && code.at(pos).isSpace()) ++pos;
    };
    for (;;) {
        skipSpace();
        if (pos >= code.size()) break;
        const QString w = nextWord();
        if (w == "AS") {
            const QString kind = nextWord();
            if (kind != "PERMISSIVE")
                throw PolicySyntaxError(("only permissive policies are supported: " + p.name).toStdString());
        } else if (w == "FOR") {
            p.command = nextWord();
            static const QStringList commands{"ALL", "SELECT", "INSERT", "UPDATE", "DELETE"};
            if (!commands.contains(p.command))
                throw PolicySyntaxError(("unknown command in policy " + p.name).toStdString());
        } else if (w == "TO") {
            // Named roles replace the ones the policy started with. They are stored in lower case,
            // and appliesToRole compares exactly, so role names must be passed in lower case.
            p.roles.clear();
            for (;;) {
                const QString role = nextWord().toLower();
                if (role.isEmpty()) throw PolicySyntaxError(("expected a role in policy " + p.name).toStdString());
                p.roles << role;
                skipSpace();
                if (pos < code.size() && code.at(pos) == ',') {
                    ++pos;
                    continue;
                }
                break;
            }
        } else if (w == "USING") {
            skipSpace();
            p.usingExpr = takeParenthesised(code, pos, "USING in policy " + p.name);
        } else if (w == "WITH") {
            if (nextWord() != "CHECK") throw PolicySyntaxError(("expected WITH CHECK in policy " + p.name).toStdString());
            skipSpace();
            p.checkExpr = takeParenthesised(code, pos, "WITH CHECK in policy " + p.name);
        } else {
            throw PolicySyntaxError(("unexpected text in policy " + p.name + ": " + code.mid(pos).simplified()).toStdString());
        }
    }
    // These checks wait until the loop is done because FOR may follow the expressions it
    // restricts.
    if (p.command == "INSERT" && !p.usingExpr.isEmpty())
        throw PolicySyntaxError(("an INSERT policy has only WITH CHECK: " + p.name).toStdString());
    if ((p.command == "SELECT" || p.command == "DELETE") && !p.checkExpr.isEmpty())
        throw PolicySyntaxError(("a SELECT or DELETE policy has only USING: " + p.name).toStdString());
    if (p.usingExpr.isEmpty() && p.checkExpr.isEmpty())
        throw PolicySyntaxError(("a policy needs USING or WITH CHECK: " + p.name).toStdString());
    return p;
}

// Each part gets its own parentheses so that operators inside it cannot mix with the OR, and the
// outer pair lets the result stand inside a larger condition: a and b AND c give ((a) OR (b AND
// c)). No parts give 0, a false condition, so without a matching policy no row passes.
QString joinOr(const QStringList &parts) {
    if (parts.isEmpty()) return QStringLiteral("0");
    if (parts.size() == 1) return '(' + parts.first() + ')';
    return "((" + parts.join(") OR (") + "))";
}

} // namespace

bool Policy::appliesTo(Command c) const {
    if (command == "ALL") return true;
    switch (c) {
    case Command::Select: return command == "SELECT";
    case Command::Insert: return command == "INSERT";
    case Command::Update: return command == "UPDATE";
    case Command::Delete: return command == "DELETE";
    }
    return false;
}

// A policy for public holds for every role.
bool Policy::appliesToRole(const QString &role) const {
    return roles.contains("public") || roles.contains(role);
}

// Adds to what the catalog already holds, so taking the same script twice files its policies
// twice. If a policy cannot be read, the entries filed before it remain in `into`.
QString takePolicies(const QString &script, RightsCatalog &into) {
    static const QRegularExpression rls(
        R"(^\s*ALTER\s+TABLE\s+(?:ONLY\s+)?((?:public\.)?(?:"[^"]+"|\w+))\s+(ENABLE|DISABLE|FORCE)\s+ROW\s+LEVEL\s+SECURITY\s*$)",
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression policy(R"(^\s*CREATE\s+POLICY\b)", QRegularExpression::CaseInsensitiveOption);
    QStringList rest;
    for (const Statement &s : splitStatements(script)) {
        if (const auto m = rls.match(s.code); m.hasMatch()) {
            // ENABLE and FORCE both switch the policies on. The switch and the policies are stored
            // separately, so either may come first in the script.
            into[unquote(m.captured(1))].enabled = m.captured(2).toUpper() != "DISABLE";
            continue;
        }
        if (policy.match(s.code).hasMatch()) {
            const Policy p = parsePolicy(s.code);
            into[p.table].policies << p;
            continue;
        }
        rest << s.raw;
    }
    // Splitting removed the semicolons, so they are put back between the statements. Comments
    // attached to a removed statement go with it.
    return rest.join(";");
}

QString usingCondition(const TableRights *rights, Command command, const QString &role) {
    // An empty result means that policies do not restrict the table, unlike 0, which admits no
    // row. Callers must keep the two apart.
    if (!rights || !rights->enabled) return {};
    QStringList parts;
    // A policy with only WITH CHECK adds nothing here; if no other policy matches, the result is
    // 0.
    for (const Policy &p : rights->policies)
        if (p.appliesTo(command) && p.appliesToRole(role) && !p.usingExpr.isEmpty()) parts << p.usingExpr;
    return joinOr(parts);
}

QString checkCondition(const TableRights *rights, Command command, const QString &role) {
    if (!rights || !rights->enabled) return {};
    QStringList parts;
    for (const Policy &p : rights->policies) {
        if (!p.appliesTo(command) || !p.appliesToRole(role)) continue;
        // Without WITH CHECK, the USING expression also judges the written row. An ALL policy with
        // just USING therefore covers inserts too.
        const QString expr = p.checkExpr.isEmpty() ? p.usingExpr : p.checkExpr;
        if (!expr.isEmpty()) parts << expr;
    }
    return joinOr(parts);
}

} // namespace kestrin::standin::rights
