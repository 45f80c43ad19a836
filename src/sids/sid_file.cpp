#include "sids/sid_file.h"

#include <cstdlib>

#include "base/text.h"

namespace sids {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

struct Pending {
    std::string airport, runway, name, firstWaypoint, climb;
};

struct Header {
    std::string airport, runway, name, firstWaypoint;
};

// "^([A-Z]{4});(\d{2}[LRC]?);([A-Z0-9]+);([^;]*);" - whatever follows the fourth
// ";" is not read.
bool readHeader(std::string_view line, Header& h)
{
    auto parts = base::split(line, ';');
    if (parts.size() < 5)
        return false;
    const std::string& ap = parts[0];
    const std::string& rwy = parts[1];
    const std::string& name = parts[2];
    if (ap.size() != 4)
        return false;
    for (char ch : ap)
        if (!isUpper(ch))
            return false;
    if (rwy.size() < 2 || rwy.size() > 3 || !isDigit(rwy[0]) || !isDigit(rwy[1]))
        return false;
    if (rwy.size() == 3 && rwy[2] != 'L' && rwy[2] != 'R' && rwy[2] != 'C')
        return false;
    if (name.empty())
        return false;
    for (char ch : name)
        if (!isUpper(ch) && !isDigit(ch))
            return false;
    h = {ap, rwy, name, base::trim(parts[3])};
    return true;
}

// The climb part of an entry: hundreds of feet, dropped below 500 ft where a
// number cannot be an initial climb.
std::string climbPart(const std::string& climb)
{
    if (climb.empty())
        return "";
    long feet = std::strtol(climb.c_str(), nullptr, 10);
    return feet >= 500 ? std::to_string(feet / 100) : std::string();
}

void finish(Catalogue& c, Pending& p)
{
    if (!p.name.empty())
        sidAdd(c, p.airport, p.runway, p.firstWaypoint, p.name + "|" + climbPart(p.climb));
    p.name.clear();
    p.climb.clear();
}

bool isClimb(std::string_view s)
{
    if (s.size() < 3 || s.size() > 5)
        return false;
    for (char ch : s)
        if (!isDigit(ch))
            return false;
    return true;
}

} // namespace

void sidParse(Catalogue& c, std::string_view text)
{
    std::string body;
    body.reserve(text.size());
    for (char ch : text)
        if (ch != '\r')
            body += ch;

    Pending p;
    for (const auto& raw : base::split(body, '\n')) {
        std::string line = base::trim(raw);
        Header h;
        if (readHeader(line, h)) {
            finish(c, p);
            p.airport = h.airport;
            p.runway = h.runway;
            p.name = h.name;
            p.firstWaypoint = h.firstWaypoint;
            continue;
        }
        if (p.name.empty() || line.empty() || base::startsWith(line, "//"))
            continue;
        while (!line.empty() && line.back() == ';')
            line.pop_back();
        auto fields = base::split(line, ';');
        if (fields.size() < 3)
            continue;
        std::string last = base::trim(fields.back());
        if (isClimb(last))
            p.climb = last;
    }
    finish(c, p);
}

} // namespace sids
