// launcher/start.h: what the launcher page asks for when START is pressed, read
// from the request body. Pure; the route itself is in launcher/routes.h.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// The start body is read through this limit; its object must end within it.
inline constexpr std::size_t startBodyLimit = 2000;

struct StartRequest {
    std::string mode;     // "demo" selects the demo server, "replay" a recording, exactly
    std::string replay;   // replay: the recording's name from /launcher/replays
    std::string airport;  // as sent; trimmed and upper-cased by the route
    std::string password; // staff password, demo only
    bool remember = false;
    std::string target; // "external": another device
    std::int64_t port = 0; // 0: keep the page port
    std::vector<std::string> positions;
    std::int64_t auroraPort = 0;
};

// The start request, or nothing when the body is not such an object or a member
// has the wrong type (null counts as absent; other members are ignored).
std::optional<StartRequest> parseStartRequest(std::string_view body);

} // namespace launcher
