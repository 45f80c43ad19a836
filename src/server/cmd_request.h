// server/cmd_request.h: the rules of a strip command request, from body bytes to
// the one Aurora line. Pure; nothing here talks to Aurora.
//
//   auto req = server::decodeCmdRequest(body);      // nothing: "bad json"
//   auto line = server::formCommand(*req);          // error text, or the line
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace server {

// A strip command needs a few dozen bytes; anything past this is cut before decoding.
inline constexpr std::size_t maxCmdBodyBytes = 2000;

inline constexpr const char* errBadJson = "bad json";
inline constexpr const char* errBadCallsign = "bad callsign";
inline constexpr const char* errBadWaypoint = "bad waypoint (12 characters max)";
inline constexpr const char* errBadAltitude = "bad altitude";
inline constexpr const char* errBadSquawk = "bad squawk";
inline constexpr const char* errBadStation = "bad station";
inline constexpr const char* errUnknownOp = "unknown op";

struct CmdRequest {
    std::string op;
    std::string cs;    // upper-cased, not trimmed
    std::string value; // trimmed, upper-cased
};

// Decodes the first maxCmdBodyBytes of body. Nothing when it is not one JSON
// object or when "op" or "cs" is present but not a string.
std::optional<CmdRequest> decodeCmdRequest(std::string_view body);

// The value text of a JSON value: a string as it is, a number cut toward zero to
// a whole decimal, anything else "".
std::string valueText(const nlohmann::json& v);

// The Aurora command for a request whose callsign passed, or the refusal text
// ("unknown op" or the operation's value message).
base::Result<std::string> formCommand(const CmdRequest& r);

} // namespace server
