#include "billing_repository.h"

// Built once the backend client and the local store are part of the tree.

#include "billing_calculations.h"
#include "core/backend/supabase_client.h"
#include "core/db/entity_cache_service.h"
#include "data/models/child.h"

#include <QDebug>

#include <map>

namespace kestrin::billing {

namespace {

using Json = BillingRow;

const QString kLineSelect = QStringLiteral(
    "*, children(first_name, last_name, family_id, families(display_name), classes(name)), "
    "fees(name, due_date, billing_period_start, billing_period_end)");

std::string s(const QString &text) { return text.toStdString(); }
Json nullable(const std::optional<QString> &text) { return text ? Json(text->toStdString()) : Json(nullptr); }

std::vector<Json> rowsOf(const Json &answer) {
    if (answer.is_null())
        return {};
    if (!answer.is_array())
        throw BillingRowError("expected a list of rows from the backend");
    return std::vector<Json>(answer.begin(), answer.end());
}

// A write read back as exactly one row (the builder's single() fails otherwise).
const Json &oneRow(const Json &answer) {
    if (!answer.is_object())
        throw BillingRowError("expected exactly one row from the backend");
    return answer;
}

template<class R, class F>
std::vector<R> build(const std::vector<Json> &rows, F &&fromMap) {
    std::vector<R> out;
    out.reserve(rows.size());
    for (const auto &row : rows)
        out.push_back(fromMap(row));
    return out;
}

QList<FilterValue> filterValues(const std::vector<QString> &ids) {
    QList<FilterValue> values;
    values.reserve(qsizetype(ids.size()));
    for (const auto &id : ids)
        values.append(FilterValue(id));
    return values;
}

void logFailure(const char *operation, const char *fallback, const std::exception_ptr &error) {
    qDebug().noquote() << QStringLiteral("[Billing] %1 %2: %3")
                              .arg(QLatin1String(operation), QString::fromUtf8(fallback), errorMessage(error));
}

QString textOf(const Json &row, const char *column) {
    auto it = row.find(column);
    if (it == row.end() || !it->is_string())
        throw BillingRowError(std::string("column \"") + column + "\" must be text");
    return QString::fromStdString(it->get<std::string>());
}

int countOf(const Json &row, const char *key) {
    auto it = row.find(key);
    return it != row.end() && it->is_number_integer() ? it->get<int>() : 0;
}

} // namespace

BillingRepository::BillingRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache)
    : m_client(client), m_cache(std::move(cache)) {}

std::optional<QString> BillingRepository::sessionUserId() const {
    const auto session = m_client.auth().currentSession();
    if (!session)
        return std::nullopt;
    const QString id = session->user.id();
    return id.isEmpty() ? std::nullopt : std::optional(id);
}

QCoro::Task<void> BillingRepository::cacheRows(QString kind, std::vector<BillingRow> rows, QString scopeKey) const {
    EntityCacheService::IdOf idOf = &EntityCacheService::idOfRow;
    std::optional<QString> scope = scopeKey;
    co_await m_cache->putMany(kind, std::move(rows), idOf, scope);
}

QCoro::Task<std::vector<BillingRow>> BillingRepository::cachedRows(QString kind, QString scopeKey) const {
    std::optional<QString> scope = scopeKey;
    auto rows = co_await m_cache->list(kind, scope);
    co_return rows;
}

// --- Families and parents ----------------------------------------------------------

