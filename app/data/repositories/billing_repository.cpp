#include "billing_repository.h"

#include <QSet>

#include <stdexcept>

#include "billing_calculations.h"
#include "core/backend/backend_client_provider.h"
#include "core/backend/backend_errors.h"
#include "core/backend/supabase_client.h"
#include "core/db/entity_cache_service.h"
#include "core/logging.h"
#include "data/models/child.h"
#include "data/repositories/incidents_repository.h"
#include "data/repositories/repository_support.h"
#include "support/clock.h"

#include <map>

namespace kestrin::billing {

using namespace row;

namespace {

const QString kLineSelect = QStringLiteral(
    "*, children(first_name, last_name, family_id, families(display_name), classes(name)), "
    "fees(name, due_date, billing_period_start, billing_period_end)");

const QString kFamilies = QStringLiteral("families");
const QString kFeeAssignments = QStringLiteral("fee_assignments");

repo::Fallback offlineToCache(const char *operation) {
    const QString line = QStringLiteral("[Billing] %1 offline → cache: ").arg(QLatin1String(operation));
    return repo::Fallback{lcBilling, line};
}

QList<FilterValue> filterValues(const QList<QString> &ids) {
    QList<FilterValue> values;
    values.reserve(ids.size());
    for (const auto &id : ids)
        values.append(FilterValue(id));
    return values;
}

// The family counts kept beside a cached family row.
int cachedCount(const Json &row, const char *key) {
    const Json *v = find(row, key);
    return v && v->is_number_integer() ? v->get<int>() : 0;
}

QList<FeeAssignmentWithDetails> buildLines(const std::vector<Json> &rows, const QDateTime &now) {
    QList<FeeAssignmentWithDetails> lines;
    lines.reserve(qsizetype(rows.size()));
    for (const Json &r : rows)
        lines.append(FeeAssignmentWithDetails::fromMap(r, now));
    return lines;
}

template<class T>
QCoro::Task<std::optional<T>> answer(T value) {
    co_return std::optional<T>(std::move(value));
}

} // namespace

BillingRepository::BillingRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache, Clock now)
    : m_client(client), m_cache(std::move(cache)), m_now(now ? std::move(now) : nowFunction(nullptr)) {}

std::optional<QString> BillingRepository::sessionUserId() const {
    const auto session = m_client.auth().currentSession();
    if (!session)
        return std::nullopt;
    const QString id = session->user.id();
    return id.isEmpty() ? std::nullopt : std::optional(id);
}

template<class T>
QCoro::Task<BillingRead<T>> BillingRepository::readOrDefault(QString operation, std::function<QCoro::Task<T>()> online,
                                                             T fallback) const {
    std::function<QCoro::Task<std::optional<T>>()> offline = [fallback] { return answer<T>(fallback); };
    auto read = repo::readThrough<T>(
        repo::Fallback{lcBilling, QStringLiteral("[Billing] %1 offline: ").arg(operation)}, std::move(online),
        std::move(offline));
    repo::Fetched<T> fetched = co_await read;
    if (!fetched.fromCache())
        co_return BillingRead<T>{std::move(fetched.value)};
    co_return BillingRead<T>{std::move(fetched.value), true, errorMessage(fetched.error)};
}

// --- Families and parents ----------------------------------------------------------

QCoro::Task<QList<Family>> BillingRepository::getFamilies(QString schoolId) const {
    auto read = readFamiliesThrough(std::move(schoolId));
    repo::Fetched<QList<Family>> fetched = co_await read;
    co_return std::move(fetched.value);
}

QCoro::Task<repo::Fetched<QList<Family>>> BillingRepository::readFamiliesThrough(QString schoolId) const {
    std::function<QCoro::Task<QList<Family>>()> online = [this, schoolId] { return readFamilies(schoolId); };
    std::function<QCoro::Task<std::optional<QList<Family>>>()> offline = [this, schoolId] {
        return cachedFamilies(schoolId);
    };
    auto read = repo::readThrough<QList<Family>>(offlineToCache("getFamilies"), std::move(online), std::move(offline));
    co_return co_await read;
}

