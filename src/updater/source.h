// updater/source.h: where releases come from, and the settings a test release
// source may change. Read from the environment; any thread.
//
// HYD_UPDATE_API: another release listing address. While it is set the updater is
//   in test mode: downloads from that address's own origin are allowed besides the
//   release service's hosts, plain http included, and the size floor is off.
// Only honoured in test mode, so that tests need not wait out the real limits:
// HYD_UPDATE_TIMEOUT: whole seconds that replace every time limit of the updater
//   (20 s for the listing and the checksum, 180 s for the download).
// HYD_UPDATE_FLOOR: "1" keeps the size floor on.
#pragma once
#include <chrono>
#include <string>

namespace updater {

// The release service's listing of this project's releases, ten to a page.
inline constexpr const char* releaseListing =
    "https://api.github.com/repos/halyard-atc/halyard/releases?per_page=10";

// HYD_UPDATE_API, or "" outside test mode.
std::string testSource();
// The listing to read: HYD_UPDATE_API when set, else releaseListing.
std::string releaseListAddress();
// normal, or HYD_UPDATE_TIMEOUT in test mode.
std::chrono::seconds timeLimit(std::chrono::seconds normal);
// A download must be larger than the size floor, except in test mode.
bool sizeFloorApplies();

} // namespace updater
