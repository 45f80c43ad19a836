// replay/exchange.h: what a recording is made of, read line by line: the time of
// each line on one running clock, and each command paired with the reply Aurora
// gave it. Pure; the file reading is in replay/line_reader.h.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logs/raw_line.h"

namespace replay {

// The raw log holds times of day only. A session that runs past midnight goes on
// with the next day; a line more than this far behind the last is taken as such.
inline constexpr std::int64_t dayTurnMs = 12LL * 3600 * 1000;

// Puts the times of day of successive lines on one clock. A line earlier than the
// last one (and not a new day) is out of order: nothing, and the clock stays.
class Timeline final {
public:
    std::optional<std::int64_t> place(std::int64_t timeOfDayMs);

private:
    std::int64_t day_ = 0;
    std::optional<std::int64_t> last_;
};

// One command and the place of its reply in the file.
struct Exchange {
    std::string request;
    std::int64_t at = 0;       // the command's time on the Timeline
    std::uint64_t offset = 0;  // where the reply's text begins in the file
    std::uint32_t length = 0;  // its length in bytes
};

// Pairs each command with the first later line that answers it by the link's own
// rule, before the next command. A command that got no answer (a time-out) pairs
// with nothing; lines from Aurora that answer nothing (a late reply) are passed by.
class Pairer final {
public:
    // line: a usable line at time `at`; textOffset: where its text begins in the file.
    std::optional<Exchange> take(const logs::RawLine& line, std::int64_t at, std::uint64_t textOffset);

private:
    std::optional<Exchange> pending_;
};

// The further reply heads the link accepts for a command ("#CTRL" for "#CONN").
std::vector<std::string> extraHeadsFor(std::string_view request);

// Whether a command would change something in Aurora (assume, labels, squawks,
// transfers, release): a replay never answers them as if they had been done.
bool changesAurora(std::string_view request);

// The airport a command is about when it names one ("#METAR;EGLL"), else "".
std::string airportOf(std::string_view request);

} // namespace replay
