// board/state.h: the one State of the board and the Strips in it, and their JSON.
// Lock: the State lock is a reader-writer lock. Writers (the poll when it swaps in
// new values, the strip command endpoint when it amends a strip, setPositions)
// take it exclusively; encoders take it shared. Never hold it while asking Aurora:
// gather first, then lock and swap.
//
//   { auto w = board::writeState(); w->connected = true; }   // exclusive
//   std::string json = board::encodeCurrentState();          // shared
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace board {

struct Strip {
    std::string cs;
    std::string kind = "arr"; // "dep" or "arr"
    std::string type, wake, fr, icao, sq, stand;
    bool airborne = false;
    std::string alt, assr, cfl, route, fprem, eobt;
    double spd = 0, hdg = 0, trk = 0;
    std::string cruise, asm_, nxt, wp;
};

// A list that was never filled in this process is encoded as null.
using OptionalList = std::optional<std::vector<std::string>>;

struct State {
    std::string airport;
    bool connected = false;
    std::string auroraErr;
    int auroraPort = 0;
    std::int64_t time = 0;
    std::optional<std::vector<Strip>> strips;
    std::string atis;
    int qnh = 0;
    std::string metar;
    OptionalList depRwys, arrRwys;
    std::string station;
    std::string version;
    OptionalList lan;
    OptionalList positions;
    bool replay = false;    // the traffic comes from a recording, not from Aurora
    std::string replayTime; // the recording's time of day the replay is at, "14:03:27"
};

// Compact JSON, every key present, in the contract's order; integral numbers
// without a fraction ("270", not "270.0").
std::string encodeState(const State& s);
std::string encodeStrip(const Strip& s);

// Exclusive access to the current State for as long as the returned object lives.
// Every write gives the State a new stamp, one higher than the last, so a State
// text can always be told older or newer than another.
class StateWriter final {
public:
    StateWriter();
    ~StateWriter();
    StateWriter(const StateWriter&) = delete;
    StateWriter& operator=(const StateWriter&) = delete;
    State* operator->() { return state_; }
    State& operator*() { return *state_; }

private:
    std::unique_lock<std::shared_mutex> lock_;
    State* state_;
};
StateWriter writeState();

// A copy taken under the shared lock.
State readState();
// The current State encoded under the shared lock.
std::string encodeCurrentState();

// The current State's JSON with its stamp, taken together under the shared lock.
struct StateText {
    std::uint64_t stamp = 0;
    std::string json;
};
StateText encodeStampedState();

// Whether a writer holds the State lock at this moment. Asked from a thread of
// its own, so it may be asked while the caller holds the lock: for checks that
// slow work is done outside it.
bool stateWriteLocked();

} // namespace board
