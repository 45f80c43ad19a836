// platform/aurora_paths.h: the folders where Aurora is usually installed on this
// system, most likely first. Reads only the environment; any thread.
#pragma once
#include <filesystem>
#include <vector>

namespace platform {

// Windows: C:\Aurora, D:\Aurora, %ProgramFiles%\Aurora, %USERPROFILE%\Aurora
// (those whose variable is set). Elsewhere: the Wine prefix's copies of the
// first and third, where Aurora runs under Wine.
std::vector<std::filesystem::path> auroraInstallFolders();

} // namespace platform