QCoro::Task<std::vector<Family>> BillingRepository::getFamilies(QString schoolId) const {
    const QString scope = QStringLiteral("school:") + schoolId;
    std::exception_ptr failure;
    try {
        auto familiesQuery = m_client.from("families").select("*").eq("school_id", schoolId).order("display_name");
        const Json familyRowsAnswer = co_await familiesQuery.execute();
        const auto familyRows = rowsOf(familyRowsAnswer);
        auto childrenQuery =
            m_client.from("children").select("family_id").eq("school_id", schoolId).eq("is_active", true);
        const Json childRowsAnswer = co_await childrenQuery.execute();
        const auto childRows = rowsOf(childRowsAnswer);
        auto parentsQuery = m_client.from("parent_records").select("family_id").eq("school_id", schoolId);
        const Json parentRowsAnswer = co_await parentsQuery.execute();
        const auto parentRows = rowsOf(parentRowsAnswer);

        auto countPerFamily = [](const std::vector<Json> &rows) {
            std::map<std::string, int> counts;
            for (const auto &row : rows) {
                auto it = row.find("family_id");
                if (it != row.end() && it->is_string())
                    ++counts[it->get<std::string>()];
            }
            return counts;
        };
        const auto children = countPerFamily(childRows);
        const auto parents = countPerFamily(parentRows);

        std::vector<Family> families;
        std::vector<Json> payloads;
        for (const auto &row : familyRows) {
            Family f = Family::fromMap(row);
            const auto id = s(f.id);
            f.childCount = children.count(id) ? children.at(id) : 0;
            f.parentCount = parents.count(id) ? parents.at(id) : 0;
            Json payload = row;
            payload["__child_count"] = f.childCount;
            payload["__parent_count"] = f.parentCount;
            payloads.push_back(std::move(payload));
            families.push_back(std::move(f));
        }
        co_await cacheRows(QStringLiteral("families"), std::move(payloads), scope);
        co_return families;
    } catch (...) {
        failure = std::current_exception();
    }
    logFailure("getFamilies", "offline \u2192 cache", failure);
    const auto cached = co_await cachedRows(QStringLiteral("families"), scope);
    std::vector<Family> families;
    for (const auto &row : cached) {
        Family f = Family::fromMap(row);
        f.childCount = countOf(row, "__child_count");
        f.parentCount = countOf(row, "__parent_count");
        families.push_back(std::move(f));
    }
    co_return families;
}

QCoro::Task<Family> BillingRepository::createFamily(QString displayName, QString schoolId,
                                                    std::optional<QString> notes) const {
    Json row;
    row["school_id"] = s(schoolId);
    row["display_name"] = s(displayName);
    row["notes"] = nullable(notes);
    auto query = m_client.from("families").insert(row).select("*").single();
    const Json answer = co_await query.execute();
    co_return Family::fromMap(oneRow(answer));
}

QCoro::Task<Family> BillingRepository::updateFamily(QString displayName, QString familyId,
                                                    std::optional<QString> notes) const {
    Json values;
    values["display_name"] = s(displayName);
    values["notes"] = nullable(notes);
    auto query = m_client.from("families").update(values).eq("id", familyId).select("*").single();
    const Json answer = co_await query.execute();
    co_return Family::fromMap(oneRow(answer));
}

QCoro::Task<void> BillingRepository::assignChildToFamily(QString childId, QString familyId) const {
    Json values;
    values["family_id"] = s(familyId);
    auto query = m_client.from("children").update(values).eq("id", childId);
    co_await query.execute();
}

QCoro::Task<std::vector<Child>> BillingRepository::getChildrenForFamily(QString familyId) const {
    const QString scope = QStringLiteral("family:") + familyId;
    std::exception_ptr failure;
    try {
        auto query = m_client.from("children")
                         .select("*, classes(name)")
                         .eq("family_id", familyId)
                         .eq("is_active", true)
                         .order("date_of_birth");
        const Json rowsAnswer = co_await query.execute();
        const auto rows = rowsOf(rowsAnswer);
        co_await cacheRows(QStringLiteral("children"), rows, scope);
        co_return build<Child>(rows, [](const Json &r) { return Child::fromMap(r); });
    } catch (...) {
        failure = std::current_exception();
    }
    logFailure("getChildrenForFamily", "offline \u2192 cache", failure);
    const auto cached = co_await cachedRows(QStringLiteral("children"), scope);
    co_return build<Child>(cached, [](const Json &r) { return Child::fromMap(r); });
}

