// logs/kept_logs.h: the raw logs of earlier runs. When a run first talks to
// Aurora, the raw log the previous run left is renamed after the time it began
// ("aurora-raw-20261218-094012.log") instead of being overwritten, and the kept
// logs are pruned: the newest five, or as many of the newest as fit in 200 MB,
// whichever are fewer; the oldest go first.
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace logs {

inline constexpr std::size_t keptLogCount = 5;
inline constexpr std::uint64_t keptLogBytes = 200ULL << 20;

struct KeptLog {
    std::string name;
    std::uint64_t bytes = 0;
};

// Pure: "aurora-raw-YYYYMMDD-HHMMSS.log", and whether a name is one (with an
// optional "-N" before ".log" for two runs that began in the same second). The
// names sort in the order of the runs.
std::string keptLogName(const std::tm& start);
bool isKeptLogName(std::string_view name);

// Pure: the names to delete so that what stays is the newest logs that number at
// most count and total at most bytes, whatever order logs come in.
std::vector<std::string> keptLogsToDelete(std::vector<KeptLog> logs, std::size_t count = keptLogCount,
                                          std::uint64_t bytes = keptLogBytes);

// When a raw log began, as local time (see keepPreviousRawLog); nothing when the
// file cannot be read.
std::optional<std::tm> rawLogStart(const std::filesystem::path& file);

// The kept logs in folder, newest first.
std::vector<KeptLog> listKeptLogs(const std::filesystem::path& folder);

// Renames folder's raw log, if any, after the time it began, then prunes. The
// start is the first line's time of day on the day the file was last written (the
// day before when that time is later than the last write). Failures leave files
// as they are. Called under the log lock: it must not log.
void keepPreviousRawLog(const std::filesystem::path& folder);

} // namespace logs