QCoro::Task<QList<Family>> BillingRepository::readFamilies(QString schoolId) const {
    auto familiesQuery = m_client.from("families").select("*").eq("school_id", schoolId).order("display_name");
    auto familiesCall = familiesQuery.execute();
    const Json familyRowsAnswer = co_await familiesCall;
    const std::vector<Json> familyRows = repo::rowsOf(familyRowsAnswer);
    auto childrenQuery = m_client.from("children").select("family_id").eq("school_id", schoolId).eq("is_active", true);
    auto childrenCall = childrenQuery.execute();
    const Json childRowsAnswer = co_await childrenCall;
    const std::vector<Json> childRows = repo::rowsOf(childRowsAnswer);
    auto parentsQuery = m_client.from("parent_records").select("family_id").eq("school_id", schoolId);
    auto parentsCall = parentsQuery.execute();
    const Json parentRowsAnswer = co_await parentsCall;
    const std::vector<Json> parentRows = repo::rowsOf(parentRowsAnswer);

    auto countPerFamily = [](const std::vector<Json> &rows) {
        std::map<QString, int> counts;
        for (const auto &row : rows)
            if (const auto family = optText(row, "family_id"))
                ++counts[*family];
        return counts;
    };
    const auto children = countPerFamily(childRows);
    const auto parents = countPerFamily(parentRows);

    QList<Family> families;
    std::vector<Json> payloads;
    for (const auto &row : familyRows) {
        Family f = Family::fromMap(row);
        f.childCount = children.count(f.id) ? children.at(f.id) : 0;
        f.parentCount = parents.count(f.id) ? parents.at(f.id) : 0;
        Json payload = row;
        payload["__child_count"] = f.childCount;
        payload["__parent_count"] = f.parentCount;
        payloads.push_back(std::move(payload));
        families.append(std::move(f));
    }
    auto keep = repo::writeThrough(m_cache, kFamilies, std::move(payloads), repo::schoolScope(schoolId), lcBilling);
    co_await keep;
    co_return families;
}

QCoro::Task<std::optional<QList<Family>>> BillingRepository::cachedFamilies(QString schoolId) const {
    auto list = m_cache->list(kFamilies, repo::schoolScope(schoolId));
    const std::vector<Json> rows = co_await list;
    QList<Family> families;
    for (const auto &row : rows) {
        Family f = Family::fromMap(row);
        f.childCount = cachedCount(row, "__child_count");
        f.parentCount = cachedCount(row, "__parent_count");
        families.append(std::move(f));
    }
    co_return std::optional<QList<Family>>(std::move(families));
}

QCoro::Task<Family> BillingRepository::createFamily(QString displayName, QString schoolId,
                                                    std::optional<QString> notes) const {
    Json row;
    row["school_id"] = toJson(schoolId);
    row["display_name"] = toJson(displayName);
    row["notes"] = toJson(notes);
    auto query = m_client.from("families").insert(row).select("*").single();
    auto call = query.execute();
    const Json answer = co_await call;
    co_return Family::fromMap(answer);
}

QCoro::Task<Family> BillingRepository::updateFamily(QString displayName, QString familyId,
                                                    std::optional<QString> notes) const {
    Json values;
    values["display_name"] = toJson(displayName);
    values["notes"] = toJson(notes);
    auto query = m_client.from("families").update(values).eq("id", familyId).select("*").single();
    auto call = query.execute();
    const Json answer = co_await call;
    co_return Family::fromMap(answer);
}

QCoro::Task<void> BillingRepository::assignChildToFamily(QString childId, QString familyId) const {
    Json values;
    values["family_id"] = toJson(familyId);
    auto query = m_client.from("children").update(values).eq("id", childId);
    auto call = query.execute();
    co_await call;
}

QCoro::Task<QList<Child>> BillingRepository::getChildrenForFamily(QString familyId) const {
    auto query = m_client.from("children")
                     .select("*, child_allergies(*), child_conditions(*), classes(name)")
                     .eq("family_id", familyId)
                     .eq("is_active", true)
                     .order("date_of_birth");
    const repo::CacheList where{QStringLiteral("children"), repo::familyScope(familyId), std::nullopt};
    auto read = repo::readListThrough<Child>(std::move(query), m_cache, where, offlineToCache("getChildrenForFamily"));
    repo::Fetched<QList<Child>> fetched = co_await read;
    co_return std::move(fetched.value);
}

QCoro::Task<QList<ParentRecord>> BillingRepository::getParentRecords(QString familyId) const {
    auto query = m_client.from("parent_records").select("*").eq("family_id", familyId).order("is_primary_contact");
    const repo::CacheList where{QStringLiteral("parent_records"), repo::familyScope(familyId), std::nullopt};
    auto read =
        repo::readListThrough<ParentRecord>(std::move(query), m_cache, where, offlineToCache("getParentRecords"));
    repo::Fetched<QList<ParentRecord>> fetched = co_await read;
    co_return std::move(fetched.value);
}

