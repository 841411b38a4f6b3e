#include "billing_repository.h"

#include <QHash>
#include <QSet>

#include <algorithm>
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

// The backend's code of a statement it cancelled at its time (or row) budget.
constexpr const char *kStatementCancelled = "57014";
// Lines one id read aims at (it answers one row per line, nothing embedded).
constexpr qsizetype kIdReadLines = 2000;
// Fees the first id read takes, before it knows how many lines a fee has.
constexpr qsizetype kFirstFeeGroup = 2;
// Lines a page of one fee's ids holds at the least: a fee whose pages the
// backend refuses even at this size is not read.
constexpr qsizetype kSmallestIdPage = 50;
// Fees one id read takes at most (their ids go into its address).
constexpr qsizetype kMaxFeeGroup = 100;
bool refusedAsTooLarge(const BackendException &e) { return e.code() == QLatin1String(kStatementCancelled); }

// The rows a read answers; nullopt when the backend refused it as too large
// (at its time or row budget) and `smallerMayFollow`. Any other failure, and
// a refusal no smaller read follows, reach the caller.
QCoro::Task<std::optional<std::vector<Json>>> rowsUnlessTooLarge(PostgrestBuilder query, bool smallerMayFollow) {
    try {
        auto call = query.execute();
        const Json answer = co_await call;
        co_return repo::rowsOf(answer);
    } catch (const BackendException &e) {
        if (!smallerMayFollow || !refusedAsTooLarge(e))
            throw;
    }
    co_return std::nullopt;
}

// Walks a list of fees a group at a time. The first group is small; after
// each read the next one is sized to hold about kIdReadLines lines at the
// rate of lines per fee just seen. A group the backend refuses as too large
// is halved and read again, down to a single fee.
class FeeGroups {
public:
    explicit FeeGroups(qsizetype fees) : m_fees(fees) {}
    bool done() const { return m_next >= m_fees; }
    qsizetype from() const { return m_next; }
    qsizetype size() const { return std::min(m_group, m_fees - m_next); }
    // The group was refused as too large: false when it is a single fee
    // (halving cannot help), else it is halved for the next read.
    bool halve() {
        if (size() <= 1)
            return false;
        m_group = std::max<qsizetype>(1, size() / 2);
        return true;
    }
    // The group was read with `rows` lines: on to the next.
    void advance(qsizetype rows) {
        const qsizetype taken = size();
        const qsizetype perFee = std::max<qsizetype>(1, rows / taken);
        m_next += taken;
        m_group = std::clamp<qsizetype>(kIdReadLines / perFee, 1, kMaxFeeGroup);
    }

private:
    qsizetype m_fees;
    qsizetype m_next = 0;
    qsizetype m_group = kFirstFeeGroup;
};

// Lines one read with details asks for by id (a handful of rows each, and a
// short address).
constexpr qsizetype kDetailChunk = 100;
// Families whose ids a children search names; past them every child of the
// school is read and matched here.
constexpr qsizetype kMaxFamiliesInFilter = 50;
// Invoice lines one write sends (the backend takes a few thousand rows at once).
constexpr size_t kLinesPerWrite = 1000;

// `typed` escaped for a LIKE pattern as containsPattern escapes it, without
// the wildcards around it.
QString likeText(const QString &typed) {
    const QString wrapped = PostgrestBuilder::containsPattern(typed);
    return wrapped.mid(1, wrapped.size() - 2);
}

// The invoices list's search: the child's full name, the family's or the
// fee's name contains the query (lower case, as typed).
bool lineMatches(const FeeAssignmentWithDetails &line, const QString &search) {
    if (search.isEmpty())
        return true;
    return line.childFullName().toLower().contains(search) ||
           (line.familyDisplayName && line.familyDisplayName->toLower().contains(search)) ||
           line.feeName.toLower().contains(search);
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
    repo::Fallback fallbackLine{lcBilling, QStringLiteral("[Billing] %1 offline: ").arg(operation)};
    fallbackLine.emptyStands = true; // the default stands in, flagged
    auto read = repo::readThrough<T>(std::move(fallbackLine), std::move(online), std::move(offline));
    repo::Fetched<T> fetched = co_await read;
    if (!fetched.fromCache())
        co_return BillingRead<T>{std::move(fetched.value)};
    co_return BillingRead<T>{std::move(fetched.value), true, errorMessage(fetched.error), fetched.error};
}

// --- Families and parents ----------------------------------------------------------

QCoro::Task<QList<Family>> BillingRepository::getFamilies(QString schoolId) const {
    return repo::valueOf(readFamiliesThrough(std::move(schoolId)));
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
    return repo::valueOf(readChildrenForFamilyThrough(std::move(familyId)));
}

