// fuzz/fuzz_checks.h: the invariants the fuzz targets share. A broken invariant
// traps, so libFuzzer keeps the input as a crash.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fuzzcheck {

inline void require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// The text is one complete JSON value, valid UTF-8 included.
inline void parsesAsJson(std::string_view text)
{
    require(nlohmann::json::accept(text.begin(), text.end()));
}

// A line sent to Aurora: starts with '#', never splits (no CR or LF) and holds
// exactly `fields` fields.
inline void oneAuroraLine(std::string_view line, long fields)
{
    require(!line.empty() && line[0] == '#');
    require(line.find_first_of("\r\n") == std::string_view::npos);
    require(std::count(line.begin(), line.end(), ';') == fields - 1);
}

} // namespace fuzzcheck