QCoro::Task<std::vector<ParentRecord>> BillingRepository::getParentRecords(QString familyId) const {
    const QString scope = QStringLiteral("family:") + familyId;
    std::exception_ptr failure;
    try {
        auto query =
            m_client.from("parent_records").select("*").eq("family_id", familyId).order("is_primary_contact");
        const Json rowsAnswer = co_await query.execute();
        const auto rows = rowsOf(rowsAnswer);
        co_await cacheRows(QStringLiteral("parent_records"), rows, scope);
        co_return build<ParentRecord>(rows, &ParentRecord::fromMap);
    } catch (...) {
        failure = std::current_exception();
    }
    logFailure("getParentRecords", "offline \u2192 cache", failure);
    const auto cached = co_await cachedRows(QStringLiteral("parent_records"), scope);
    co_return build<ParentRecord>(cached, &ParentRecord::fromMap);
}

QCoro::Task<ParentRecord> BillingRepository::createParentRecord(ParentRecordInput input) const {
    Json row;
    row["school_id"] = s(input.schoolId);
    row["family_id"] = s(input.familyId);
    row["full_name"] = s(input.fullName);
    row["email"] = nullable(input.email);
    row["phone"] = nullable(input.phone);
    row["relationship"] = s(input.relationship);
    row["is_primary_contact"] = true;
    row["is_billing_contact"] = true;
    row["is_emergency_contact"] = input.isEmergencyContact;
    auto query = m_client.from("parent_records").insert(row).select("*").single();
    const Json answer = co_await query.execute();
    co_return ParentRecord::fromMap(oneRow(answer));
}

// --- Invoice lines and payments -----------------------------------------------------

QCoro::Task<std::vector<QString>> BillingRepository::feeIdsForSchool(QString schoolId) const {
    auto query = m_client.from("fees").select("id").eq("school_id", schoolId);
    const Json rowsAnswer = co_await query.execute();
    const auto rows = rowsOf(rowsAnswer);
    std::vector<QString> ids;
    ids.reserve(rows.size());
    for (const auto &row : rows)
        ids.push_back(textOf(row, "id"));
    co_return ids;
}

QCoro::Task<std::vector<FeeAssignmentWithDetails>>
BillingRepository::getFeeAssignments(QString schoolId, std::optional<FeeAssignmentStatus> status) const {
    const QString scope = QStringLiteral("school:") + schoolId;
    std::exception_ptr failure;
    try {
        const auto feeIds = co_await feeIdsForSchool(schoolId);
        if (feeIds.empty())
            co_return std::vector<FeeAssignmentWithDetails>{};
        auto query = m_client.from("fee_assignments").select(kLineSelect).inFilter("fee_id", filterValues(feeIds));
        if (status)
            query.eq("status", storedText(*status));
        query.order("created_at").limit(500);
        const Json rowsAnswer = co_await query.execute();
        const auto rows = rowsOf(rowsAnswer);
        co_await cacheRows(QStringLiteral("fee_assignments"), rows, scope);
        const QDateTime now = QDateTime::currentDateTime();
        co_return build<FeeAssignmentWithDetails>(
            rows, [&now](const Json &r) { return FeeAssignmentWithDetails::fromMap(r, now); });
    } catch (...) {
        failure = std::current_exception();
    }
    logFailure("getFeeAssignments", "offline \u2192 cache", failure);
    auto cached = co_await cachedRows(QStringLiteral("fee_assignments"), scope);
    if (status) {
        const std::string wanted = s(storedText(*status));
        std::erase_if(cached, [&wanted](const Json &row) {
            auto it = row.find("status");
            return it == row.end() || !it->is_string() || it->get<std::string>() != wanted;
        });
    }
    const QDateTime now = QDateTime::currentDateTime();
    co_return build<FeeAssignmentWithDetails>(
        cached, [&now](const Json &r) { return FeeAssignmentWithDetails::fromMap(r, now); });
}