QCoro::Task<repo::Fetched<QList<Child>>> BillingRepository::readChildrenForFamilyThrough(QString familyId) const {
    auto query = m_client.from("children")
                     .select("*, child_allergies(*), child_conditions(*), classes(name)")
                     .eq("family_id", familyId)
                     .eq("is_active", true)
                     .order("date_of_birth");
    const repo::CacheList where{QStringLiteral("children"), repo::familyScope(familyId), std::nullopt};
    auto read = repo::readListThrough<Child>(std::move(query), m_cache, where, offlineToCache("getChildrenForFamily"));
    co_return co_await read;
}

QCoro::Task<QList<ParentRecord>> BillingRepository::getParentRecords(QString familyId) const {
    return repo::valueOf(readParentRecordsThrough(std::move(familyId)));
}

QCoro::Task<repo::Fetched<QList<ParentRecord>>> BillingRepository::readParentRecordsThrough(QString familyId) const {
    auto query = m_client.from("parent_records").select("*").eq("family_id", familyId).order("is_primary_contact");
    const repo::CacheList where{QStringLiteral("parent_records"), repo::familyScope(familyId), std::nullopt};
    auto read =
        repo::readListThrough<ParentRecord>(std::move(query), m_cache, where, offlineToCache("getParentRecords"));
    co_return co_await read;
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

// Invoice lines read through: `online` reads them (and writes them through
// under `scope`); offline the lines cached under `scope` answer.
QCoro::Task<repo::Fetched<QList<FeeAssignmentWithDetails>>>
BillingRepository::linesThrough(const char *operation,
                                std::function<QCoro::Task<QList<FeeAssignmentWithDetails>>()> online, QString scope,
                                std::optional<FeeAssignmentStatus> status) const {
    std::function<QCoro::Task<std::optional<QList<FeeAssignmentWithDetails>>>()> offline = [this, scope, status] {
        return cachedLines(scope, status);
    };
    auto read = repo::readThrough<QList<FeeAssignmentWithDetails>>(offlineToCache(operation), std::move(online),
                                                                   std::move(offline));
    co_return co_await read;
}

QCoro::Task<QList<FeeAssignmentWithDetails>> BillingRepository::getAssignmentsForFamily(QString familyId) const {
    return repo::valueOf(readAssignmentsForFamilyThrough(std::move(familyId)));
}

QCoro::Task<repo::Fetched<QList<FeeAssignmentWithDetails>>>
BillingRepository::readAssignmentsForFamilyThrough(QString familyId) const {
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
    // The newest 200 lines: their ids first, then their details by id. One
    // read with the details would cost the backend every line of the family
    // with its child, family, class and fee, whatever its limit; a family of
    // many years' standing is more than one request may produce.
    const std::optional<QString> reader = m_cache->owner();
    auto idsQuery = m_client.from(kFeeAssignments)
                        .select("id")
                        .inFilter("child_id", filterValues(childIds))
                        .neq("status", "cancelled")
                        .order("created_at")
                        .limit(200);
    auto idsCall = idsQuery.execute();
    const Json idsAnswer = co_await idsCall;
    QList<QString> ids;
    for (const Json &row : repo::rowsOf(idsAnswer))
        ids.append(requireText(row, "id"));
    auto rowsTask = linesByIds(ids);
    std::vector<Json> rows = co_await rowsTask;
    // A line cancelled between the two reads is left out.
    std::erase_if(rows, [](const Json &row) { return optText(row, "status") == QStringLiteral("cancelled"); });
    QList<FeeAssignmentWithDetails> lines = buildLines(rows, m_now());
    // Rows read for one user are never kept for the next one.
    if (m_cache->owner() == reader) {
        auto keep = repo::writeThrough(m_cache, kFeeAssignments, std::move(rows), repo::familyScope(familyId), lcBilling);
        co_await keep;
    }
    co_return lines;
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
    // Newest first, as the backend orders them.
    std::stable_sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) {
        const QString ca = optText(a, "created_at").value_or(QString()), cb = optText(b, "created_at").value_or(QString());
        return ca != cb ? ca > cb : optText(a, "id").value_or(QString()) > optText(b, "id").value_or(QString());
    });
    co_return std::optional<QList<FeeAssignmentWithDetails>>(buildLines(rows, m_now()));
}

// --- Invoice lines a page at a time --------------------------------------------------------
//
// The invoices list reads an ordered page of lines with their details (the
// backend pays for the page). The overdue list reads in two bounded steps:
// the ids of the open lines of a few fees at a time (no embeds), in the
// fees' order of due dates, then the lines with their details by id.

QCoro::Task<QList<BillingRepository::FeeRef>> BillingRepository::feesForSchool(QString schoolId,
                                                                              FeeOrder order) const {
    auto query = m_client.from("fees").select("id,name").eq("school_id", schoolId);
    if (order == FeeOrder::NewestFirst)
        query.order("created_at").order("id");
    else // the fees due by today, the earliest due first
        query.lte("due_date", dayText(m_now().date()))
            .order("due_date", /*ascending=*/true)
            .order("created_at", /*ascending=*/true)
            .order("id", /*ascending=*/true);
    auto call = query.execute();
    const Json answer = co_await call;
    const std::vector<Json> rows = repo::rowsOf(answer);
    QList<FeeRef> fees;
    fees.reserve(qsizetype(rows.size()));
    for (const auto &row : rows)
        fees.append(FeeRef{requireText(row, "id"), optText(row, "name").value_or(QString())});
    co_return fees;
}

