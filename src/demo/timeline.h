// demo/timeline.h: the six invented aircraft of demo traffic and how they move.
// Everything here is a pure function of the airport and t, the whole milliseconds
// since the demo server started, so the script can be checked without waiting.
//
//   for (const auto& ac : demo::demoTraffic("EGLL", 30'000)) ... ac.plan, ac.position
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

// Milliseconds since the demo server started.
using DemoMs = std::int64_t;

// The timeline's turning points.
inline constexpr DemoMs baw123TakeOffMs = 25'000;  // airborne from here on
inline constexpr DemoMs ryr668LandedAfterMs = 45'000; // on the ground once past this
inline constexpr DemoMs ezyPushAfterMs = 60'000;   // pushes back once past this
inline constexpr DemoMs ezyTaxiMs = 75'000;        // taxis from here on

inline constexpr std::size_t demoPositionFields = 21;

struct DemoAircraft {
    std::string name;     // the callsign
    std::string plan;     // flight plan text: 15 fields, each followed by ";"
    std::string position; // position text: 21 fields, each followed by ";"
};

// "EGKK" for EGLL, else "EGLL".
std::string alternateFor(std::string_view airport);
// The own station of the demo world: the airport and "_TWR".
std::string ownStationFor(std::string_view airport);
// The six callsigns in their fixed order.
const std::vector<std::string>& demoCallsigns();
// The six aircraft as they stand at t, in the order of demoCallsigns().
std::vector<DemoAircraft> demoTraffic(std::string_view airport, DemoMs t);

} // namespace demo
