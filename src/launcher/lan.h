// launcher/lan.h: the addresses at which other devices on the network reach the
// board. Built afresh on every call; safe from any thread. The address logic
// itself lives in platform/net.h, where the poll reaches it too
// (platform::lanPageLinks with the page port gives the same list).
#pragma once
#include <string>
#include <vector>

namespace launcher {

// Board addresses for other devices ("http://192.168.1.20:8787"), the default
// route's source address first, at the current page port.
std::vector<std::string> lanAddrs();

// One interface address as the launcher page shows it.
struct IfAddr {
    std::string name; // the interface's name
    std::string url;  // its page link
    bool main = false; // the link is the first of lanAddrs
};
// The addresses of every interface that is up and not loopback.
std::vector<IfAddr> ifaceAddrs();

} // namespace launcher