QCoro::Task<ParentRecord> BillingRepository::createParentRecord(ParentRecordInput input) const {
    Json row;
    row["school_id"] = toJson(input.schoolId);
    row["family_id"] = toJson(input.familyId);
    row["full_name"] = toJson(input.fullName);
    row["email"] = toJson(input.email);
    row["phone"] = toJson(input.phone);
    row["relationship"] = toJson(input.relationship);
    row["is_primary_contact"] = true;
    row["is_billing_contact"] = true;
    row["is_emergency_contact"] = input.isEmergencyContact;
    auto query = m_client.from("parent_records").insert(row).select("*").single();
    auto call = query.execute();
    const Json answer = co_await call;
    co_return ParentRecord::fromMap(answer);
}

// --- Invoice lines and payments -----------------------------------------------------

QCoro::Task<QList<QString>> BillingRepository::feeIdsForSchool(QString schoolId) const {
    auto query = m_client.from("fees").select("id").eq("school_id", schoolId);
    auto call = query.execute();
    const Json rowsAnswer = co_await call;
    const std::vector<Json> rows = repo::rowsOf(rowsAnswer);
    QList<QString> ids;
    ids.reserve(qsizetype(rows.size()));
    for (const auto &row : rows)
        ids.append(requireText(row, "id"));
    co_return ids;
}

QCoro::Task<QList<FeeAssignmentWithDetails>>
BillingRepository::getFeeAssignments(QString schoolId, std::optional<FeeAssignmentStatus> status) const {
    std::function<QCoro::Task<QList<FeeAssignmentWithDetails>>()> online = [this, schoolId, status] {
        return readSchoolLines(schoolId, status);
    };
    auto read = linesThrough("getFeeAssignments", std::move(online), repo::schoolScope(schoolId), status);
    co_return co_await read;
}

// Invoice lines read through: `online` reads them (and writes them through
// under `scope`); offline the lines cached under `scope` answer.
QCoro::Task<QList<FeeAssignmentWithDetails>>
BillingRepository::linesThrough(const char *operation,
                                std::function<QCoro::Task<QList<FeeAssignmentWithDetails>>()> online, QString scope,
                                std::optional<FeeAssignmentStatus> status) const {
    std::function<QCoro::Task<std::optional<QList<FeeAssignmentWithDetails>>>()> offline = [this, scope, status] {
        return cachedLines(scope, status);
    };
    auto read = repo::readThrough<QList<FeeAssignmentWithDetails>>(offlineToCache(operation), std::move(online),
                                                                   std::move(offline));
    repo::Fetched<QList<FeeAssignmentWithDetails>> fetched = co_await read;
    co_return std::move(fetched.value);
}

QCoro::Task<QList<FeeAssignmentWithDetails>>
BillingRepository::readSchoolLines(QString schoolId, std::optional<FeeAssignmentStatus> status) const {
    auto ids = feeIdsForSchool(schoolId);
    const QList<QString> feeIds = co_await ids;
    if (feeIds.isEmpty())
        co_return QList<FeeAssignmentWithDetails>{};
    auto query = m_client.from("fee_assignments").select(kLineSelect).inFilter("fee_id", filterValues(feeIds));
    if (status)
        query.eq("status", storedText(*status));
    query.order("created_at").limit(500);
    const repo::CacheList where{kFeeAssignments, repo::schoolScope(schoolId), std::nullopt};
    auto read = repo::readListOnline<FeeAssignmentWithDetails>(std::move(query), m_cache, where, lcBilling);
    co_return co_await read;
}

QCoro::Task<QList<FeeAssignmentWithDetails>> BillingRepository::getAssignmentsForFamily(QString familyId) const {
    std::function<QCoro::Task<QList<FeeAssignmentWithDetails>>()> online = [this, familyId] {
        return readFamilyLines(familyId);
    };
    auto read = linesThrough("getAssignmentsForFamily", std::move(online), repo::familyScope(familyId), std::nullopt);
    co_return co_await read;
}

