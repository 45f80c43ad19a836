// updater/program.h: the running program's file, the one an update replaces.
#pragma once
#include <filesystem>

#include "base/result.h"

namespace updater {

// The running executable with symbolic links resolved (the path as the system
// gave it when they cannot be), or why it cannot be found.
base::Result<std::filesystem::path> runningProgram();

// The same path with suffix appended: ".new" for the download in progress, ".old"
// for the previous program after the swap.
std::filesystem::path besideProgram(const std::filesystem::path& exe, const char* suffix);

} // namespace updater