QCoro::Task<BillingRepository::LineIds>
BillingRepository::lineIdsByFee(QList<FeeRef> fees, QStringList statuses, int offset, int limit) const {
    // One more than the page tells whether more follow.
    const qsizetype wanted = qsizetype(offset) + limit + 1;
    QList<QString> kept;
    auto idQuery = [this, &statuses](const QList<FilterValue> &feeIds) {
        auto query = m_client.from(kFeeAssignments).select("id,fee_id,child_id").inFilter("fee_id", feeIds);
        if (statuses.size() == 1)
            query.eq("status", statuses.first());
        else if (!statuses.isEmpty())
            query.inFilter("status", statuses);
        query.order("created_at", /*ascending=*/true).order("id", /*ascending=*/true);
        return query;
    };
    FeeGroups groups(fees.size());
    while (!groups.done() && kept.size() < wanted) {
        const QList<FeeRef> taken = fees.mid(groups.from(), groups.size());
        QHash<QString, qsizetype> rank;
        QList<FilterValue> feeIds;
        for (qsizetype i = 0; i < taken.size(); ++i) {
            rank.insert(taken[i].id, i);
            feeIds.append(FilterValue(taken[i].id));
        }
        auto read = rowsUnlessTooLarge(idQuery(feeIds), /*smallerMayFollow=*/true);
        std::optional<std::vector<Json>> answered = co_await read;
        // Too many lines for one read: fewer fees at a time.
        if (!answered && groups.halve())
            continue;
        std::vector<Json> rows = answered ? std::move(*answered) : std::vector<Json>{};
        if (!answered) {
            // One fee with more lines than a read may answer: its lines a
            // page at a time, in the same order, until the list has enough.
            qsizetype stillWanted = wanted - kept.size();
            qsizetype pageSize = kIdReadLines;
            qsizetype from = 0;
            while (stillWanted > 0) {
                auto query = idQuery(feeIds);
                query.range(int(from), int(from + pageSize - 1));
                auto pageRead = rowsUnlessTooLarge(std::move(query), pageSize > kSmallestIdPage);
                std::optional<std::vector<Json>> page = co_await pageRead;
                if (!page) {
                    pageSize /= 2;
                    continue;
                }
                const bool last = qsizetype(page->size()) < pageSize;
                from += qsizetype(page->size());
                stillWanted -= qsizetype(page->size());
                for (Json &row : *page)
                    rows.push_back(std::move(row));
                if (last)
                    break;
            }
        }
        // The fees' order first, then the lines' own.
        std::stable_sort(rows.begin(), rows.end(), [&rank](const Json &a, const Json &b) {
            return rank.value(requireText(a, "fee_id")) < rank.value(requireText(b, "fee_id"));
        });
        for (const Json &row : rows)
            kept.append(requireText(row, "id"));
        groups.advance(qsizetype(rows.size()));
    }
    LineIds out;
    out.more = kept.size() > qsizetype(offset) + limit;
    out.ids = kept.mid(offset, limit);
    co_return out;
}

QCoro::Task<std::vector<Json>> BillingRepository::linesByIds(QList<QString> ids) const {
    QHash<QString, Json> byId;
    for (qsizetype from = 0; from < ids.size(); from += kDetailChunk) {
        auto query = m_client.from(kFeeAssignments)
                         .select(kLineSelect)
                         .inFilter("id", filterValues(ids.mid(from, kDetailChunk)));
        auto call = query.execute();
        const Json answer = co_await call;
        std::vector<Json> rows = repo::rowsOf(answer);
        for (Json &row : rows) {
            const QString id = requireText(row, "id");
            byId.insert(id, std::move(row));
        }
    }
    // In the order asked for; a line deleted meanwhile is left out.
    std::vector<Json> rows;
    rows.reserve(size_t(ids.size()));
    for (const QString &id : ids)
        if (auto it = byId.find(id); it != byId.end())
            rows.push_back(std::move(*it));
    co_return rows;
}

