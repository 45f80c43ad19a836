#include "server/api_ctrls.h"

#include <cstdio>
#include <cstdlib>

#include "aurora/link.h"
#include "aurora/messages.h"
#include "base/text.h"
#include "server/api_cmd.h"
#include "http/reply.h"

namespace server {

namespace {

// Longer digit runs are not a frequency in kilohertz; they pass as given rather
// than overflow.
constexpr std::size_t maxFreqDigits = 15;

} // namespace

std::string fmtFreq(std::string_view text)
{
    std::string t = base::trim(text);
    if (t.empty())
        return t;
    for (char c : t)
        if (c < '0' || c > '9')
            return t;
    if (t.size() > maxFreqDigits)
        return t;
    unsigned long long khz = std::strtoull(t.c_str(), nullptr, 10);
    if (khz == 0)
        return "";
    // Aurora may drop the leading "1" of the megahertz value: 21700 is 121.700.
    if (khz < 100000)
        khz += 100000;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%llu.%03llu", khz / 1000, khz % 1000);
    return buf;
}

std::vector<ctrl> readCtrls(std::string_view reply)
{
    std::vector<ctrl> out;
    for (const auto& e : aurora::readControllers(reply))
        if (aurora::isStation(e.station))
            out.push_back({e.station, fmtFreq(e.frequency)});
    return out;
}

void routeCtrls(const httplib::Request&, httplib::Response& res) { apiCtrls(res); }

void apiCtrls(httplib::Response& res)
{
    if (!aurora::isConnected())
        return http::writeJSON(res, 200, http::Json{{"ctrls", http::Json::array()}, {"error", errNotConnected}});
    std::string reply = aurora::ask(aurora::cmd::atcT()).valueOr("");
    if (!aurora::isSuccess(reply) || reply.find(';') == std::string::npos)
        reply = aurora::ask(aurora::cmd::atc()).valueOr("");
    http::Json list = http::Json::array();
    for (const auto& c : readCtrls(reply))
        list.push_back(http::Json{{"n", c.n}, {"f", c.f}});
    http::writeJSON(res, 200, http::Json{{"ctrls", list}});
}

} // namespace server
