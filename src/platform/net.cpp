#include "platform/net.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace platform {

namespace {

std::optional<std::array<int, 4>> dottedQuad(std::string_view s)
{
    std::array<int, 4> out{};
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= s.size() || s[pos] != '.')
                return std::nullopt;
            ++pos;
        }
        size_t start = pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
            ++pos;
        size_t len = pos - start;
        if (len == 0 || len > 3 || (len > 1 && s[start] == '0'))
            return std::nullopt;
        std::from_chars(s.data() + start, s.data() + pos, out[static_cast<size_t>(i)]);
        if (out[static_cast<size_t>(i)] > 255)
            return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;
    return out;
}

std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return out;
}

bool isLoopbackText(std::string_view address)
{
    if (auto q = dottedQuad(address))
        return (*q)[0] == 127;
    std::string a = lowerAscii(address);
    if (auto pct = a.find('%'); pct != std::string::npos)
        a.resize(pct);
    return a == "::1" || a == "0:0:0:0:0:0:0:1";
}

} // namespace

std::optional<std::string> lanIPv4(std::string_view address)
{
    std::string text(address);
    std::string lowered = lowerAscii(text);
    for (const char* prefix : {"::ffff:", "0:0:0:0:0:ffff:"})
        if (lowered.rfind(prefix, 0) == 0) {
            text = text.substr(std::string_view(prefix).size());
            break;
        }
    auto q = dottedQuad(text);
    if (!q)
        return std::nullopt;
    if ((*q)[0] == 127 || ((*q)[0] == 169 && (*q)[1] == 254))
        return std::nullopt;
    return text;
}

std::string pageLink(std::string_view address, int port)
{
    return "http://" + std::string(address) + ":" + std::to_string(port);
}

std::vector<std::string> lanLinks(const std::optional<std::string>& routeSource,
                                  const std::vector<InterfaceAddress>& addresses, int port)
{
    std::vector<std::string> out;
    if (routeSource && !routeSource->empty() && !isLoopbackText(*routeSource))
        out.push_back(pageLink(*routeSource, port));
    for (const auto& a : addresses) {
        auto v4 = lanIPv4(a.address);
        if (!v4)
            continue;
        std::string link = pageLink(*v4, port);
        if (std::find(out.begin(), out.end(), link) == out.end())
            out.push_back(link);
    }
    return out;
}

std::vector<InterfaceLink> interfaceLinks(const std::vector<InterfaceAddress>& addresses,
                                          const std::optional<std::string>& firstLanLink, int port)
{
    std::vector<InterfaceLink> out;
    for (const auto& a : addresses) {
        if (!a.interfaceUp || a.interfaceLoopback)
            continue;
        auto v4 = lanIPv4(a.address);
        if (!v4)
            continue;
        InterfaceLink link{a.interfaceName, pageLink(*v4, port), false};
        link.main = firstLanLink && link.url == *firstLanLink;
        out.push_back(std::move(link));
    }
    return out;
}

std::vector<std::string> lanPageLinks(int port) { return lanLinks(defaultRouteSource(), interfaceAddresses(), port); }

} // namespace platform