QCoro::Task<QList<FeeAssignmentWithDetails>> BillingRepository::readFamilyLines(QString familyId) const {
    auto childrenQuery = m_client.from("children").select("id").eq("family_id", familyId);
    auto childrenCall = childrenQuery.execute();
    const Json childRowsAnswer = co_await childrenCall;
    const std::vector<Json> childRows = repo::rowsOf(childRowsAnswer);
    if (childRows.empty())
        co_return QList<FeeAssignmentWithDetails>{};
    QList<QString> childIds;
    for (const auto &row : childRows)
        childIds.append(requireText(row, "id"));
    auto query = m_client.from("fee_assignments")
                     .select(kLineSelect)
                     .inFilter("child_id", filterValues(childIds))
                     .neq("status", "cancelled")
                     .order("created_at")
                     .limit(200);
    const repo::CacheList where{kFeeAssignments, repo::familyScope(familyId), std::nullopt};
    auto read = repo::readListOnline<FeeAssignmentWithDetails>(std::move(query), m_cache, where, lcBilling);
    co_return co_await read;
}

// The cached lines of a scope; with a status, those stored with it.
QCoro::Task<std::optional<QList<FeeAssignmentWithDetails>>>
BillingRepository::cachedLines(QString scope, std::optional<FeeAssignmentStatus> status) const {
    auto list = m_cache->list(kFeeAssignments, scope);
    std::vector<Json> rows = co_await list;
    if (status) {
        const QString wanted = storedText(*status);
        std::erase_if(rows, [&wanted](const Json &row) { return optText(row, "status") != wanted; });
    }
    co_return std::optional<QList<FeeAssignmentWithDetails>>(buildLines(rows, m_now()));
}

QCoro::Task<BillingRead<QList<FeeAssignmentWithDetails>>>
BillingRepository::getOverdueAssignments(QString schoolId) const {
    std::function<QCoro::Task<QList<FeeAssignmentWithDetails>>()> online = [this, schoolId] {
        return readOverdueLines(schoolId);
    };
    auto read = readOrDefault<QList<FeeAssignmentWithDetails>>(QStringLiteral("getOverdueAssignments"),
                                                               std::move(online), {});
    co_return co_await read;
}

QCoro::Task<QList<FeeAssignmentWithDetails>> BillingRepository::readOverdueLines(QString schoolId) const {
    auto ids = feeIdsForSchool(schoolId);
    const QList<QString> feeIds = co_await ids;
    if (feeIds.isEmpty())
        co_return QList<FeeAssignmentWithDetails>{};
    auto query = m_client.from("fee_assignments")
                     .select(kLineSelect)
                     .inFilter("fee_id", filterValues(feeIds))
                     .inFilter("status", QStringList{"pending", "partial", "overdue"})
                     .order("created_at", /*ascending=*/true)
                     .limit(500);
    auto call = query.execute();
    const Json rowsAnswer = co_await call;
    const std::vector<Json> rows = repo::rowsOf(rowsAnswer);
    const QDateTime now = m_now();
    co_return overdueOnly(buildLines(rows, now), now);
}

QCoro::Task<BillingSummary> BillingRepository::getBillingSummary(QString schoolId) const {
    auto ids = feeIdsForSchool(schoolId);
    const QList<QString> feeIds = co_await ids;
    if (feeIds.isEmpty())
        co_return BillingSummary{};
    auto query = m_client.from("fee_assignments")
                     .select("id, final_amount, status, fees(due_date)")
                     .inFilter("fee_id", filterValues(feeIds))
                     .neq("status", "cancelled");
    auto call = query.execute();
    const Json rowsAnswer = co_await call;
    const std::vector<Json> rows = repo::rowsOf(rowsAnswer);

    // Payments are not deducted: each line counts with its final amount.
    QList<SummaryLine> lines;
    for (const auto &row : rows) {
        SummaryLine line;
        line.id = requireText(row, "id");
        line.finalAmount = requireNumber(row, "final_amount");
        line.status = requireText(row, "status");
        if (const Json *fee = find(row, "fees"); fee && fee->is_object())
            line.dueDate = dueMidnight(*fee, "due_date");
        lines.append(std::move(line));
    }
    co_return summarize(lines, m_now());
}

QCoro::Task<void> BillingRepository::updateAssignmentStatus(QString assignmentId, FeeAssignmentStatus status) const {
    Json values;
    values["status"] = toJson(storedText(status));
    auto query = m_client.from("fee_assignments").update(values).eq("id", assignmentId);
    auto call = query.execute();
    co_await call;
}

QCoro::Task<FeeAssignmentStatus> BillingRepository::getAssignmentStatus(QString assignmentId) const {
    auto query = m_client.from("fee_assignments").select("status").eq("id", assignmentId).single();
    auto call = query.execute();
    const Json answer = co_await call;
    co_return feeAssignmentStatusFromText(requireText(answer, "status"));
}