QCoro::Task<std::vector<FeeAssignmentWithDetails>> BillingRepository::getAssignmentsForFamily(QString familyId) const {
    const QString scope = QStringLiteral("family:") + familyId;
    std::exception_ptr failure;
    try {
        auto childrenQuery = m_client.from("children").select("id").eq("family_id", familyId);
        const Json childRowsAnswer = co_await childrenQuery.execute();
        const auto childRows = rowsOf(childRowsAnswer);
        if (childRows.empty())
            co_return std::vector<FeeAssignmentWithDetails>{};
        std::vector<QString> childIds;
        for (const auto &row : childRows)
            childIds.push_back(textOf(row, "id"));
        auto query = m_client.from("fee_assignments")
                         .select(kLineSelect)
                         .inFilter("child_id", filterValues(childIds))
                         .neq("status", "cancelled")
                         .order("created_at")
                         .limit(200);
        const Json rowsAnswer = co_await query.execute();
        const auto rows = rowsOf(rowsAnswer);
        co_await cacheRows(QStringLiteral("fee_assignments"), rows, scope);
        const QDateTime now = QDateTime::currentDateTime();
        co_return build<FeeAssignmentWithDetails>(
            rows, [&now](const Json &r) { return FeeAssignmentWithDetails::fromMap(r, now); });
    } catch (...) {
        failure = std::current_exception();
    }
    logFailure("getAssignmentsForFamily", "offline \u2192 cache", failure);
    const auto cached = co_await cachedRows(QStringLiteral("fee_assignments"), scope);
    const QDateTime now = QDateTime::currentDateTime();
    co_return build<FeeAssignmentWithDetails>(
        cached, [&now](const Json &r) { return FeeAssignmentWithDetails::fromMap(r, now); });
}

QCoro::Task<BillingRead<std::vector<FeeAssignmentWithDetails>>>
BillingRepository::getOverdueAssignments(QString schoolId) const {
    std::exception_ptr failure;
    try {
        const auto feeIds = co_await feeIdsForSchool(schoolId);
        if (feeIds.empty())
            co_return BillingRead<std::vector<FeeAssignmentWithDetails>>{};
        auto query = m_client.from("fee_assignments")
                         .select(kLineSelect)
                         .inFilter("fee_id", filterValues(feeIds))
                         .inFilter("status", QStringList{"pending", "partial", "overdue"})
                         .order("created_at", /*ascending=*/true)
                         .limit(500);
        const Json rowsAnswer = co_await query.execute();
        const auto rows = rowsOf(rowsAnswer);
        const QDateTime now = QDateTime::currentDateTime();
        auto lines = build<FeeAssignmentWithDetails>(
            rows, [&now](const Json &r) { return FeeAssignmentWithDetails::fromMap(r, now); });
        co_return BillingRead<std::vector<FeeAssignmentWithDetails>>{overdueOnly(std::move(lines), now)};
    } catch (...) {
        failure = std::current_exception();
    }
    logFailure("getOverdueAssignments", "offline", failure);
    co_return BillingRead<std::vector<FeeAssignmentWithDetails>>{{}, true, errorMessage(failure)};
}

QCoro::Task<BillingSummary> BillingRepository::getBillingSummary(QString schoolId) const {
    const auto feeIds = co_await feeIdsForSchool(schoolId);
    if (feeIds.empty())
        co_return BillingSummary{};
    auto query = m_client.from("fee_assignments")
                     .select("id, final_amount, status, fees(due_date)")
                     .inFilter("fee_id", filterValues(feeIds))
                     .neq("status", "cancelled");
    const Json rowsAnswer = co_await query.execute();
    const auto rows = rowsOf(rowsAnswer);

    std::vector<SummaryLine> lines;
    std::vector<QString> partlyPaid;
    for (const auto &row : rows) {
        if (!row.is_object())
            throw BillingRowError("fee_assignments: row is not an object");
        SummaryLine line;
        line.id = textOf(row, "id");
        auto amount = row.find("final_amount");
        if (amount == row.end() || !amount->is_number())
            throw BillingRowError("fee_assignments: column \"final_amount\" must be a number");
        line.finalAmount = amount->get<double>();
        line.status = textOf(row, "status");
        auto fee = row.find("fees");
        if (fee != row.end() && fee->is_object()) {
            auto due = fee->find("due_date");
            if (due != fee->end() && due->is_string())
                line.dueDate = wire::parseDate(QString::fromStdString(due->get<std::string>()));
        }
        if (line.status == QLatin1String("partial"))
            partlyPaid.push_back(line.id);
        lines.push_back(std::move(line));
    }

    // What was already paid on partly paid lines is no longer outstanding.
    if (!partlyPaid.empty()) {
        auto paymentsQuery = m_client.from("payments")
                                 .select("fee_assignment_id, amount")
                                 .inFilter("fee_assignment_id", filterValues(partlyPaid));
        const Json paymentsAnswer = co_await paymentsQuery.execute();
        const auto payments = rowsOf(paymentsAnswer);
        std::map<QString, qint64> paidCents;
        for (const auto &p : payments) {
            auto amount = p.find("amount");
            if (amount == p.end() || !amount->is_number())
                throw BillingRowError("payments: column \"amount\" must be a number");
            paidCents[textOf(p, "fee_assignment_id")] += toCents(amount->get<double>());
        }
        for (auto &line : lines) {
            auto it = paidCents.find(line.id);
            if (it != paidCents.end() && line.status == QLatin1String("partial"))
                line.paid = fromCents(it->second);
        }
    }
    co_return summarize(lines, QDateTime::currentDateTime());
}

