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
//
// record_payment(p_id, p_fee_assignment_id, p_amount, p_method, p_reference,
//   p_notes, p_paid_at): stores one payment against an invoice line and sets
//   the line's status from all its payments (`paid` once they reach the
//   line's stored final amount, else `partial`), in one transaction: the
//   payment is never stored without its status. p_id is the client's own id
//   for the payment, so that sending it again stores nothing twice: the
//   same payment (line, amount to the cent, method and reference) answers
//   the stored one with the status brought up to date; a payment under that
//   id with other values changes nothing; a payment the caller may not read
//   is as good as none (the insert then meets its key: 23505). A cancelled
//   line takes no payment.
//   Answers {"outcome": "recorded" | "stored_before" | "differs" |
//   "cancelled", "status": the line's status, "payment": the stored payment
//   or null}. Only the school's super_admin and admin record payments
//   (42501); an unknown line is P0002; bad arguments 22P02 / 22023. The
//   amount, rounded to the cent, is above 0 (22023 "p_amount must be above
//   0") and fits the payments column, numeric(12,2): below 10^10 (22003
//   "numeric field overflow"). The line's payments are added up in whole
//   cents without ever wrapping, however many and however large.

#include "procedures/procedures.h"

#include "rights/row_rights.h"
#include "standin_server.h"

#include <QSet>

#include <cmath>
#include <limits>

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