QCoro::Task<std::optional<FeeAssignmentWithDetails>> BillingRepository::getAssignment(QString assignmentId) const {
    auto query = m_client.from(kFeeAssignments).select(kLineSelect).eq("id", assignmentId).maybeSingle();
    std::function<QCoro::Task<std::optional<FeeAssignmentWithDetails>>()> online =
        [query]() mutable -> QCoro::Task<std::optional<FeeAssignmentWithDetails>> {
        // The lists keep the lines they read; this one only reads.
        auto call = query.execute();
        const Json row = co_await call;
        if (row.is_null())
            co_return std::nullopt;
        co_return FeeAssignmentWithDetails::fromMap(row);
    };
    std::function<QCoro::Task<std::optional<std::optional<FeeAssignmentWithDetails>>>()> offline =
        [cache = m_cache, assignmentId]() -> QCoro::Task<std::optional<std::optional<FeeAssignmentWithDetails>>> {
        auto cached = repo::readOneCached<FeeAssignmentWithDetails>(cache, kFeeAssignments, assignmentId);
        std::optional<FeeAssignmentWithDetails> line = co_await cached;
        if (!line)
            co_return std::nullopt; // nothing kept: the backend's error answers
        co_return std::optional<std::optional<FeeAssignmentWithDetails>>(std::move(line));
    };
    auto read = repo::readThrough<std::optional<FeeAssignmentWithDetails>>(offlineToCache("getAssignment"),
                                                                           std::move(online), std::move(offline));
    repo::Fetched<std::optional<FeeAssignmentWithDetails>> fetched = co_await read;
    co_return std::move(fetched.value);
}

QCoro::Task<CancelOutcome> BillingRepository::cancelAssignment(QString assignmentId) const {
    // A line that took a payment is not cancelled, whatever its status says
    // (a payment whose status update failed leaves it pending).
    auto paymentsQuery = m_client.from("payments").select("id").eq("fee_assignment_id", assignmentId).limit(1);
    auto paymentsCall = paymentsQuery.execute();
    const Json paymentsAnswer = co_await paymentsCall;
    if (!repo::rowsOf(paymentsAnswer).empty()) {
        auto read = getAssignmentStatus(assignmentId);
        const FeeAssignmentStatus stored = co_await read;
        co_return CancelOutcome{false, stored, true};
    }
    Json values;
    values["status"] = toJson(storedText(FeeAssignmentStatus::Cancelled));
    auto update = m_client.from("fee_assignments")
                      .update(values)
                      .eq("id", assignmentId)
                      .eq("status", storedText(FeeAssignmentStatus::Pending))
                      .select("status");
    auto updateCall = update.execute();
    const Json updated = co_await updateCall;
    if (!repo::rowsOf(updated).empty())
        co_return CancelOutcome{true, FeeAssignmentStatus::Cancelled, false};
    auto read = getAssignmentStatus(assignmentId);
    const FeeAssignmentStatus stored = co_await read;
    co_return CancelOutcome{false, stored, false};
}

QCoro::Task<RecordedPayment> BillingRepository::recordPayment(PaymentInput input) const {
    // One call, one transaction at the backend: the payment and the status it
    // gives its line are stored together or not at all. The id makes a
    // repeated call (an answer lost, a client restarted) store nothing twice.
    if (!input.id)
        input.id = newUuidV4();
    Json args;
    args["p_id"] = toJson(*input.id);
    args["p_fee_assignment_id"] = toJson(input.assignmentId);
    args["p_amount"] = roundToCents(input.amount);
    args["p_method"] = toJson(storedText(input.method));
    args["p_reference"] = toJson(input.reference);
    args["p_notes"] = toJson(input.notes);
    args["p_paid_at"] = toJson(localTimestamp(m_now()));
    auto call = m_client.rpc(QStringLiteral("record_payment"), args);
    auto run = call.execute();
    const Json answer = co_await run;
    if (!answer.is_object())
        throw RecordFormatError("record_payment answered no object");
    const QString outcome = requireText(answer, "outcome");
    if (outcome == QLatin1String("cancelled"))
        throw LineCancelledError();
    const Json *stored = find(answer, "payment");
    if (!stored || !stored->is_object())
        throw RecordFormatError("record_payment answered no payment");
    Payment payment = Payment::fromMap(*stored);
    if (outcome == QLatin1String("differs"))
        throw PaymentAlreadyRecordedError(std::move(payment));
    if (outcome != QLatin1String("recorded") && outcome != QLatin1String("stored_before"))
        throw RecordFormatError("record_payment answered an unknown outcome");
    co_return RecordedPayment{std::move(payment), feeAssignmentStatusFromText(requireText(answer, "status"))};
}

