#include "launcher/lan.h"

#include "base/settings.h"
#include "platform/net.h"

namespace launcher {

std::vector<std::string> lanAddrs() { return platform::lanPageLinks(base::settings().pagePort); }

std::vector<IfAddr> ifaceAddrs()
{
    int port = base::settings().pagePort;
    auto addresses = platform::interfaceAddresses();
    auto links = platform::lanLinks(platform::defaultRouteSource(), addresses, port);
    std::optional<std::string> first;
    if (!links.empty())
        first = links.front();
    std::vector<IfAddr> out;
    for (auto& l : platform::interfaceLinks(addresses, first, port))
        out.push_back(IfAddr{std::move(l.name), std::move(l.url), l.main});
    return out;
}

} // namespace launcher
