#include "server/http.h"

#include <cstring>

#include "base/text.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace server {

void writeJSON(httplib::Response& res, int status, const Json& value)
{
    writeJSONText(res, status, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void writeJSONText(httplib::Response& res, int status, std::string text)
{
    text += '\n';
    res.status = status;
    res.set_content(std::move(text), jsonType);
}

void notFound(const httplib::Request&, httplib::Response& res)
{
    res.status = 404;
    res.set_content(notFoundBody, plainText);
}

void forbidden(httplib::Response& res) { writeJSON(res, 403, Json{{"error", "forbidden"}}); }

static bool parseIPv4(std::string_view s, unsigned char out[4])
{
    std::string t(s);
    in_addr a{};
    if (inet_pton(AF_INET, t.c_str(), &a) != 1)
        return false;
    std::memcpy(out, &a, 4);
    return true;
}

static bool parseIPv6(std::string_view s, unsigned char out[16])
{
    std::string t(s);
    auto pct = t.find('%'); // zone index, as in fe80::1%eth0
    if (pct != std::string::npos)
        t.resize(pct);
    in6_addr a{};
    if (inet_pton(AF_INET6, t.c_str(), &a) != 1)
        return false;
    std::memcpy(out, &a, 16);
    return true;
}

bool isLoopbackAddress(std::string_view address)
{
    unsigned char v4[4];
    if (parseIPv4(address, v4))
        return v4[0] == 127;
    unsigned char v6[16];
    if (!parseIPv6(address, v6))
        return false;
    static const unsigned char loop6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (std::memcmp(v6, loop6, 16) == 0)
        return true;
    // An IPv4 loopback peer seen through a dual-stack socket (::ffff:127.x.y.z).
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(v6, mapped, 12) == 0 && v6[12] == 127;
}

bool isLoopback(const httplib::Request& req)
{
    // The peer address comes from the accepted socket; a port of 0 means the
    // server could not read it, and then nothing is trusted.
    if (req.remote_port <= 0)
        return false;
    return isLoopbackAddress(req.remote_addr);
}

bool passesWriteHeaders(const httplib::Request& req)
{
    if (!req.has_header("X-Strips") || req.get_header_value("X-Strips") != "1")
        return false;
    std::string origin = req.get_header_value("Origin");
    if (origin.empty())
        return true;
    return origin == "http://" + req.get_header_value("Host");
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
        unsigned char v6[16];
        return parseIPv6(std::string_view(host).substr(1, close - 1), v6);
    }
    if (auto colon = host.rfind(':'); colon != std::string::npos) {
        if (host.find(':') != colon)
            return false; // an unbracketed IPv6 address is not a valid Host
        host.resize(colon);
    }
    unsigned char v4[4];
    if (parseIPv4(host, v4))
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

std::optional<nlohmann::json> parseBody(std::string_view body)
{
    auto j = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (j.is_discarded())
        return std::nullopt;
    return j;
}

} // namespace server
