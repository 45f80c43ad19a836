#include "server/api_nearby.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include "aurora/link.h"
#include "aurora/messages.h"
#include "base/clock.h"
#include "base/settings.h"
#include "server/aircraft_info.h"
#include "server/airports.h"
#include "server/api_cmd.h"

namespace server {

namespace {

struct NearbyCache {
    std::mutex m;
    bool filled = false;
    std::string airport;
    bool known = false;
    http::Json list;
    base::SteadyTime made;
};

NearbyCache& cache()
{
    static NearbyCache c;
    return c;
}

std::chrono::milliseconds cacheAge()
{
    int ms = base::settings().nearbyCacheMs;
    return ms > 0 ? std::chrono::milliseconds(ms) : nearbyCacheAge;
}

std::optional<http::Json> cachedAnswer(const std::string& airport)
{
    auto age = cacheAge();
    auto& c = cache();
    std::lock_guard lock(c.m);
    if (!c.filled || c.airport != airport || base::steadyNow() - c.made >= age)
        return std::nullopt;
    return http::Json{{"ok", true}, {"known", c.known}, {"ac", c.list}};
}

void store(const std::string& airport, bool known, const http::Json& list)
{
    auto& c = cache();
    std::lock_guard lock(c.m);
    c.filled = true;
    c.airport = airport;
    c.known = known;
    c.list = list;
    c.made = base::steadyNow();
}

double parseDegrees(const std::string& text) { return aurora::num(text); }

} // namespace

double roundTenth(double nm)
{
    if (nm < 0)
        return -1;
    return std::round(nm * 10) / 10;
}

void sortNearby(std::vector<NearbyEntry>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const NearbyEntry& a, const NearbyEntry& b) {
        bool ak = a.dist >= 0, bk = b.dist >= 0;
        if (ak != bk)
            return ak;
        if (a.dist != b.dist)
            return a.dist < b.dist;
        return a.cs < b.cs;
    });
    if (list.size() > nearbyMaxListed)
        list.resize(nearbyMaxListed);
}

void routeNearby(const httplib::Request&, httplib::Response& res) { apiNearby(res); }

void apiNearby(httplib::Response& res)
{
    std::string airport = base::settings().airport;
    if (auto hit = cachedAnswer(airport))
        return http::writeJSON(res, 200, *hit);
    if (!aurora::isConnected())
        return http::writeJSON(res, 200, http::Json{{"ok", false}, {"error", errNotConnected}});

    std::string traffic = aurora::ask(aurora::cmd::traffic()).valueOr("");
    if (!aurora::isSuccess(traffic))
        return http::writeJSON(res, 200, http::Json{{"ok", false}, {"error", errNoTraffic}});
    std::vector<std::string> callsigns = aurora::trafficCallsigns(traffic, nearbyMaxExamined);
    if (callsigns.size() > nearbyMaxExamined)
        callsigns.resize(nearbyMaxExamined);
    std::optional<LatLon> here = airportPosition(airport);

    std::vector<NearbyEntry> list;
    for (const auto& cs : callsigns) {
        auto pos = aurora::readPosition(aurora::ask(aurora::cmd::position(cs)).valueOr(""));
        if (!pos)
            continue;
        double lat = parseDegrees(pos->latText), lon = parseDegrees(pos->lonText);
        double dist = -1;
        // 0/0 is what Aurora reports for a track it has no position for.
        if (here && !(lat == 0 && lon == 0)) {
            dist = distNM(here->lat, here->lon, lat, lon);
            if (dist > nearbyRadiusNM)
                continue;
        }
        dist = roundTenth(dist);
        PlanText fp = planText(aurora::ask(aurora::cmd::flightPlan(cs)).valueOr(""));
        http::Json ac{{"cs", cs},
                {"type", fp.type},
                {"wake", fp.wake},
                {"fr", fp.fr},
                {"dep", fp.dep},
                {"arr", fp.arr},
                {"route", fp.route},
                {"cruise", fp.cruise},
                {"sq", pos->squawk},
                {"assr", pos->assr},
                {"cfl", pos->cfl},
                {"stand", pos->stand},
                {"alt", pos->alt},
                {"spd", jsonNumber(pos->spd)},
                {"ground", !pos->airborne},
                {"dist", jsonNumber(dist)}};
        list.push_back({cs, dist, std::move(ac)});
    }
    sortNearby(list);
    http::Json out = http::Json::array();
    for (auto& e : list)
        out.push_back(std::move(e.json));
    store(airport, here.has_value(), out);
    http::writeJSON(res, 200, http::Json{{"ok", true}, {"known", here.has_value()}, {"ac", out}});
}

} // namespace server