QCoro::Task<QList<Payment>> BillingRepository::getPaymentsForAssignment(QString assignmentId) const {
    auto query = m_client.from("payments").select("*").eq("fee_assignment_id", assignmentId).order("paid_at");
    auto call = query.execute();
    const Json rowsAnswer = co_await call;
    const std::vector<Json> rows = repo::rowsOf(rowsAnswer);
    co_return repo::buildAll<Payment>(rows);
}

// --- Fee templates ---------------------------------------------------------------

QCoro::Task<BillingRead<QList<FeeTemplate>>> BillingRepository::getFeeTemplates(QString schoolId) const {
    std::function<QCoro::Task<QList<FeeTemplate>>()> online = [this, schoolId] { return readTemplates(schoolId); };
    auto read = readOrDefault<QList<FeeTemplate>>(QStringLiteral("getFeeTemplates"), std::move(online), {});
    co_return co_await read;
}

QCoro::Task<QList<FeeTemplate>> BillingRepository::readTemplates(QString schoolId) const {
    auto query = m_client.from("fee_templates")
                     .select("*, classes(name)")
                     .eq("school_id", schoolId)
                     .order("is_active")
                     .order("name");
    auto call = query.execute();
    const Json rowsAnswer = co_await call;
    const std::vector<Json> rows = repo::rowsOf(rowsAnswer);
    co_return repo::buildAll<FeeTemplate>(rows);
}

QCoro::Task<FeeTemplate> BillingRepository::createFeeTemplate(FeeTemplateInput input) const {
    Json row;
    row["school_id"] = toJson(input.schoolId);
    row["class_id"] = toJson(input.classId);
    row["name"] = toJson(input.name);
    row["base_amount"] = input.baseAmount;
    row["type"] = toJson(storedText(input.type));
    row["category"] = toJson(storedText(input.category));
    row["apply_sibling_discount"] = input.applySiblingDiscount;
    row["is_active"] = true;
    auto query = m_client.from("fee_templates").insert(row).select("*, classes(name)").single();
    auto call = query.execute();
    const Json answer = co_await call;
    co_return FeeTemplate::fromMap(answer);
}

QCoro::Task<FeeTemplate> BillingRepository::updateFeeTemplate(QString id, FeeTemplateInput input) const {
    Json values;
    values["name"] = toJson(input.name);
    values["base_amount"] = input.baseAmount;
    values["type"] = toJson(storedText(input.type));
    values["apply_sibling_discount"] = input.applySiblingDiscount;
    values["is_active"] = input.isActive;
    values["class_id"] = toJson(input.classId);
    values["category"] = toJson(storedText(input.category));
    auto query = m_client.from("fee_templates").update(values).eq("id", id).select("*, classes(name)").single();
    auto call = query.execute();
    const Json answer = co_await call;
    co_return FeeTemplate::fromMap(answer);
}

QCoro::Task<void> BillingRepository::deleteFeeTemplate(QString templateId) const {
    auto query = m_client.from("fee_templates").remove().eq("id", templateId);
    auto call = query.execute();
    co_await call;
}

// --- Settings and sibling discounts ----------------------------------------------------

QCoro::Task<BillingRead<BillingSettings>> BillingRepository::getBillingSettings(QString schoolId) const {
    std::function<QCoro::Task<BillingSettings>()> online = [this, schoolId] { return readSettings(schoolId); };
    auto read = readOrDefault<BillingSettings>(QStringLiteral("getBillingSettings"), std::move(online),
                                               BillingSettings::defaultFor(schoolId));
    co_return co_await read;
}

// The stored settings, or the defaults when the school has none yet.
QCoro::Task<BillingSettings> BillingRepository::readSettings(QString schoolId) const {
    auto query = m_client.from("billing_settings").select("*").eq("school_id", schoolId).maybeSingle();
    auto call = query.execute();
    const Json answer = co_await call;
    if (answer.is_null())
        co_return BillingSettings::defaultFor(schoolId);
    co_return BillingSettings::fromMap(answer);
}

QCoro::Task<BillingSettings> BillingRepository::upsertBillingSettings(BillingSettings settings) const {
    auto query = m_client.from("billing_settings").upsert(settings.toMap()).select("*").single();
    auto call = query.execute();
    const Json answer = co_await call;
    co_return BillingSettings::fromMap(answer);
}