QCoro::Task<QSet<QString>> BillingRepository::childrenMatching(QString schoolId, QString search) const {
    const QString pattern = PostgrestBuilder::containsPattern(search);
    auto familiesQuery =
        m_client.from(kFamilies).select("id,display_name").eq("school_id", schoolId).ilike("display_name", pattern);
    auto familiesCall = familiesQuery.execute();
    const Json familiesAnswer = co_await familiesCall;
    QSet<QString> families;
    for (const Json &row : repo::rowsOf(familiesAnswer))
        if (optText(row, "display_name").value_or(QString()).toLower().contains(search))
            families.insert(requireText(row, "id"));

    auto childrenQuery = m_client.from("children").select("id,first_name,last_name,family_id").eq("school_id", schoolId);
    // Past a handful of families, every child of the school is read and matched here.
    if (families.size() <= kMaxFamiliesInFilter) {
        QList<FilterCondition> any{FilterCondition::ilike("first_name", pattern),
                                   FilterCondition::ilike("last_name", pattern)};
        // Across the blank between the names: the first name ends with what
        // comes before a blank of the search, the last name starts with what follows it.
        for (qsizetype at = search.indexOf(QLatin1Char(' ')); at >= 0; at = search.indexOf(QLatin1Char(' '), at + 1))
            any.append(FilterCondition::allOf(
                {FilterCondition::ilike("first_name", QLatin1Char('*') + likeText(search.left(at))),
                 FilterCondition::ilike("last_name", likeText(search.mid(at + 1)) + QLatin1Char('*'))}));
        if (!families.isEmpty())
            any.append(FilterCondition::in("family_id", filterValues(QList<QString>(families.begin(), families.end()))));
        childrenQuery.orFilter(any);
    }
    auto childrenCall = childrenQuery.execute();
    const Json childrenAnswer = co_await childrenCall;
    QSet<QString> children;
    for (const Json &row : repo::rowsOf(childrenAnswer)) {
        const QString fullName = optText(row, "first_name").value_or(QString()) + QLatin1Char(' ') +
                                 optText(row, "last_name").value_or(QString());
        const std::optional<QString> family = optText(row, "family_id");
        if (fullName.toLower().contains(search) || (family && families.contains(*family)))
            children.insert(requireText(row, "id"));
    }
    co_return children;
}

QCoro::Task<InvoicePage> BillingRepository::readSchoolPage(QString schoolId, InvoiceQuery query, int offset,
                                                          int limit) const {
    const std::optional<QString> reader = m_cache->owner();
    auto feesTask = feesForSchool(schoolId, FeeOrder::NewestFirst);
    const QList<FeeRef> fees = co_await feesTask;
    if (fees.isEmpty())
        co_return InvoicePage{};
    QList<QString> feeIds;
    for (const FeeRef &fee : fees)
        feeIds.append(fee.id);
    // The school's lines, newest first, a page at a time (one more than the
    // page tells whether more follow): an ordered, limited read costs the
    // backend the page's lines and their details.
    auto lines = m_client.from(kFeeAssignments).select(kLineSelect).inFilter("fee_id", filterValues(feeIds));
    if (query.status)
        lines.eq("status", storedText(*query.status));
    if (!query.search.isEmpty()) {
        QList<QString> feeHits;
        for (const FeeRef &fee : fees)
            if (fee.name.toLower().contains(query.search))
                feeHits.append(fee.id);
        auto childrenTask = childrenMatching(schoolId, query.search);
        const QSet<QString> childHits = co_await childrenTask;
        if (feeHits.isEmpty() && childHits.isEmpty())
            co_return InvoicePage{};
        QList<FilterCondition> any;
        if (!feeHits.isEmpty())
            any.append(FilterCondition::in("fee_id", filterValues(feeHits)));
        if (!childHits.isEmpty())
            any.append(FilterCondition::in("child_id", filterValues(QList<QString>(childHits.begin(), childHits.end()))));
        lines.orFilter(any);
    }
    lines.order("created_at").order("id");
    // A page the backend refuses as too large comes in a shorter one.
    int asked = limit;
    std::optional<std::vector<Json>> answered;
    for (int size = limit; !answered; size = std::max(asked / 2, int(kSmallestIdPage))) {
        asked = size;
        auto pageRead = lines;
        pageRead.range(offset, offset + asked);
        auto read = rowsUnlessTooLarge(std::move(pageRead), asked > kSmallestIdPage);
        answered = co_await read;
    }
    std::vector<Json> rows = std::move(*answered);
    InvoicePage page;
    page.more = qsizetype(rows.size()) > asked;
    if (page.more)
        rows.resize(size_t(asked));
    page.lines.reserve(qsizetype(rows.size()));
    const QDateTime now = m_now();
    for (const Json &row : rows)
        page.lines.append(FeeAssignmentWithDetails::fromMap(row, now));
    // Rows read for one user are never kept for the next one.
    if (m_cache->owner() == reader) {
        auto keepRows = repo::writeThrough(m_cache, kFeeAssignments, std::move(rows), repo::schoolScope(schoolId), lcBilling);
        co_await keepRows;
    }
    co_return page;
}

QCoro::Task<std::optional<InvoicePage>> BillingRepository::cachedPage(QString schoolId, InvoiceQuery query,
                                                                      int offset) const {
    // Further pages come from the backend only.
    if (offset > 0)
        co_return std::nullopt;
    auto cached = cachedLines(repo::schoolScope(schoolId), query.status);
    const std::optional<QList<FeeAssignmentWithDetails>> lines = co_await cached;
    InvoicePage page;
    page.fromCache = true;
    for (const auto &line : lines.value_or(QList<FeeAssignmentWithDetails>{}))
        if (lineMatches(line, query.search))
            page.lines.append(line);
    co_return page;
}

