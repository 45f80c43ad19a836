#include "platform/firewall.h"

namespace platform {

std::string netshArguments(int port)
{
    return "advfirewall firewall add rule name=\"Halyard\" dir=in action=allow protocol=TCP localport=" +
           std::to_string(port) + " profile=any";
}

std::string elevatedNetshCommand(int port)
{
    return "Start-Process netsh -ArgumentList '" + netshArguments(port) + "' -Verb RunAs -WindowStyle Hidden";
}

std::string manualFirewallAdvice(int port)
{
    std::string p = std::to_string(port);
    return "Halyard does not change this system's firewall by itself. If a firewall is active, allow incoming TCP "
           "connections on port " + p + " (for example: sudo ufw allow " + p + "/tcp), then try the tablet link again.";
}

} // namespace platform
