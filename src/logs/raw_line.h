// logs/raw_line.h: one line of the raw Aurora log read back, the inverse of what
// logs::raw writes: "14:03:27.045 > #FP;BAW123" (time of day with milliseconds,
// the direction, the text). Pure.
//
//   if (auto l = logs::parseRawLine(line)) use(l->ms, l->sent, l->text);
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace logs {

inline constexpr std::int64_t msPerDay = 24LL * 3600 * 1000;

struct RawLine {
    std::int64_t ms = 0; // milliseconds since midnight, local time
    bool sent = false;   // ">": a command to Aurora; "<": a line from Aurora
    std::string_view text;
};

// Nothing for anything logs::raw cannot have written: another format, a time out
// of range, a direction other than ">" or "<", an empty text, or control bytes
// (a binary file or a line cut in the middle of another). A trailing CR is
// dropped, so a log that went through a Windows editor still reads.
std::optional<RawLine> parseRawLine(std::string_view line);

// "14:03:27" for a time of day in milliseconds (any day's multiple is dropped).
std::string_view clockText(std::int64_t ms, char (&buf)[9]);

} // namespace logs
