// updater/check.h: the release check. It waits on the network without any lock
// and only stores its result under the update lock, so of two checks running at
// once the one that ends last wins. Any thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "updater/record.h"

namespace updater {

// A listing longer than this is cut, and then no longer reads as JSON.
inline constexpr std::size_t listingLimitBytes = 2'097'152;
// Release notes are cut to this many bytes, followed by "...".
inline constexpr std::size_t notesLimitBytes = 600;

// Fetches the release listing, stores the record it gives and returns it.
UpdInfo checkUpdate();

// Pure: the record for one answer of the release listing (its body, or the
// failure), for a program of version current checked at now (seconds since 1970).
UpdInfo recordFromReply(const base::Result<std::string>& reply, std::string_view current, std::int64_t now);

} // namespace updater
