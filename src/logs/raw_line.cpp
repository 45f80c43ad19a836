#include "logs/raw_line.h"

#include <cstdio>

namespace logs {

namespace {

bool digits(std::string_view s, std::size_t at, std::size_t n, int& out)
{
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

} // namespace

std::optional<RawLine> parseRawLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // "HH:MM:SS.mmm D " is 15 bytes; the text needs at least one more.
    constexpr std::size_t head = 15;
    if (line.size() <= head || line[2] != ':' || line[5] != ':' || line[8] != '.' || line[12] != ' ' ||
        line[14] != ' ')
        return std::nullopt;
    int h = 0, m = 0, s = 0, ms = 0;
    if (!digits(line, 0, 2, h) || !digits(line, 3, 2, m) || !digits(line, 6, 2, s) || !digits(line, 9, 3, ms))
        return std::nullopt;
    if (h > 23 || m > 59 || s > 59)
        return std::nullopt;
    if (line[13] != '>' && line[13] != '<')
        return std::nullopt;
    RawLine out;
    out.ms = ((h * 60LL + m) * 60 + s) * 1000 + ms;
    out.sent = line[13] == '>';
    out.text = line.substr(head);
    for (unsigned char c : out.text)
        if (c < 0x20 && c != '\t')
            return std::nullopt;
    return out;
}

std::string_view clockText(std::int64_t ms, char (&buf)[9])
{
    std::int64_t s = ((ms % msPerDay) + msPerDay) % msPerDay / 1000;
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                  static_cast<int>(s % 60));
    return std::string_view(buf, 8);
}

} // namespace logs
