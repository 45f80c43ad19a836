// sids/aurora_scan.h: finding a local Aurora installation and reading its SID
// files (every "*.sid", any letter case, under SectorFiles/Include).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sids/catalogue.h"

namespace sids {

inline constexpr const char* auroraDirEnv = "AURORA_DIR";
inline constexpr const char* auroraPathFileName = "aurora-path.txt";
// A SID file this large is not a SID file; it is skipped unread.
inline constexpr std::uintmax_t maxSidFileBytes = 2u << 20;

// The folders that may hold Aurora, in the order they are tried: AURORA_DIR,
// the folder named in "aurora-path.txt" of the configuration folder, then the
// system's usual install folders.
std::vector<std::filesystem::path> auroraRoots();
// The same from its inputs: pathFileText is the file's content when it could be read.
std::vector<std::filesystem::path> auroraRootsFrom(const std::string& envDir,
                                                   const std::optional<std::string>& pathFileText,
                                                   const std::vector<std::filesystem::path>& installFolders);

// Reads the SID files of the first root that has any; true when a file was read.
bool sidScanAurora(Catalogue& c);
bool sidScanRoots(Catalogue& c, const std::vector<std::filesystem::path>& roots);

} // namespace sids
