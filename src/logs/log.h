// logs/log.h: the program log ("halyard.log") and the raw Aurora log
// ("aurora-raw.log"). One lock serialises both; it is the innermost lock of the
// program, so callers may hold their own locks but never this one.
//
//   logs::logf("Connected to Aurora on %s:%d", host, port);
//   logs::raw(">", "#FP;BAW123");
//
// Formats use "%s", "%d" and "%v" (any value in its plain text form); each verb
// takes the next argument in order. "%%" writes one "%".
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace logs {

inline constexpr const char* programLogName = "halyard.log";
inline constexpr const char* rawLogName = "aurora-raw.log";
// Past this many bytes of raw lines the raw log stops growing for the process.
inline constexpr std::uint64_t rawLogCapBytes = 1'500'000;

// Creates (truncates) the program log in folder; when it cannot be opened the
// program log goes to standard output only. Also fixes where the raw log goes.
void openLogs(const std::filesystem::path& folder, bool rawEnabled);

// No raw log from here on: a replay talks to a recording, and writing it down
// would turn the kept logs over, the one being replayed among them.
void stopRawLog();

void logLine(std::string_view message);
void raw(std::string_view direction, std::string_view text);

// Pure: "14:03:27 " prefix and "14:03:27.045 " prefix of the two logs.
std::string clockStamp(int hour, int minute, int second);
std::string clockStampMs(int hour, int minute, int second, int millis);

inline std::string logText(const std::string& s) { return s; }
inline std::string logText(std::string_view s) { return std::string(s); }
inline std::string logText(const char* s) { return s ? std::string(s) : std::string(); }
inline std::string logText(bool b) { return b ? "true" : "false"; }
inline std::string logText(const std::filesystem::path& p) { return p.string(); }
template<typename T>
    requires std::is_arithmetic_v<T>
std::string logText(T v)
{
    return std::to_string(v);
}

template<typename... Args>
void logf(std::string_view format, const Args&... args)
{
    logLine(base::formatMessage(format, {logText(args)...}));
}

} // namespace logs