QString textArg(const json &args, const char *key) {
    const auto it = args.find(key);
    return it != args.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

std::optional<QString> optionalTextArg(const json &args, const char *key) {
    const auto it = args.find(key);
    if (it == args.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw invalid(QStringLiteral("%1 must be text").arg(QString::fromLatin1(key)));
    return QString::fromStdString(it->get<std::string>());
}

// An amount in whole cents, rounded half away from zero; an amount whose
// cents do not fit 64 bits (only a row written around the column's bound
// could hold one) counts as the largest number of its sign.
qint64 cents(double amount) {
    const double c = std::round(amount * 100.0);
    if (std::isnan(c)) return 0;
    if (c >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (c <= -9.2e18) return std::numeric_limits<qint64>::min();
    return qint64(c);
}

// payments.amount is numeric(12,2): an amount rounds to the cent and stays
// below 10^10, as the column holds it.
constexpr double kAmountCentsBound = 1e12;

StandinError amountOverflow() {
    StandinError e{400, QStringLiteral("22003"), QStringLiteral("numeric field overflow")};
    e.details = "A field with precision 12, scale 2 must round to an absolute value less than 10^10.";
    return e;
}

QString rowText(const json &row, const char *key) {
    const auto it = row.find(key);
    return it != row.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

double rowNumber(const json &row, const char *key) {
    const auto it = row.find(key);
    if (it == row.end())
        return 0;
    if (it->is_number())
        return it->get<double>();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).toDouble();
    return 0;
}

json recordPayment(StandinContext &ctx, const json &args) {
    const QString id = textArg(args, "p_id");
    const QString lineId = textArg(args, "p_fee_assignment_id");
    if (!Store::isUuid(id) || !Store::isUuid(lineId))
        throw StandinError{400, QStringLiteral("22P02"), QStringLiteral("invalid input syntax for type uuid")};
    const auto amountArg = args.find("p_amount");
    if (amountArg == args.end() || !amountArg->is_number() || !std::isfinite(amountArg->get<double>()))
        throw invalid(QStringLiteral("p_amount must be a number"));
    const double roundedCents = std::round(amountArg->get<double>() * 100.0);
    if (roundedCents <= 0)
        throw invalid(QStringLiteral("p_amount must be above 0"));
    if (roundedCents >= kAmountCentsBound)
        throw amountOverflow();
    const qint64 amountCents = qint64(roundedCents);
    const QString method = textArg(args, "p_method");
    if (!QStringList{"cash", "eft", "payfast", "other"}.contains(method))
        throw invalid(QStringLiteral("p_method must be cash, eft, payfast or other"));
    const std::optional<QString> reference = optionalTextArg(args, "p_reference");
    const std::optional<QString> notes = optionalTextArg(args, "p_notes");
    const std::optional<QString> paidAt = optionalTextArg(args, "p_paid_at");

    const auto lines = ctx.store.query("SELECT a.final_amount, a.status, f.school_id FROM fee_assignments a "
                                       "JOIN fees f ON f.id = a.fee_id WHERE a.id = ?",
                                       {lineId});
    if (lines.isEmpty() || !rights::hasRole(ctx.store, rowText(lines.front(), "school_id"), rights::kStaffRoles))
        throw StandinError{400, QStringLiteral("P0002"), QStringLiteral("invoice line not found")};
    const json &line = lines.front();
    if (!rights::hasRole(ctx.store, rowText(line, "school_id"), {QStringLiteral("super_admin"), QStringLiteral("admin")}))
        throw refusal(ctx, "only the school's super_admin and admin record payments");

    const Table *payments = ctx.store.table(QStringLiteral("payments"));
    const QString stored = rowText(line, "status");
    json answer;
    answer["outcome"] = "recorded";
    answer["status"] = stored.toStdString();
    answer["payment"] = nullptr;

    // The payment under that id, as the caller's rights see it (the hosted
    // function runs with them): one the caller may not read counts as none,
    // and its insert then meets the key like any other.
    auto before = ctx.store.select(QStringLiteral("SELECT * FROM payments WHERE id = ?"), {json(id.toStdString())}, payments);
    if (!before.isEmpty() && !rights::mayRead(ctx.store, QStringLiteral("payments"), before.front()))
        before.clear();
    if (!before.isEmpty()) {
        const json &p = before.front();
        const bool same = rowText(p, "fee_assignment_id") == lineId && cents(rowNumber(p, "amount")) == amountCents &&
                          rowText(p, "method") == method &&
                          (p.contains("reference") && p["reference"].is_string()
                               ? reference == std::optional(rowText(p, "reference"))
                               : !reference.has_value());
        answer["payment"] = p;
        if (!same) {
            answer["outcome"] = "differs";
            if (rowText(p, "fee_assignment_id") != lineId) {
                const auto other = ctx.store.query("SELECT status FROM fee_assignments WHERE id = ?",
                                                   {rowText(p, "fee_assignment_id")});
                answer["status"] = other.isEmpty() ? nullptr : json(rowText(other.front(), "status").toStdString());
            }
            return answer;
        }
        answer["outcome"] = "stored_before";
        if (stored == QLatin1String("cancelled"))
            return answer;
    } else {
        if (stored == QLatin1String("cancelled")) {
            answer["outcome"] = "cancelled";
            return answer;
        }
        json row;
        row["id"] = id.toStdString();
        row["fee_assignment_id"] = lineId.toStdString();
        row["amount"] = double(amountCents) / 100.0;
        row["method"] = method.toStdString();
        row["reference"] = reference ? json(reference->toStdString()) : json(nullptr);
        row["notes"] = notes ? json(notes->toStdString()) : json(nullptr);
        if (paidAt)
            row["paid_at"] = paidAt->toStdString();
        row["recorded_by"] = ctx.userId ? json(ctx.userId->toStdString()) : json(nullptr);
        answer["payment"] = ctx.store.insertRow(QStringLiteral("payments"), row);
    }

    // The status follows every payment of the line, this one counted once,
    // added up where no sum of 64-bit cents can wrap.
    __int128 paid = 0;
    for (const json &p : ctx.store.query("SELECT amount FROM payments WHERE fee_assignment_id = ?", {lineId}))
        paid += cents(rowNumber(p, "amount"));
    const QString status = paid >= cents(rowNumber(line, "final_amount")) ? QStringLiteral("paid") : QStringLiteral("partial");
    if (status != stored) {
        const Table *table = ctx.store.table(QStringLiteral("fee_assignments"));
        const auto old = ctx.store.select(QStringLiteral("SELECT * FROM fee_assignments WHERE id = ?"),
                                          {json(lineId.toStdString())}, table);
        const auto updated = ctx.store.select(QStringLiteral("UPDATE fee_assignments SET status = ? WHERE id = ? RETURNING *"),
                                              {json(status.toStdString()), json(lineId.toStdString())}, table);
        for (const json &row : updated)
            ctx.store.recordChange(RowChange{QStringLiteral("fee_assignments"), QStringLiteral("UPDATE"), row,
                                             old.isEmpty() ? json(nullptr) : old.front()});
    }
    answer["status"] = status.toStdString();
    return answer;
}

} // namespace

void registerBillingProcedures(StandinServer &server) {
    server.registerRpc(QStringLiteral("replace_sibling_discount_rules"),
                       {QStringLiteral("p_rules"), QStringLiteral("p_school_id")}, replaceSiblingDiscountRules);
    server.registerRpc(QStringLiteral("record_payment"),
                       {QStringLiteral("p_amount"), QStringLiteral("p_fee_assignment_id"), QStringLiteral("p_id"),
                        QStringLiteral("p_method"), QStringLiteral("p_notes"), QStringLiteral("p_paid_at"),
                        QStringLiteral("p_reference")},
                       recordPayment);
}

} // namespace kestrin::standin
