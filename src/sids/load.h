// sids/load.h: the process's one SID catalogue, built on first use from the user
// file, the built-in tables and Aurora's SID files, then kept as JSON bytes.
// Lock: a run-once lock; concurrent first callers wait for the one build.
#pragma once
#include <filesystem>
#include <string>

namespace sids {

inline constexpr const char* userFileName = "sids.json";
// What a missing user file is created with, so the user sees where to write.
inline constexpr const char* userFileHelp =
    "{\n \"_help\": \"Your own SIDs go first. Format: AIRPORT -> RUNWAY -> FIRST WAYPOINT: \\\"SID|CLIMB\\\" "
    "(climb 50 = 5000ft). Aurora's own SID files are read automatically from C:\\\\Aurora. "
    "Restart after editing.\"\n}\n";

// The catalogue's JSON; built by the first call, the same bytes ever after.
const std::string& loadSids();

// One build, without the run-once lock: user file in configDir (created with the
// help text when missing), built-in sids.json, Aurora's files or, when there are
// none, the built-in snapshot.
std::string buildSids(const std::filesystem::path& configDir);

} // namespace sids
