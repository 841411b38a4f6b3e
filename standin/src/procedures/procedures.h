#pragma once
// The project's remote procedures and edge functions, registered on a
// stand-in server through one list (procedures.cpp).

namespace kestrin::standin {
class StandinServer;

void registerProjectProcedures(StandinServer &server);

} // namespace kestrin::standin
