#pragma once

// What the app asks of the school's backend: every table, procedure, edge
// function and service path it calls, in one list. The backend is the
// school's own: every school's backend has what the app is built on; the
// procedures of the project's optional migration (backend/migrations) only
// where its operator installed them, so each of those has a way through the
// tables that the app takes when the backend answers that it has no such
// procedure (404 PGRST202). The tests fail on any request of the app that
// this list does not hold.

#include <QList>
#include <QString>

#include <optional>

namespace kestrin::backend {

enum class Reach {
    Table,     // /rest/v1/<name>
    Procedure, // /rest/v1/rpc/<name>
    Function,  // /functions/v1/<name>, and what lies under it (the photos' signed addresses)
    Service,   // the sign-in service and realtime, by path under the base address
};

struct ContractEntry {
    Reach reach;
    QString name;
    // From the optional migration: without it the backend answers 404
    // PGRST202 and the app takes `fallback`.
    bool optional = false;
    QString fallback; // what the app does instead (optional entries only)
};

const QList<ContractEntry> &contract();

// The entry of a procedure of the optional migration; none for a name the
// list does not hold as optional.
std::optional<ContractEntry> optionalProcedure(const QString &name);

// The entry a request reaches, by its path under the backend's base address
// ("/rest/v1/children", "/rest/v1/rpc/record_payment", "/auth/v1/token");
// none when the app may not rely on the backend having it.
std::optional<ContractEntry> contractEntryOf(const QString &path);

} // namespace kestrin::backend