QCoro::Task<QList<SiblingDiscountRule>> BillingRepository::readRules(QString schoolId) const {
    auto query = m_client.from("sibling_discount_rules").select("*").eq("school_id", schoolId).order("sibling_rank");
    auto call = query.execute();
    const Json rowsAnswer = co_await call;
    const std::vector<Json> rows = repo::rowsOf(rowsAnswer);
    co_return repo::buildAll<SiblingDiscountRule>(rows);
}

QCoro::Task<BillingRead<QList<SiblingDiscountRule>>>
BillingRepository::getSiblingDiscountRules(QString schoolId) const {
    std::function<QCoro::Task<QList<SiblingDiscountRule>>()> online = [this, schoolId] { return readRules(schoolId); };
    auto read = readOrDefault<QList<SiblingDiscountRule>>(QStringLiteral("getSiblingDiscountRules"),
                                                          std::move(online), {});
    co_return co_await read;
}

QCoro::Task<void> BillingRepository::upsertSiblingDiscountRules(QList<SiblingDiscountRuleInput> rules,
                                                                QString schoolId) const {
    QSet<int> ranks;
    Json rows = Json::array();
    for (const auto &rule : rules) {
        if (ranks.contains(rule.rank))
            throw std::invalid_argument(
                QStringLiteral("Two sibling discount rules have rank %1").arg(rule.rank).toStdString());
        ranks.insert(rule.rank);
        Json row;
        row["sibling_rank"] = rule.rank;
        row["discount_pct"] = rule.discountPct;
        rows.push_back(std::move(row));
    }
    // One transaction on the backend: the old ladder or the new one, never a mix.
    bool missing = false;
    try {
        Json args;
        args["p_school_id"] = toJson(schoolId);
        args["p_rules"] = std::move(rows);
        auto call = m_client.rpc(QStringLiteral("replace_sibling_discount_rules"), args);
        auto run = call.execute();
        co_await run;
    } catch (const PostgrestException &e) {
        if (e.status() != 404 || e.code() != QLatin1String("PGRST202"))
            throw;
        missing = true;
    }
    if (!missing)
        co_return;
    qCWarning(lcBilling).noquote()
        << "[Billing] upsertSiblingDiscountRules: the backend has no replace_sibling_discount_rules; "
           "replacing the rules in two requests";
    auto twoRequests = replaceRulesInTwoRequests(std::move(rules), std::move(schoolId));
    co_await twoRequests;
}

QCoro::Task<void> BillingRepository::replaceRulesInTwoRequests(QList<SiblingDiscountRuleInput> rules,
                                                               QString schoolId) const {
    QStringList rankList;
    for (const auto &rule : rules)
        rankList << QString::number(rule.rank);
    // The new ranks first, written over the stored ones of the same rank:
    // until the last step the school keeps every rule it had or got.
    if (!rules.isEmpty()) {
        Json newRows = Json::array();
        for (const auto &rule : rules) {
            Json row;
            row["school_id"] = toJson(schoolId);
            row["sibling_rank"] = rule.rank;
            row["discount_pct"] = rule.discountPct;
            newRows.push_back(std::move(row));
        }
        auto upsertQuery = m_client.from("sibling_discount_rules").upsert(newRows, QStringLiteral("school_id,sibling_rank"));
        auto upsertCall = upsertQuery.execute();
        co_await upsertCall;
    }
    // Then the ranks that are no longer wanted.
    auto removeQuery = m_client.from("sibling_discount_rules").remove().eq("school_id", schoolId);
    if (!rankList.isEmpty())
        removeQuery.filter(QStringLiteral("sibling_rank"), QStringLiteral("not.in"),
                           QStringLiteral("(%1)").arg(rankList.join(QLatin1Char(','))));
    auto removeCall = removeQuery.execute();
    co_await removeCall;
}

// --- Invoice generation ---------------------------------------------------------------

