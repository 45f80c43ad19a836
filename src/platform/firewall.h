// platform/firewall.h: asking the system's firewall to let other devices reach the
// page port. On Windows this starts netsh elevated through PowerShell, so the user
// sees the system's consent prompt; the answer is never seen here. Elsewhere the
// program changes nothing on its own and says what the user should do.
#pragma once
#include <string>

#include "base/result.h"

namespace platform {

// Success once the request is on its way; otherwise the text to show the user.
base::Status requestFirewallRule(int port);

// --- pure parts ---

// netsh's argument text for an inbound rule named "Halyard" on port.
std::string netshArguments(int port);
// The PowerShell command that starts netsh elevated with those arguments.
std::string elevatedNetshCommand(int port);
// What the user is told where the program cannot add the rule itself.
std::string manualFirewallAdvice(int port);

} // namespace platform
