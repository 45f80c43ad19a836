// replay/survey.h: one pass over a whole recording, for what a controller sees
// before choosing it (when, where, how long) and for the count of lines a replay
// cannot use. Streams the file: its size does not matter.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"

namespace replay {

struct Survey {
    std::uint64_t exchanges = 0; // commands with their reply
    std::uint64_t skipped = 0;   // lines that cannot be used
    std::int64_t firstMs = 0;    // the first usable line, on the recording's clock
    std::int64_t lastMs = 0;     // the last one
    std::string airport;         // the airport of its weather requests, "" if none
};

// Fails only when the file cannot be read; a file with nothing usable surveys as
// zero exchanges.
base::Result<Survey> survey(const std::filesystem::path& path);

// The airport of the first weather request within the first maxBytes, "" if none:
// enough to name a recording's airport without reading all of it.
std::string recordedAirport(const std::filesystem::path& path, std::uint64_t maxBytes = 16u << 20);

} // namespace replay