QCoro::Task<InvoicePage> BillingRepository::getFeeAssignmentPage(QString schoolId, InvoiceQuery query, int offset,
                                                                 int limit) const {
    std::function<QCoro::Task<InvoicePage>()> online = [this, schoolId, query, offset, limit] {
        return readSchoolPage(schoolId, query, offset, limit);
    };
    std::function<QCoro::Task<std::optional<InvoicePage>>()> offline = [this, schoolId, query, offset] {
        return cachedPage(schoolId, query, offset);
    };
    auto read = repo::readThrough<InvoicePage>(offlineToCache("getFeeAssignments"), std::move(online), std::move(offline));
    repo::Fetched<InvoicePage> fetched = co_await read;
    fetched.value.fromCache = fetched.fromCache();
    co_return std::move(fetched.value);
}

QCoro::Task<QList<FeeAssignmentWithDetails>>
BillingRepository::getFeeAssignments(QString schoolId, std::optional<FeeAssignmentStatus> status) const {
    auto read = getFeeAssignmentPage(schoolId, InvoiceQuery{status, {}});
    InvoicePage page = co_await read;
    co_return std::move(page.lines);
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
    // The open lines of the fees due by today, the earliest due first, the
    // oldest line first within a fee; read as the invoices list reads its
    // pages, so that a long history stays within what the backend serves.
    auto feesTask = feesForSchool(schoolId, FeeOrder::DueFirst);
    const QList<FeeRef> fees = co_await feesTask;
    if (fees.isEmpty())
        co_return QList<FeeAssignmentWithDetails>{};
    auto idsTask = lineIdsByFee(fees, QStringList{"pending", "partial", "overdue"}, 0, 500);
    const LineIds ids = co_await idsTask;
    auto rowsTask = linesByIds(ids.ids);
    const std::vector<Json> rows = co_await rowsTask;
    const QDateTime now = m_now();
    co_return overdueOnly(buildLines(rows, now), now);
}

// --- The summary of open lines -----------------------------------------------------
//
// The summary needs every open line of the school, however long its
// history: only the columns the sums need are read, nothing embedded (the
// due date is the fee's, read once), a few fees at a time, and the lines of
// a fee too large for one request a range of their ids at a time.

namespace {

const QStringList kOpenStatuses{QStringLiteral("pending"), QStringLiteral("partial"), QStringLiteral("overdue")};
const QString kSummarySelect = QStringLiteral("id,fee_id,final_amount,status");

// Line ids as 128-bit numbers, for splitting a fee's lines into ranges.
using IdNumber = unsigned __int128;
constexpr IdNumber kLastId = ~IdNumber(0);

QString idText(IdNumber n) {
    QString hex(32, QLatin1Char('0'));
    for (int i = 31; i >= 0; --i, n >>= 4)
        hex[i] = QLatin1Char("0123456789abcdef"[int(n & 0xF)]);
    return hex.left(8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-') +
           hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20);
}

struct IdRange {
    IdNumber first = 0;
    IdNumber last = kLastId;
    int depth = 0; // halvings of the whole range
};

// Line ids are random: a range of 1/256 of them holds a fee's lines only
// when it has more than a million; a range refused at that size is a refusal
// splitting will not cure.
constexpr int kMaxIdRangeDepth = 8;

} // namespace

QCoro::Task<std::vector<Json>> BillingRepository::openLinesOfLargeFee(QString fee) const {
    // The whole range was refused: its halves, and theirs, until each is answered.
    std::vector<IdRange> ranges;
    auto split = [&ranges](IdRange r) {
        const IdNumber middle = r.first + (r.last - r.first) / 2;
        ranges.push_back(IdRange{middle + 1, r.last, r.depth + 1});
        ranges.push_back(IdRange{r.first, middle, r.depth + 1});
    };
    split(IdRange{});
    std::vector<Json> lines;
    while (!ranges.empty()) {
        const IdRange range = ranges.back();
        ranges.pop_back();
        auto query = m_client.from(kFeeAssignments).select(kSummarySelect).eq("fee_id", fee).inFilter("status", kOpenStatuses);
        if (range.first != 0)
            query.gte("id", idText(range.first));
        if (range.last != kLastId)
            query.lte("id", idText(range.last));
        auto read = rowsUnlessTooLarge(std::move(query), range.depth < kMaxIdRangeDepth);
        std::optional<std::vector<Json>> answered = co_await read;
        if (!answered) {
            split(range);
            continue;
        }
        for (Json &row : *answered)
            lines.push_back(std::move(row));
    }
    co_return lines;
}

