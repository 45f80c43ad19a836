// updater/apply.h: installing the release that the last check found. The new
// program is downloaded next to the running one as "<program>.new", checked (size,
// program format, published SHA-256) and only then swapped in by two renames, so
// the file on disk is always either the old program or the new one, and nothing
// downloaded runs before its checksum has matched. One installation at a time;
// the download runs without the update lock.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace updater {

// Downloads are read up to this size; what follows is ignored.
inline constexpr std::uint64_t downloadLimitBytes = 209'715'200;
// A program file of this size or smaller cannot be the program.
inline constexpr std::uint64_t sizeFloorBytes = 1'048'575;
// A checksum file is read up to this size.
inline constexpr std::size_t checksumLimitBytes = 4096;

// Installs the release of the stored record; its version text, or the message to
// show the user.
base::Result<std::string> applyUpdate();

// The download address rule, with HYD_UPDATE_API as it is set now.
bool okDownloadHost(const std::string& address);
// Pure: the same rule for a given test release source ("" outside test mode):
// https on the release service's web host or one of its download-content hosts,
// and in test mode also the test source's own origin (scheme http or https, host
// and port as in testSource).
bool downloadHostAllowed(const std::string& address, const std::string& testSource);

// Pure: the first word of a checksum file, in lower case ("" when it has none).
std::string checksumWord(std::string_view text);

} // namespace updater
