// server/positions_route.h: "/api/positions", the controller positions this board
// covers. Guarded writes only; the store itself lives in board/events.h.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <httplib.h>

namespace server {

inline constexpr std::size_t positionsBodyLimit = 1000;
inline constexpr const char* pickOnePosition = "Pick at least one position.";

// The "positions" list of a request body: the JSON object must be complete within
// the first positionsBodyLimit bytes (what follows it is not read). A missing or
// null list reads as empty; anything that is not an object holding a list of
// texts gives nothing.
std::optional<std::vector<std::string>> readPositionsBody(std::string_view body);

void routePositions(const httplib::Request& req, httplib::Response& res);

} // namespace server