QCoro::Task<int> BillingRepository::generateInvoices(QDate billingMonth, QDate dueDate, QString schoolId,
                                                     QList<FeeTemplate> templates) const {
    auto childrenQuery = m_client.from("children")
                             .select("id, class_id, family_id, date_of_birth")
                             .eq("school_id", schoolId)
                             .eq("is_active", true);
    auto childrenCall = childrenQuery.execute();
    const Json childRowsAnswer = co_await childrenCall;
    const std::vector<Json> childRows = repo::rowsOf(childRowsAnswer);
    const QList<BillableChild> children = repo::buildAll<BillableChild>(childRows);

    // Billing a month without its discounts cannot be undone by a later run,
    // so rules that cannot be read stop the generation.
    auto readRules = getSiblingDiscountRules(schoolId);
    const auto rules = co_await readRules;
    if (rules.failed)
        throw std::runtime_error(("Sibling discount rules could not be read: " + rules.error).toStdString());

    const auto ranked = rankSiblings(children);
    const QString startText = dayText(periodStart(billingMonth));
    const QString endText = dayText(periodEnd(billingMonth));

    int count = 0;
    for (const auto &feeTemplate : templates) {
        auto existingQuery = m_client.from("fees")
                                 .select("id")
                                 .eq("school_id", schoolId)
                                 .eq("template_id", feeTemplate.id)
                                 .eq("billing_period_start", startText)
                                 .limit(1);
        auto existingCall = existingQuery.execute();
        const Json existingAnswer = co_await existingCall;
        const std::vector<Json> existing = repo::rowsOf(existingAnswer);
        QString feeId;
        if (!existing.empty()) {
            // A fee whose lines were never written (an interrupted run) is
            // completed; one that has lines is done.
            feeId = requireText(existing.front(), "id");
            auto linesQuery = m_client.from("fee_assignments").select("id").eq("fee_id", feeId).limit(1);
            auto linesCall = linesQuery.execute();
            const Json linesAnswer = co_await linesCall;
            const std::vector<Json> lines = repo::rowsOf(linesAnswer);
            if (!lines.empty())
                continue;
        } else {
            Json fee;
            fee["school_id"] = toJson(schoolId);
            fee["template_id"] = toJson(feeTemplate.id);
            fee["name"] = toJson(monthlyFeeName(feeTemplate.name, billingMonth));
            fee["due_date"] = toJson(dayText(dueDate));
            fee["billing_period_start"] = toJson(startText);
            fee["billing_period_end"] = toJson(endText);
            fee["created_by"] = toJson(sessionUserId());
            // The backend keeps one fee per school, template and month: a fee
            // another run made meanwhile (another machine, or a run whose
            // answer was lost) is taken as it is.
            auto insertFee = m_client.from("fees")
                                 .upsert(fee, QStringLiteral("school_id,template_id,billing_period_start"), true)
                                 .select("id");
            auto insertCall = insertFee.execute();
            const Json insertAnswer = co_await insertCall;
            const std::vector<Json> inserted = repo::rowsOf(insertAnswer);
            if (!inserted.empty()) {
                feeId = requireText(inserted.front(), "id");
            } else {
                auto takenQuery = m_client.from("fees")
                                      .select("id")
                                      .eq("school_id", schoolId)
                                      .eq("template_id", feeTemplate.id)
                                      .eq("billing_period_start", startText)
                                      .limit(1);
                auto takenCall = takenQuery.execute();
                const Json takenAnswer = co_await takenCall;
                const std::vector<Json> taken = repo::rowsOf(takenAnswer);
                if (taken.empty())
                    throw std::runtime_error("The month's fee was neither made nor found");
                feeId = requireText(taken.front(), "id");
            }
        }

        const auto lineRows = planInvoiceLines(feeId, feeTemplate, ranked, rules.value);
        if (lineRows.empty())
            continue;
        // One line per fee and child: lines another run made stay as they
        // are, and only the lines made here are counted.
        auto insertLines = m_client.from("fee_assignments")
                               .upsert(Json(lineRows), QStringLiteral("fee_id,child_id"), true)
                               .select("id");
        auto linesCall = insertLines.execute();
        const Json madeAnswer = co_await linesCall;
        const std::vector<Json> made = repo::rowsOf(madeAnswer);
        count += int(made.size());
    }
    co_return count;
}

} // namespace kestrin::billing

namespace kestrin {

namespace {
std::shared_ptr<BillingRepository> makeBillingRepository(Ref ref) {
    return std::make_shared<BillingRepository>(*ref.watch(supabaseClientProvider),
                                               ref.watch(entityCacheServiceProvider),
                                               nowFunction(ref.watch(clockProvider)));
}
} // namespace

const Provider<std::shared_ptr<BillingRepository>> billingRepositoryProvider("billingRepositoryProvider",
                                                                             makeBillingRepository);
const Provider<std::shared_ptr<BillingRepository>> familiesRepositoryProvider("familiesRepositoryProvider",
                                                                              makeBillingRepository);

} // namespace kestrin