QCoro::Task<std::vector<Json>> BillingRepository::openLinesByFee(QList<QString> fees) const {
    std::vector<Json> lines;
    FeeGroups groups(fees.size());
    while (!groups.done()) {
        const QList<QString> taken = fees.mid(groups.from(), groups.size());
        auto query = m_client.from(kFeeAssignments)
                         .select(kSummarySelect)
                         .inFilter("fee_id", filterValues(taken))
                         .inFilter("status", kOpenStatuses);
        auto read = rowsUnlessTooLarge(std::move(query), /*smallerMayFollow=*/true);
        std::optional<std::vector<Json>> answered = co_await read;
        // Too many lines for one read: fewer fees at a time.
        if (!answered && groups.halve())
            continue;
        std::vector<Json> rows;
        if (answered) {
            rows = std::move(*answered);
        } else {
            auto largeTask = openLinesOfLargeFee(taken.first());
            rows = co_await largeTask;
        }
        groups.advance(qsizetype(rows.size()));
        for (Json &row : rows)
            lines.push_back(std::move(row));
    }
    co_return lines;
}

QCoro::Task<BillingSummary> BillingRepository::getBillingSummary(QString schoolId) const {
    auto feesQuery = m_client.from("fees").select("id,due_date").eq("school_id", schoolId);
    auto feesCall = feesQuery.execute();
    const Json feesAnswer = co_await feesCall;
    QHash<QString, std::optional<QDateTime>> dueOf;
    QList<QString> feeIds;
    for (const Json &fee : repo::rowsOf(feesAnswer)) {
        const QString id = requireText(fee, "id");
        feeIds.append(id);
        dueOf.insert(id, dueMidnight(fee, "due_date"));
    }
    if (feeIds.isEmpty())
        co_return BillingSummary{};
    // Paid and cancelled lines add nothing to the summary: only the open ones are read.
    auto linesTask = openLinesByFee(feeIds);
    const std::vector<Json> rows = co_await linesTask;

    // Payments are not deducted: each line counts with its final amount.
    QList<SummaryLine> lines;
    lines.reserve(qsizetype(rows.size()));
    for (const auto &row : rows) {
        SummaryLine line;
        line.id = requireText(row, "id");
        line.finalAmount = requireNumber(row, "final_amount");
        line.status = requireText(row, "status");
        line.dueDate = dueOf.value(requireText(row, "fee_id"));
        lines.append(std::move(line));
    }
    co_return summarize(lines, m_now());
}