QCoro::Task<void> BillingRepository::updateAssignmentStatus(QString assignmentId, FeeAssignmentStatus status) const {
    Json values;
    values["status"] = s(storedText(status));
    auto query = m_client.from("fee_assignments").update(values).eq("id", assignmentId);
    co_await query.execute();
}

QCoro::Task<Payment> BillingRepository::recordPayment(PaymentInput input) const {
    Json row;
    row["fee_assignment_id"] = s(input.assignmentId);
    row["amount"] = roundToCents(input.amount);
    row["method"] = s(storedText(input.method));
    row["reference"] = nullable(input.reference);
    row["notes"] = nullable(input.notes);
    row["paid_at"] = s(wire::localIsoText(QDateTime::currentDateTime()));
    row["recorded_by"] = nullable(sessionUserId());
    auto insert = m_client.from("payments").insert(row).select("*").single();
    const Json answer = co_await insert.execute();
    const Payment payment = Payment::fromMap(oneRow(answer));

    const auto payments = co_await getPaymentsForAssignment(input.assignmentId);
    std::vector<double> amounts;
    for (const auto &p : payments)
        amounts.push_back(p.amount);
    co_await updateAssignmentStatus(input.assignmentId, statusAfterPayments(amounts, input.finalAmount));
    co_return payment;
}

QCoro::Task<std::vector<Payment>> BillingRepository::getPaymentsForAssignment(QString assignmentId) const {
    auto query = m_client.from("payments").select("*").eq("fee_assignment_id", assignmentId).order("paid_at");
    const Json rowsAnswer = co_await query.execute();
    const auto rows = rowsOf(rowsAnswer);
    co_return build<Payment>(rows, &Payment::fromMap);
}

// --- Fee templates ---------------------------------------------------------------

QCoro::Task<BillingRead<std::vector<FeeTemplate>>> BillingRepository::getFeeTemplates(QString schoolId) const {
    std::exception_ptr failure;
    try {
        auto query = m_client.from("fee_templates")
                         .select("*, classes(name)")
                         .eq("school_id", schoolId)
                         .order("is_active")
                         .order("name");
        const Json rowsAnswer = co_await query.execute();
        const auto rows = rowsOf(rowsAnswer);
        co_return BillingRead<std::vector<FeeTemplate>>{build<FeeTemplate>(rows, &FeeTemplate::fromMap)};
    } catch (...) {
        failure = std::current_exception();
    }
    logFailure("getFeeTemplates", "offline", failure);
    co_return BillingRead<std::vector<FeeTemplate>>{{}, true, errorMessage(failure)};
}

QCoro::Task<FeeTemplate> BillingRepository::createFeeTemplate(FeeTemplateInput input) const {
    Json row;
    row["school_id"] = s(input.schoolId);
    row["class_id"] = nullable(input.classId);
    row["name"] = s(input.name);
    row["base_amount"] = input.baseAmount;
    row["type"] = s(storedText(input.type));
    row["category"] = s(storedText(input.category));
    row["apply_sibling_discount"] = input.applySiblingDiscount;
    row["is_active"] = true;
    auto query = m_client.from("fee_templates").insert(row).select("*, classes(name)").single();
    const Json answer = co_await query.execute();
    co_return FeeTemplate::fromMap(oneRow(answer));
}

