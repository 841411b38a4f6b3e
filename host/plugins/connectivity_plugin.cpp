#include "host_plugins.h"

#include "platform/connectivity.h"

namespace kestrin {

// The machine's connection kinds from its network interfaces, read again
// when the kernel reports a change. Qt's network information is not used:
// its loader loads every backend it finds (the GLib one with GIO and its
// libraries besides the NetworkManager one) for what the interfaces tell.
void ConnectivityPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<ConnectivityMonitor>(std::make_shared<InterfaceConnectivityMonitor>());
}

} // namespace kestrin
