/*
 * Holds the backend's names and paths in one list and finds entries in it. contract() builds the
 * list at its first call, and both public lookups go through findEntry, which matches reach and
 * name together. contractEntryOf turns a request path into such a pair; optionalProcedure narrows
 * the result to entries marked optional. A failed lookup answers none, and a hit is a copy, so
 * changing it leaves the shared list alone.
 */
#include "backend_contract.h"

#include <QStringList>

namespace kestrin::backend {

namespace {

ContractEntry tableEntry(const char *name) { return {Reach::Table, QString::fromLatin1(name), false, {}}; }
ContractEntry procedureEntry(const char *name) { return {Reach::Procedure, QString::fromLatin1(name), false, {}}; }
ContractEntry functionEntry(const char *name) { return {Reach::Function, QString::fromLatin1(name), false, {}}; }
ContractEntry serviceEntry(const char *path) { return {Reach::Service, QString::fromLatin1(path), false, {}}; }
// Optional entries are procedures by construction, which is why optionalProcedure searches that
// reach alone. The fallback is a description to read; nothing here runs it.
ContractEntry optionalEntry(const char *name, const char *fallback) {
    return {Reach::Procedure, QString::fromLatin1(name), true, QString::fromLatin1(fallback)};
}

QList<ContractEntry> makeContract() {
    return {
        // Tables.
        tableEntry("announcements"),
        tableEntry("audit_log"),
        tableEntry("billing_settings"),
        tableEntry("calendar_events"),
        tableEntry("child_guardian_links"),
        tableEntry("child_invite_codes"),
        tableEntry("children"),
        tableEntry("class_daily_log_config"),
        tableEntry("classes"),
        tableEntry("daily_logs"),
        tableEntry("families"),
        tableEntry("fee_assignments"),
        tableEntry("fee_templates"),
        tableEntry("fees"),
        tableEntry("incident_children"),
        tableEntry("incidents"),
        tableEntry("message_thread_participants"),
        tableEntry("message_threads"),
        tableEntry("messages"),
        tableEntry("milk_entries"),
        tableEntry("nappy_entries"),
        tableEntry("parent_records"),
        tableEntry("payments"),
        tableEntry("photo_child_tags"),
        tableEntry("photos"),
        tableEntry("potty_entries"),
        tableEntry("schools"),
        tableEntry("sibling_discount_rules"),
        tableEntry("sleep_entries"),
        tableEntry("staff_invite_codes"),
        tableEntry("supply_requests"),
        tableEntry("user_profiles"),
        tableEntry("user_roles"),
        tableEntry("weekly_content"),
        // Procedures every school's backend has.
        procedureEntry("delete_parent_and_unlink"),
        procedureEntry("generate_invite_code"),
        procedureEntry("generate_staff_invite_code"),
        procedureEntry("redeem_staff_invite_code"),
        procedureEntry("regenerate_family_code"),
        // The optional migration's, each with its way through the tables.
        optionalEntry("create_message_thread",
                 "the thread (under the client's id), its participants and its first message (under its own "
                 "id) written to message_threads, message_thread_participants and messages; a resend finishes "
                 "what an earlier attempt left"),
        optionalEntry("record_payment",
                 "the payment inserted into payments under the client's id, then the line's status written to "
                 "fee_assignments from the sum of its payments; a resend, or the next reading of the line, "
                 "finishes what an earlier attempt left"),
        optionalEntry("replace_sibling_discount_rules",
                 "the rules of sibling_discount_rules changed rank by rank: kept ranks updated, new ones "
                 "inserted, then the ranks no longer wanted deleted"),
        // Edge functions.
        functionEntry("delete-account"),
        functionEntry("photos"),
        functionEntry("send-staff-invite"),
        // The sign-in service and realtime.
        serviceEntry("/auth/v1/logout"),
        serviceEntry("/auth/v1/recover"),
        serviceEntry("/auth/v1/signup"),
        serviceEntry("/auth/v1/token"),
        serviceEntry("/auth/v1/user"),
        serviceEntry("/realtime/v1/websocket"),
    };
}

// Reach is part of the key because names repeat: "photos" is both a table and an edge function.
// The comparison is exact, including case.
std::optional<ContractEntry> findEntry(Reach reach, const QString &name) {
    for (const ContractEntry &e : contract())
        if (e.reach == reach && e.name == name)
            return e;
    return std::nullopt;
}

} // namespace

const QList<ContractEntry> &contract() {
    // Built once, at the first call, so the list is also ready for code that asks during static
    // initialisation, and the returned reference stays valid while the program runs.
    static const QList<ContractEntry> entries = makeContract();
    return entries;
}

std::optional<ContractEntry> optionalProcedure(const QString &name) {
    std::optional<ContractEntry> e = findEntry(Reach::Procedure, name);
    // A procedure such as "generate_invite_code" is in the list but not optional, so it yields
    // none here.
    if (e && e->optional)
        return e;
    return std::nullopt;
}

std::optional<ContractEntry> contractEntryOf(const QString &path) {
    // Leading, doubled and trailing slashes vanish: "/rest/v1/children/" gives rest, v1, children.
    // A query string would stay attached to the last part and spoil the match, so pass the bare
    // path.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return std::nullopt;
    const QString area = parts[0] + QLatin1Char('/') + parts[1];
    if (area == QLatin1String("rest/v1")) {
        // The number of parts tells a table from a procedure: "/rest/v1/payments" has three,
        // "/rest/v1/rpc/record_payment" has four and is looked up by its last.
        if (parts.size() == 3)
            return findEntry(Reach::Table, parts[2]);
        if (parts.size() == 4 && parts[2] == QLatin1String("rpc"))
            return findEntry(Reach::Procedure, parts[3]);
        return std::nullopt;
    }
    // Parts after the function's name are ignored, so "/functions/v1/photos/a/b" finds "photos".
    if (area == QLatin1String("functions/v1"))
        return findEntry(Reach::Function, parts[2]);
    // Service entries are stored as whole paths with a leading slash, so the path is put together
    // again from its parts. A fourth part, as in "/auth/v1/token/x", finds nothing.
    if (parts.size() == 3)
        return findEntry(Reach::Service, QLatin1Char('/') + parts.join(QLatin1Char('/')));
    return std::nullopt;
}

} // namespace kestrin::backend