QCoro::Task<FeeTemplate> BillingRepository::updateFeeTemplate(QString id, FeeTemplateInput input) const {
    Json values;
    values["name"] = s(input.name);
    values["base_amount"] = input.baseAmount;
    values["type"] = s(storedText(input.type));
    values["apply_sibling_discount"] = input.applySiblingDiscount;
    values["is_active"] = input.isActive;
    values["class_id"] = nullable(input.classId);
    values["category"] = s(storedText(input.category));
    auto query = m_client.from("fee_templates").update(values).eq("id", id).select("*, classes(name)").single();
    const Json answer = co_await query.execute();
    co_return FeeTemplate::fromMap(oneRow(answer));
}

QCoro::Task<void> BillingRepository::deleteFeeTemplate(QString templateId) const {
    auto query = m_client.from("fee_templates").remove().eq("id", templateId);
    co_await query.execute();
}

// --- Settings and sibling discounts ----------------------------------------------------

QCoro::Task<BillingRead<BillingSettings>> BillingRepository::getBillingSettings(QString schoolId) const {
    std::exception_ptr failure;
    try {
        auto query = m_client.from("billing_settings").select("*").eq("school_id", schoolId).maybeSingle();
        const Json answer = co_await query.execute();
        if (answer.is_null())
            co_return BillingRead<BillingSettings>{BillingSettings::defaultFor(schoolId)};
        co_return BillingRead<BillingSettings>{BillingSettings::fromMap(answer)};
    } catch (...) {
        failure = std::current_exception();
    }
    logFailure("getBillingSettings", "offline", failure);
    co_return BillingRead<BillingSettings>{BillingSettings::defaultFor(schoolId), true, errorMessage(failure)};
}

QCoro::Task<BillingSettings> BillingRepository::upsertBillingSettings(BillingSettings settings) const {
    auto query = m_client.from("billing_settings").upsert(settings.toMap()).select("*").single();
    const Json answer = co_await query.execute();
    co_return BillingSettings::fromMap(oneRow(answer));
}

QCoro::Task<std::vector<SiblingDiscountRule>> BillingRepository::readRules(QString schoolId) const {
    auto query = m_client.from("sibling_discount_rules").select("*").eq("school_id", schoolId).order("sibling_rank");
    const Json rowsAnswer = co_await query.execute();
    const auto rows = rowsOf(rowsAnswer);
    co_return build<SiblingDiscountRule>(rows, &SiblingDiscountRule::fromMap);
}

QCoro::Task<BillingRead<std::vector<SiblingDiscountRule>>>
BillingRepository::getSiblingDiscountRules(QString schoolId) const {
    std::exception_ptr failure;
    try {
        auto rules = co_await readRules(schoolId);
        co_return BillingRead<std::vector<SiblingDiscountRule>>{std::move(rules)};
    } catch (...) {
        failure = std::current_exception();
    }
    logFailure("getSiblingDiscountRules", "offline", failure);
    co_return BillingRead<std::vector<SiblingDiscountRule>>{{}, true, errorMessage(failure)};
}

QCoro::Task<void> BillingRepository::upsertSiblingDiscountRules(std::vector<SiblingDiscountRuleInput> rules,
                                                                QString schoolId) const {
    // Keep the stored rules so they can be put back if the new ones fail; a
    // failure to read them stops the replacement before anything changed.
    auto oldQuery = m_client.from("sibling_discount_rules").select("*").eq("school_id", schoolId);
    const Json oldRowsAnswer = co_await oldQuery.execute();
    const auto oldRows = rowsOf(oldRowsAnswer);

    auto removeQuery = m_client.from("sibling_discount_rules").remove().eq("school_id", schoolId);
    co_await removeQuery.execute();
    if (rules.empty())
        co_return;

    Json newRows = Json::array();
    for (const auto &rule : rules) {
        Json row;
        row["school_id"] = s(schoolId);
        row["sibling_rank"] = rule.rank;
        row["discount_pct"] = rule.discountPct;
        newRows.push_back(std::move(row));
    }
    std::exception_ptr failure;
    try {
        auto insertQuery = m_client.from("sibling_discount_rules").insert(newRows);
        co_await insertQuery.execute();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!oldRows.empty()) {
        try {
            auto restoreQuery = m_client.from("sibling_discount_rules").insert(Json(oldRows));
            co_await restoreQuery.execute();
        } catch (...) {
            logFailure("upsertSiblingDiscountRules", "could not restore the previous rules", std::current_exception());
        }
    }
    std::rethrow_exception(failure);
}

