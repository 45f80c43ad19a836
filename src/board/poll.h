// board/poll.h: the poll loop that builds the State from Aurora's answers. Runs on
// its own thread; its caches and airport data belong to that thread alone. It never
// holds the State lock while it asks Aurora: it gathers a pass, then swaps it in.
// How long a landed arrival keeps its strip comes from the settings, so a test
// can watch the end of that window.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "board/poll_rules.h"

namespace board {

// One pass every poll interval, each ending with a broadcast; never returns.
void pollLoop();

// One pass: traffic, plans, positions, every 8 s the airport data; then a
// broadcast. Only the poll thread calls it (and a benchmark in its place).
void poll();

// The airport data, the positions and, shared to the LAN, the board's links
// (from `pageLinks`, the platform's in the program) into the State.
using PageLinks = std::function<std::vector<std::string>(int port)>;
void publishAirportData(const AirportData& d, const base::Settings& s, const PageLinks& pageLinks);

} // namespace board