QCoro::Task<void> BillingRepository::updateAssignmentStatus(QString assignmentId, FeeAssignmentStatus status) const {
    Json values;
    values["status"] = toJson(storedText(status));
    auto query = m_client.from("fee_assignments").update(values).eq("id", assignmentId).select("id");
    auto call = repo::writeAtLeastOne(query);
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

namespace {
// A payment's values under their column names, each with `prefix` (the
// procedure's arguments are its columns' names after "p_").
Json paymentFields(const PaymentInput &input, const QString &paidAt, const std::string &prefix) {
    Json fields;
    fields[prefix + "id"] = toJson(*input.id);
    fields[prefix + "fee_assignment_id"] = toJson(input.assignmentId);
    fields[prefix + "amount"] = input.amount;
    fields[prefix + "method"] = toJson(storedText(input.method));
    fields[prefix + "reference"] = toJson(input.reference);
    fields[prefix + "notes"] = toJson(input.notes);
    fields[prefix + "paid_at"] = toJson(paidAt);
    return fields;
}
} // namespace

QCoro::Task<RecordedPayment> BillingRepository::recordPayment(PaymentInput input) const {
    // The id makes a repeated call (an answer lost, a client restarted) store
    // nothing twice, whichever way the payment is recorded.
    if (!input.id)
        input.id = newUuidV4();
    input.amount = roundToCents(input.amount);
    const QString paidAt = localTimestamp(m_now());
    // With the optional migration: one call, one transaction at the backend,
    // the payment and the status it gives its line stored together.
    Json args = paymentFields(input, paidAt, "p_");
    auto call = repo::callOptionalProcedure(m_client, QStringLiteral("record_payment"), std::move(args), lcBilling);
    const std::optional<Json> answer = co_await call;
    if (!answer) {
        auto through = recordPaymentThroughTables(std::move(input), paidAt);
        co_return co_await through;
    }
    if (!answer->is_object())
        throw RecordFormatError("record_payment answered no object");
    const QString outcome = requireText(*answer, "outcome");
    if (outcome == QLatin1String("cancelled"))
        throw LineCancelledError();
    const Json *stored = find(*answer, "payment");
    if (!stored || !stored->is_object())
        throw RecordFormatError("record_payment answered no payment");
    Payment payment = Payment::fromMap(*stored);
    if (outcome == QLatin1String("differs"))
        throw PaymentAlreadyRecordedError(std::move(payment));
    if (outcome != QLatin1String("recorded") && outcome != QLatin1String("stored_before"))
        throw RecordFormatError("record_payment answered an unknown outcome");
    co_return RecordedPayment{std::move(payment), feeAssignmentStatusFromText(requireText(*answer, "status"))};
}

namespace {

// Whether a stored payment is the one sent again: the same line, amount (to
// the cent), method and reference.
bool samePayment(const Json &stored, const PaymentInput &input) {
    return optText(stored, "fee_assignment_id") == std::optional(input.assignmentId) &&
           toCents(requireNumber(stored, "amount")) == toCents(input.amount) &&
           optText(stored, "method") == std::optional(storedText(input.method)) &&
           optText(stored, "reference") == input.reference;
}

} // namespace

QCoro::Task<Json> BillingRepository::storedPayment(QString paymentId) const {
    auto query = m_client.from("payments").select("*").eq("id", paymentId).maybeSingle();
    auto call = query.execute();
    co_return co_await call;
}

QCoro::Task<RecordedPayment> BillingRepository::recordPaymentThroughTables(PaymentInput input, QString paidAt) const {
    // Without the procedure: the payment first, then its line's status from
    // the sum of the line's stored payments. The payment's id makes every
    // step safe to repeat, so an attempt cut short anywhere (an answer lost,
    // the app stopped) is finished by the next one, and a line left behind
    // its payments is brought up to date when it is next read
    // (settleAssignmentStatus).
    auto lineQuery = m_client.from(kFeeAssignments).select("id,status").eq("id", input.assignmentId).single();
    auto lineCall = lineQuery.execute();
    const Json line = co_await lineCall;
    if (feeAssignmentStatusFromText(requireText(line, "status")) == FeeAssignmentStatus::Cancelled) {
        // A cancelled line takes no payment; one stored under this id before
        // the line was cancelled is answered as it is.
        auto read = storedPayment(*input.id);
        const Json before = co_await read;
        if (before.is_null())
            throw LineCancelledError();
        if (!samePayment(before, input))
            throw PaymentAlreadyRecordedError(Payment::fromMap(before));
        co_return RecordedPayment{Payment::fromMap(before), FeeAssignmentStatus::Cancelled};
    }

    Json row = paymentFields(input, paidAt, "");
    row["recorded_by"] = toJson(sessionUserId());
    Json stored;
    bool sentBefore = false;
    try {
        auto insert = m_client.from("payments").insert(row).select("*").single();
        auto insertCall = insert.execute();
        stored = co_await insertCall;
    } catch (const PostgrestException &e) {
        if (e.code() != QLatin1String("23505"))
            throw;
        sentBefore = true; // an earlier attempt stored it, or another payment has the id
    }
    if (sentBefore) {
        auto read = storedPayment(*input.id);
        stored = co_await read;
        if (stored.is_null()) // stored, but not where this user may read it
            throw PostgrestException(QStringLiteral("A payment with this id exists"), QStringLiteral("23505"), 409);
        if (!samePayment(stored, input))
            throw PaymentAlreadyRecordedError(Payment::fromMap(stored));
    }
    Payment payment = Payment::fromMap(stored);

    auto settle = settleAssignmentStatus(input.assignmentId);
    const FeeAssignmentStatus status = co_await settle;
    if (status == FeeAssignmentStatus::Cancelled && !sentBefore) {
        // The line was cancelled while the payment was on its way: the
        // payment goes again, as a cancelled line takes none.
        auto remove = m_client.from("payments").remove().eq("id", *input.id);
        auto removeCall = remove.execute();
        co_await removeCall;
        throw LineCancelledError();
    }
    co_return RecordedPayment{std::move(payment), status};
}

QCoro::Task<FeeAssignmentStatus> BillingRepository::settleAssignmentStatus(QString assignmentId) const {
    auto lineQuery = m_client.from(kFeeAssignments).select("status,final_amount").eq("id", assignmentId).single();
    auto lineCall = lineQuery.execute();
    const Json line = co_await lineCall;
    const FeeAssignmentStatus stored = feeAssignmentStatusFromText(requireText(line, "status"));
    if (stored == FeeAssignmentStatus::Cancelled)
        co_return stored;
    auto paymentsQuery = m_client.from("payments").select("amount").eq("fee_assignment_id", assignmentId);
    auto paymentsCall = paymentsQuery.execute();
    const Json paymentsAnswer = co_await paymentsCall;
    QList<double> amounts;
    for (const Json &p : repo::rowsOf(paymentsAnswer))
        amounts << requireNumber(p, "amount");
    const std::optional<FeeAssignmentStatus> settled = settledStatus(stored, amounts, requireNumber(line, "final_amount"));
    if (!settled)
        co_return stored;
    // Never over a cancellation that came meanwhile.
    Json values;
    values["status"] = toJson(storedText(*settled));
    auto update = m_client.from(kFeeAssignments)
                      .update(values)
                      .eq("id", assignmentId)
                      .neq("status", storedText(FeeAssignmentStatus::Cancelled))
                      .select("status");
    auto updateCall = update.execute();
    const Json updated = co_await updateCall;
    const std::vector<Json> rows = repo::rowsOf(updated);
    if (!rows.empty())
        co_return feeAssignmentStatusFromText(requireText(rows.front(), "status"));
    // Nothing changed: cancelled meanwhile, or not a line this user may change.
    auto read = getAssignmentStatus(assignmentId);
    const FeeAssignmentStatus now = co_await read;
    if (now != FeeAssignmentStatus::Cancelled)
        throw PostgrestException(QStringLiteral("The invoice's status was not changed"), QStringLiteral("42501"), 403);
    co_return now;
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
    auto query = m_client.from("fee_templates").remove().eq("id", templateId).select("id");
    auto call = repo::writeAtLeastOne(query);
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
    // With the optional migration, one transaction on the backend: the old
    // ladder or the new one, never a mix.
    Json args;
    args["p_school_id"] = toJson(schoolId);
    args["p_rules"] = std::move(rows);
    auto call = repo::callOptionalProcedure(m_client, QStringLiteral("replace_sibling_discount_rules"),
                                            std::move(args), lcBilling);
    if (co_await call)
        co_return;
    auto rankByRank = replaceRulesRankByRank(std::move(rules), std::move(schoolId));
    co_await rankByRank;
}

QCoro::Task<void> BillingRepository::replaceRulesRankByRank(QList<SiblingDiscountRuleInput> rules,
                                                            QString schoolId) const {
    // Through the table, by row id: the kept ranks are changed in place and
    // the new ones added before the ranks no longer wanted are deleted, so
    // until the last request the school keeps a rule for every rank it had
    // or asked for.
    auto storedQuery = m_client.from("sibling_discount_rules").select("id,sibling_rank,discount_pct").eq("school_id", schoolId);
    auto storedCall = storedQuery.execute();
    const Json storedAnswer = co_await storedCall;
    QHash<int, QList<std::pair<QString, double>>> storedByRank;
    for (const Json &row : repo::rowsOf(storedAnswer))
        storedByRank[int(requireNumber(row, "sibling_rank"))].append({repo::idOf(row), requireNumber(row, "discount_pct")});
    QStringList unwanted;
    Json newRows = Json::array();
    for (const auto &rule : rules) {
        const QList<std::pair<QString, double>> stored = storedByRank.take(rule.rank);
        if (stored.isEmpty()) {
            Json row;
            row["school_id"] = toJson(schoolId);
            row["sibling_rank"] = rule.rank;
            row["discount_pct"] = rule.discountPct;
            newRows.push_back(std::move(row));
            continue;
        }
        if (stored.front().second != rule.discountPct) {
            Json values;
            values["discount_pct"] = rule.discountPct;
            auto update = m_client.from("sibling_discount_rules").update(values).eq("id", stored.front().first);
            auto updateCall = update.execute();
            co_await updateCall;
        }
        for (qsizetype i = 1; i < stored.size(); ++i)
            unwanted << stored[i].first; // a rank held twice keeps one rule
    }
    for (const auto &left : std::as_const(storedByRank))
        for (const auto &[id, pct] : left)
            unwanted << id;
    if (!newRows.empty()) {
        auto insert = m_client.from("sibling_discount_rules").insert(newRows);
        auto insertCall = insert.execute();
        co_await insertCall;
    }
    if (!unwanted.isEmpty()) {
        auto remove = m_client.from("sibling_discount_rules").remove().inFilter("id", filterValues(unwanted));
        auto removeCall = remove.execute();
        co_await removeCall;
    }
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
        // The children who have a line of the month's fee already.
        QSet<QString> billed;
        if (!existing.empty()) {
            feeId = requireText(existing.front(), "id");
            auto billedQuery = m_client.from(kFeeAssignments).select("child_id").eq("fee_id", feeId);
            auto billedCall = billedQuery.execute();
            const Json billedAnswer = co_await billedCall;
            for (const Json &row : repo::rowsOf(billedAnswer))
                billed.insert(requireText(row, "child_id"));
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

        // Every child the template applies to who has no line of the fee
        // yet: those enrolled since the month was generated, or left out by
        // a run cut short. Each keeps their place among their siblings.
        std::vector<Json> lineRows = planInvoiceLines(feeId, feeTemplate, ranked, rules.value);
        std::erase_if(lineRows, [&billed](const Json &row) { return billed.contains(requireText(row, "child_id")); });
        // One line per fee and child: lines another run made meanwhile stay
        // as they are, and only the lines made here are counted. A large
        // school's lines go in batches the backend takes at once.
        for (size_t from = 0; from < lineRows.size(); from += kLinesPerWrite) {
            const size_t to = std::min(lineRows.size(), from + kLinesPerWrite);
            const Json batch(std::vector<Json>(lineRows.begin() + qsizetype(from), lineRows.begin() + qsizetype(to)));
            auto insertLines = m_client.from(kFeeAssignments)
                                   .upsert(batch, QStringLiteral("fee_id,child_id"), true)
                                   .select("id");
            auto linesCall = insertLines.execute();
            const Json madeAnswer = co_await linesCall;
            count += int(repo::rowsOf(madeAnswer).size());
        }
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