// --- Invoice generation ---------------------------------------------------------------

QCoro::Task<int> BillingRepository::generateInvoices(QDate billingMonth, QDate dueDate, QString schoolId,
                                                     std::vector<FeeTemplate> templates) const {
    auto childrenQuery = m_client.from("children")
                             .select("id, class_id, family_id, date_of_birth")
                             .eq("school_id", schoolId)
                             .eq("is_active", true);
    const Json childRowsAnswer = co_await childrenQuery.execute();
    const auto childRows = rowsOf(childRowsAnswer);
    std::vector<BillableChild> children;
    for (const auto &row : childRows)
        children.push_back(BillableChild::fromMap(row));

    // Billing a month without its discounts cannot be undone by a later run,
    // so rules that cannot be read stop the generation.
    const auto rules = co_await getSiblingDiscountRules(schoolId);
    if (rules.failed)
        throw std::runtime_error(("Sibling discount rules could not be read: " + rules.error).toStdString());

    const auto ranked = rankSiblings(children);
    const QString startText = wire::dayText(periodStart(billingMonth));
    const QString endText = wire::dayText(periodEnd(billingMonth));

    int count = 0;
    for (const auto &feeTemplate : templates) {
        auto existingQuery = m_client.from("fees")
                                 .select("id")
                                 .eq("school_id", schoolId)
                                 .eq("template_id", feeTemplate.id)
                                 .eq("billing_period_start", startText)
                                 .limit(1);
        const Json existingAnswer = co_await existingQuery.execute();
        const auto existing = rowsOf(existingAnswer);
        QString feeId;
        if (!existing.empty()) {
            // A fee whose lines were never written (an interrupted run) is
            // completed; one that has lines is done.
            feeId = textOf(existing.front(), "id");
            auto linesQuery = m_client.from("fee_assignments").select("id").eq("fee_id", feeId).limit(1);
            const Json linesAnswer = co_await linesQuery.execute();
            const auto lines = rowsOf(linesAnswer);
            if (!lines.empty())
                continue;
        } else {
            Json fee;
            fee["school_id"] = s(schoolId);
            fee["template_id"] = s(feeTemplate.id);
            fee["name"] = s(monthlyFeeName(feeTemplate.name, billingMonth));
            fee["due_date"] = s(wire::dayText(dueDate));
            fee["billing_period_start"] = s(startText);
            fee["billing_period_end"] = s(endText);
            fee["created_by"] = nullable(sessionUserId());
            auto insertFee = m_client.from("fees").insert(fee).select("*").single();
            const Json feeRow = co_await insertFee.execute();
            feeId = textOf(oneRow(feeRow), "id");
        }

        const auto lineRows = planInvoiceLines(feeId, feeTemplate, ranked, rules.value);
        if (lineRows.empty())
            continue;
        auto insertLines = m_client.from("fee_assignments").insert(Json(lineRows));
        co_await insertLines.execute();
        count += int(lineRows.size());
    }
    co_return count;
}

} // namespace kestrin::billing

namespace kestrin {

namespace {
std::shared_ptr<BillingRepository> makeBillingRepository(Ref ref) {
    return std::make_shared<BillingRepository>(SupabaseClient::instance(), ref.watch(entityCacheServiceProvider));
}
} // namespace

const Provider<std::shared_ptr<BillingRepository>> billingRepositoryProvider("billingRepositoryProvider",
                                                                             makeBillingRepository);
const Provider<std::shared_ptr<BillingRepository>> familiesRepositoryProvider("familiesRepositoryProvider",
                                                                              makeBillingRepository);

} // namespace kestrin

