// updater/version.h: reading and comparing release version texts. Pure; any thread.
//
//   updater::newerVer("v0.26.2", "0.26.1-beta")  // true
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace updater {

// "0.26.1-beta" gives 0, 26, 1: one leading "v" is dropped, and so is everything
// from the first "-" or "+". Nothing when any dot-separated piece is not a
// decimal whole number (an empty piece included).
std::optional<std::vector<std::int64_t>> verNums(std::string_view text);

// a is newer than b: the first four numbers decide, a missing one counting as 0.
// False when either text is not a version.
bool newerVer(std::string_view a, std::string_view b);

} // namespace updater
