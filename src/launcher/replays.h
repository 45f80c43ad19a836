// launcher/replays.h: the recorded sessions of this PC that the launcher's demo
// mode offers beside the built-in demo: the raw log of the last run and the kept
// logs of the runs before it. A start names one by its file name, and only a name
// from this list is taken, so no path from a page ever reaches the file system.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

namespace launcher {

struct ReplayChoice {
    std::string name;    // file name in the configuration folder
    std::string start;   // "2026-12-18 09:40:12", local time
    std::string airport; // "" when the recording names none
    std::uint64_t bytes = 0;
    std::int64_t seconds = 0; // from its first usable line to its last
    std::uint64_t exchanges = 0;
    std::uint64_t skipped = 0; // lines that cannot be used
};

// Newest first: the current raw log, then the kept logs.
std::vector<ReplayChoice> replayChoices(const std::filesystem::path& folder);

// The file for a name from replayChoices(folder), or nothing for any other text.
std::optional<std::filesystem::path> replayFileFor(const std::filesystem::path& folder, const std::string& name);

// GET /launcher/replays, loopback only: {"replays": [...]} as above.
void launcherReplays(const httplib::Request& req, httplib::Response& res);

} // namespace launcher
