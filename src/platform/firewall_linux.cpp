#ifndef __linux__
#error "firewall_linux.cpp is for Linux only"
#endif
#include "platform/firewall.h"

namespace platform {

// Opening a port needs root here; the program never runs anything as root on its
// own, so the user is told what to do instead.
base::Status requestFirewallRule(int port) { return base::fail(manualFirewallAdvice(port)); }

} // namespace platform
