#ifndef __linux__
#error "net_linux.cpp is for Linux only"
#endif
#include "platform/net.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace platform {

namespace {


std::optional<std::string> numeric(const sockaddr* sa)
{
    char buf[INET6_ADDRSTRLEN] = {};
    if (sa->sa_family == AF_INET) {
        auto* in = reinterpret_cast<const sockaddr_in*>(sa);
        if (inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf))
            return std::string(buf);
    } else if (sa->sa_family == AF_INET6) {
        auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
        if (inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf))
            return std::string(buf);
    }
    return std::nullopt;
}

} // namespace

void setExclusiveListenerOptions(std::intptr_t socket)
{
    // SO_REUSEADDR alone; SO_REUSEPORT would let two listeners share the port.
    int yes = 1;
    ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

std::optional<std::string> defaultRouteSource()
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(routeProbePort);
    inet_pton(AF_INET, routeProbeAddress, &to.sin_addr);
    std::optional<std::string> out;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        sockaddr_in local{};
        socklen_t len = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0 && local.sin_addr.s_addr != 0)
            out = numeric(reinterpret_cast<sockaddr*>(&local));
    }
    ::close(fd);
    return out;
}

std::vector<InterfaceAddress> interfaceAddresses()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    // getifaddrs lists by address family; regroup by interface, interfaces in the
    // order they first appear (the link-level entries come first, in index order).
    std::vector<std::string> order;
    for (ifaddrs* i = list; i; i = i->ifa_next)
        if (i->ifa_name && std::find(order.begin(), order.end(), i->ifa_name) == order.end())
            order.push_back(i->ifa_name);
    std::vector<InterfaceAddress> out;
    for (const auto& name : order) {
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_name || name != i->ifa_name || !i->ifa_addr)
                continue;
            auto text = numeric(i->ifa_addr);
            if (!text)
                continue;
            InterfaceAddress a;
            a.interfaceName = name;
            a.address = *text;
            a.interfaceUp = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING);
            a.interfaceLoopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
            out.push_back(std::move(a));
        }
    }
    ::freeifaddrs(list);
    return out;
}

} // namespace platform
