// The billing procedures.
//
// replace_sibling_discount_rules(p_school_id, p_rules): the school's sibling
//   discount ladder becomes exactly p_rules (a JSON array of objects with
//   `sibling_rank`, a whole number from 1, and `discount_pct`, a number from
//   0 to 100), in one transaction: a failure leaves the old ladder whole.
//   Checked as the caller's own rights on sibling_discount_rules: only the
//   school's super_admin (the billing settings are theirs). A caller without
//   the right gets 42501 (401 signed out, 403 signed in); a malformed ladder
//   22023; two rules of one rank 23505.

#include "procedures/procedures.h"

#include "rights/row_rights.h"
#include "standin_server.h"

#include <QSet>

#include <cmath>

namespace kestrin::standin {

using json = nlohmann::ordered_json;

namespace {

StandinError refusal(const StandinContext &ctx, const char *text) {
    return StandinError{ctx.userId ? 403 : 401, QStringLiteral("42501"), QString::fromUtf8(text)};
}

StandinError invalid(const QString &text) { return StandinError{400, QStringLiteral("22023"), text}; }

json replaceSiblingDiscountRules(StandinContext &ctx, const json &args) {
    const auto school = args.find("p_school_id");
    if (school == args.end() || !school->is_string() || !Store::isUuid(QString::fromStdString(school->get<std::string>())))
        throw StandinError{400, QStringLiteral("22P02"), QStringLiteral("invalid input syntax for type uuid")};
    const QString schoolId = QString::fromStdString(school->get<std::string>());
    if (!rights::hasRole(ctx.store, schoolId, {QStringLiteral("super_admin")}))
        throw refusal(ctx, "only the school's super_admin replaces its sibling discounts");

    const auto rules = args.find("p_rules");
    if (rules == args.end() || !rules->is_array())
        throw invalid(QStringLiteral("p_rules must be an array of rules"));
    QSet<int> ranks;
    QList<std::pair<int, double>> ladder;
    for (const json &rule : *rules) {
        const auto rank = rule.is_object() ? rule.find("sibling_rank") : rule.end();
        const auto pct = rule.is_object() ? rule.find("discount_pct") : rule.end();
        if (!rule.is_object() || rank == rule.end() || !rank->is_number_integer() || pct == rule.end() ||
            !pct->is_number())
            throw invalid(QStringLiteral("each rule needs a whole sibling_rank and a numeric discount_pct"));
        const int r = rank->get<int>();
        const double p = pct->get<double>();
        if (r < 1 || !std::isfinite(p) || p < 0 || p > 100)
            throw invalid(QStringLiteral("a rule's sibling_rank starts at 1 and its discount_pct lies from 0 to 100"));
        if (ranks.contains(r))
            throw StandinError{409, QStringLiteral("23505"),
                               QStringLiteral("duplicate key value violates unique constraint "
                                              "\"sibling_discount_rules_school_id_sibling_rank_key\"")};
        ranks.insert(r);
        ladder.append({r, p});
    }

    // The call runs in one transaction: the old rules go, the new ones come.
    const Table *table = ctx.store.table(QStringLiteral("sibling_discount_rules"));
    const auto removed = ctx.store.select(QStringLiteral("DELETE FROM sibling_discount_rules WHERE school_id = ? RETURNING *"),
                                          {json(schoolId.toStdString())}, table);
    for (const json &old : removed)
        ctx.store.recordChange(RowChange{QStringLiteral("sibling_discount_rules"), QStringLiteral("DELETE"), nullptr, old});
    for (const auto &[rank, pct] : ladder) {
        json row;
        row["school_id"] = schoolId.toStdString();
        row["sibling_rank"] = rank;
        row["discount_pct"] = pct;
        ctx.store.insertRow(QStringLiteral("sibling_discount_rules"), row);
    }
    return nullptr;
}

} // namespace

void registerBillingProcedures(StandinServer &server) {
    server.registerRpc(QStringLiteral("replace_sibling_discount_rules"),
                       {QStringLiteral("p_rules"), QStringLiteral("p_school_id")}, replaceSiblingDiscountRules);
}

} // namespace kestrin::standin
