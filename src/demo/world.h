// demo/world.h: the demo world's memory and its answer to one command line.
// replyTo is pure apart from the World it is handed: the server keeps one World
// behind its demo lock and supplies the time and the random draw, so every reply
// can be checked without a socket or a clock.
//
//   demo::World w = demo::makeWorld("EGLL");
//   std::string r = demo::replyTo(w, "#TRPOS;BAW123", {.t = 30'000});
#pragma once
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "demo/timeline.h"

namespace demo {

// A transfer is taken by the receiving station this long after it was ordered.
inline constexpr DemoMs transferAcceptMs = 7'000;
// "#TRSQK" hands out 4000 to 4777: "4" and a draw below this, in octal.
inline constexpr unsigned squawkDraws = 0777 + 1;

inline constexpr const char* unknownCommand = "@ERR unknown command";

struct Labels {
    std::string alt, wp, sqk;
};

struct Transfer {
    std::string to;
    DemoMs at = 0;
};

struct World {
    std::string airport;
    std::string station; // own station
    std::map<std::string, Labels> labels;
    std::map<std::string, Transfer> transfers;
    std::set<std::string> released; // not assumed by the own station
};

World makeWorld(std::string_view airport);

// What the server knows when a line arrives.
struct LineContext {
    DemoMs t = 0;
    bool storeSquawkLabels = true; // false when MOCK_NOSQK is set
    unsigned squawkDraw = 0;       // below squawkDraws
};

// The reply (without line ending) to one received line, whose line ending may
// still be attached; applies the command's effect on the world.
std::string replyTo(World& world, std::string_view line, const LineContext& ctx);

} // namespace demo
