// platform/net.h: this machine's network addresses, for the links at which other
// devices reach the board. Every call builds its answer afresh and shares nothing,
// so the poll and HTTP requests may call them at the same time.
//
//   for (const auto& link : platform::lanPageLinks(8787)) ...   // "http://192.168.1.20:8787"
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A documentation address and the discard port: connecting a UDP socket only
// makes the system pick the route and source address; nothing is sent.
inline constexpr const char* routeProbeAddress = "192.0.2.1";
inline constexpr int routeProbePort = 9;

// One unicast address of one network interface, in the system's order.
struct InterfaceAddress {
    std::string interfaceName; // as the system names it (Windows: the friendly name)
    std::string address;       // numeric text, IPv4 dotted or IPv6
    bool interfaceUp = false;  // up and connected
    bool interfaceLoopback = false;
};

// The source address the system would use on its default route, learnt from an
// IPv4 UDP socket connected to a documentation address (no packet is sent).
// Nothing without a default route.
std::optional<std::string> defaultRouteSource();

// Every unicast address of every interface, interfaces in the system's order and
// each interface's addresses in order. Empty when enumeration fails.
std::vector<InterfaceAddress> interfaceAddresses();

// Options for a listening socket of the page server, set before it binds: an
// address in TIME_WAIT may be bound again at once, but a port that another
// listener holds is never shared (a second copy of the program must see it busy).
void setExclusiveListenerOptions(std::intptr_t socket);

// --- pure parts ---

// The dotted IPv4 form of address when it is an IPv4 address (or one in IPv6
// form, ::ffff:a.b.c.d) that is neither loopback nor link-local (169.254/16).
std::optional<std::string> lanIPv4(std::string_view address);

// "http://" + address + ":" + port.
std::string pageLink(std::string_view address, int port);

// The page links for other devices: the default route's source address first
// (when it is an IP address and not loopback), then every usable IPv4 address of
// every interface, up or down, without repeating a link.
std::vector<std::string> lanLinks(const std::optional<std::string>& routeSource,
                                  const std::vector<InterfaceAddress>& addresses, int port);

struct InterfaceLink {
    std::string name;
    std::string url;
    bool main = false; // the link is the first of lanLinks
};
// One record per usable IPv4 address of every interface that is up and not
// loopback; an address two interfaces report is listed twice.
std::vector<InterfaceLink> interfaceLinks(const std::vector<InterfaceAddress>& addresses,
                                          const std::optional<std::string>& firstLanLink, int port);

// lanLinks over this machine's addresses.
std::vector<std::string> lanPageLinks(int port);

} // namespace platform
