#include "procedures/procedures.h"

#include "standin_server.h"

namespace kestrin::standin {

// Each area adds its registration function here, defined in its own file
// under procedures/ (e.g. void registerStaffInviteProcedures(StandinServer &)).
void registerPhotosFunction(StandinServer &server);

using Registration = void (*)(StandinServer &);

void registerStaffInviteProcedures(StandinServer &server);
void registerDeleteAccountFunction(StandinServer &server);
void registerFamilyProcedures(StandinServer &server);
void registerChildInviteProcedures(StandinServer &server);
void registerBillingProcedures(StandinServer &server);
void registerMessageProcedures(StandinServer &server);

static const Registration kRegistrations[] = {
    nullptr, // placeholder so the list is never empty
    registerStaffInviteProcedures,
    registerPhotosFunction,
    registerDeleteAccountFunction,
    registerFamilyProcedures,
    registerChildInviteProcedures,
    registerBillingProcedures,
    registerMessageProcedures,
};

void registerProjectProcedures(StandinServer &server) {
    for (Registration r : kRegistrations)
        if (r) r(server);
}

} // namespace kestrin::standin
