#include "http/guards.h"

#include <cstring>
#include <string>

#include "base/text.h"
#include "platform/ip.h"

namespace http {

bool isLoopbackAddress(std::string_view address)
{
    if (auto v4 = platform::parseIPv4(address))
        return (*v4)[0] == 127;
    auto v6 = platform::parseIPv6(address);
    if (!v6)
        return false;
    static const unsigned char loop6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (std::memcmp(v6->data(), loop6, 16) == 0)
        return true;
    // An IPv4 loopback peer seen through a dual-stack socket (::ffff:127.x.y.z).
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(v6->data(), mapped, 12) == 0 && (*v6)[12] == 127;
}

bool isLoopback(const httplib::Request& req)
{
    // The peer address comes from the accepted socket; a port of 0 means the
    // server could not read it, and then nothing is trusted.
    if (req.remote_port <= 0)
        return false;
    return isLoopbackAddress(req.remote_addr);
}

bool sameOrigin(const httplib::Request& req)
{
    std::string origin = req.get_header_value("Origin");
    if (origin.empty())
        return true;
    return origin == "http://" + req.get_header_value("Host");
}

namespace {

bool foreignSite(std::string_view site) { return !site.empty() && site != "same-origin" && site != "none"; }

} // namespace

bool fetchAllowed(std::string_view site, std::string_view mode, std::string_view dest, bool page)
{
    if (!foreignSite(site))
        return true;
    return page && mode == "navigate" && dest == "document";
}

bool fetchAllowed(const httplib::Request& req, bool page)
{
    return fetchAllowed(req.get_header_value("Sec-Fetch-Site"), req.get_header_value("Sec-Fetch-Mode"),
                        req.get_header_value("Sec-Fetch-Dest"), page);
}

bool framedTwice(const httplib::Request& req)
{
    return req.has_header("Content-Length") && req.has_header("Transfer-Encoding");
}

bool passesWriteHeaders(const httplib::Request& req)
{
    if (!req.has_header("X-Strips") || req.get_header_value("X-Strips") != "1")
        return false;
    return sameOrigin(req);
}

bool passesWriteGuard(const httplib::Request& req) { return req.method == "POST" && passesWriteHeaders(req); }

bool hostAllowed(std::string_view hostHeader, std::string_view computerName)
{
    std::string host(base::trim(hostHeader));
    if (host.empty())
        return false;
    if (host.front() == '[') {
        auto close = host.find(']');
        if (close == std::string::npos)
            return false;
        std::string rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return false;
        return platform::parseIPv6(std::string_view(host).substr(1, close - 1)).has_value();
    }
    if (auto colon = host.rfind(':'); colon != std::string::npos) {
        if (host.find(':') != colon)
            return false; // an unbracketed IPv6 address is not a valid Host
        host.resize(colon);
    }
    if (platform::parseIPv4(host))
        return true;
    std::string name = base::lower(host);
    if (!name.empty() && name.back() == '.')
        name.pop_back(); // "localhost." names the same host
    if (name == "localhost")
        return true;
    std::string mine = base::lower(computerName);
    if (mine.empty())
        return false;
    return name == mine || name == mine + ".local";
}

} // namespace http
