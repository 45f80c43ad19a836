// The poll's reading of Aurora's answers into a strip and the airport data: the
// input's lines are a flight plan reply, a position reply and a traffic list, then
// ATIS, runway, station and METAR replies. Every strip built must encode to JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "aurora/messages.h"
#include "board/poll_rules.h"
#include "board/state.h"
#include "fuzz_checks.h"

namespace {

std::vector<std::string_view> linesOf(std::string_view in)
{
    std::vector<std::string_view> out;
    for (std::size_t at = 0; at <= in.size() && out.size() < 7;) {
        std::size_t nl = in.find('\n', at);
        if (nl == std::string_view::npos)
            nl = in.size();
        out.push_back(in.substr(at, nl - at));
        at = nl + 1;
    }
    out.resize(7);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto l = linesOf(std::string_view(reinterpret_cast<const char*>(data), size));
    auto plan = aurora::readFlightPlan(l[0]);
    auto pos = aurora::readPosition(l[1]);
    board::State s;
    s.airport = "EGLL";
    s.strips.emplace();
    for (const auto& cs : aurora::trafficCallsigns(l[2])) {
        fuzzcheck::require(!cs.empty());
        if (plan && pos) {
            bool dep = board::isDeparture(*plan, "EGLL", false);
            (void)board::planConcerns(*plan, "EGLL", true);
            board::Strip strip = board::buildStrip(cs, *plan, *pos, dep);
            fuzzcheck::parsesAsJson(board::encodeStrip(strip));
            s.strips->push_back(std::move(strip));
        }
    }
    board::AirportData d;
    board::applyAtis(d, l[3], "EGLL");
    board::applyRunways(d, l[4], "EGLL");
    board::applyStation(d, l[5]);
    board::applyMetar(d, l[6]);
    s.atis = d.atis;
    s.qnh = d.qnh;
    s.metar = d.metar;
    s.depRwys = d.depRwys;
    s.arrRwys = d.arrRwys;
    s.station = d.station;
    fuzzcheck::parsesAsJson(board::encodeState(s));
    return 0;
}
