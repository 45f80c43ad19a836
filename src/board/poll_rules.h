// board/poll_rules.h: the decisions of one poll pass, as pure functions: which
// plans to fetch again, which aircraft concern the board and how, which arrivals
// stay on the board, how a strip is filled, how the slower answers merge into the
// airport data, and when the next pass starts. No locks, no Aurora.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "aurora/messages.h"
#include "base/clock.h"
#include "board/state.h"

namespace board {

using Millis = std::chrono::milliseconds;

// Aircraft beyond this place in the traffic list are not looked at in a pass: it
// bounds a pass to about 400 exchanges.
inline constexpr std::size_t maxCallsignsPerPass = 200;
// Flight plan ages after which a plan is fetched again. A missing plan may be filed
// any moment; a relevant plan's changes should reach the strip soon; a foreign
// plan rarely turns relevant.
inline constexpr Millis planAgeWithoutPlan{8'000};
inline constexpr Millis planAgeRelevant{20'000};
inline constexpr Millis planAgeOther{60'000};
// ATIS, runways, station and METAR change slowly; ask for them at most this often.
inline constexpr Millis slowPartEvery{8'000};

// One cached flight plan answer.
struct FpEntry {
    base::SteadyTime at;                     // the pass that fetched it
    std::optional<aurora::FlightPlan> plan;  // nothing: no plan (has false)
    bool rel = false;                        // the plan concerns this board
    bool has() const { return plan.has_value(); }
};

// Departs from or arrives at the airport, or any plan at all with the all flag.
bool planConcerns(const aurora::FlightPlan& plan, std::string_view airport, bool all);
FpEntry makeEntry(std::optional<aurora::FlightPlan> plan, base::SteadyTime at, std::string_view airport, bool all);
Millis planAgeLimit(const FpEntry& entry);
// No entry yet, or one older than its limit.
bool planExpired(const FpEntry* entry, base::SteadyTime pass);

// A departure from the airport; with the all flag anything not arriving there.
bool isDeparture(const aurora::FlightPlan& plan, std::string_view airport, bool all);

// What the poll remembers about one arrival for the life of the process.
struct ArrivalMemory {
    bool seenAirborne = false;
    std::optional<base::SteadyTime> landedAt;
};
// Whether an arrival keeps a strip in this pass; updates what is remembered.
// An arrival first seen on the ground is never shown; one that landed is shown for
// `keep` after the first pass that saw it down; leaving the ground starts afresh.
bool keepArrival(ArrivalMemory& memory, bool onGround, base::SteadyTime now, std::chrono::seconds keep);

Strip buildStrip(const std::string& cs, const aurora::FlightPlan& plan, const aurora::Position& pos, bool departure);

// The airport data the poll holds between passes; no list until first filled.
struct AirportData {
    std::string atis;
    int qnh = 0;
    std::string metar;
    OptionalList depRwys, arrRwys;
    std::string station;
};
// Each leaves the data as it was when the reply is missing or does not fit.
void applyAtis(AirportData& d, std::string_view reply, std::string_view airport);
void applyRunways(AirportData& d, std::string_view reply, std::string_view airport);
void applyStation(AirportData& d, std::string_view reply);
void applyMetar(AirportData& d, std::string_view reply);

// Ticks fall due at start + k * period. A pass that takes a tick at `takenAt`
// swallows every tick due by then (at most one waits while a pass runs), so the
// next one to wait for is the first due after it.
std::int64_t nextTickAfter(base::SteadyTime start, Millis period, base::SteadyTime takenAt);

// Sleeps until `deadline` has really passed. Some systems' sleeps wake a little
// early (mingw's whole milliseconds); a tick taken before its deadline would be
// counted as the one before, and its pass run twice.
void sleepPast(base::SteadyTime deadline, const std::function<base::SteadyTime()>& now,
               const std::function<void(base::SteadyTime)>& sleepUntil);

} // namespace board
