// aurora/link.h: the one TCP connection to Aurora and its request/reply rule.
//
//   auto reply = aurora::ask(aurora::cmd::flightPlan("BAW123"));
//   if (!reply) ... reply.error() // "not connected", "no reply within 2500 ms"...
//
// Locks: the request lock is held by ask() for a whole exchange, waiting for the
// reply included, so requests go strictly one after another; the link lock guards
// the connection state for short steps only and is never held while waiting.
// Order: request lock, then link lock.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/result.h"

namespace aurora {

inline constexpr std::chrono::milliseconds connectTimeout{3000};
inline constexpr std::chrono::milliseconds reconnectDelay{3000};
inline constexpr std::chrono::milliseconds replyTimeout{2500};
inline constexpr std::chrono::seconds failureLogInterval{30};
inline constexpr std::size_t readBufferBytes = 4096;
// A line longer than this is not a reply but a broken peer; the connection is
// dropped rather than letting it take the process's memory. A traffic list of
// thousands of aircraft with their sub-fields stays far below it.
inline constexpr std::size_t maxLineBytes = 4u << 20;

// The connection loop; runs on its own thread and never returns.
[[noreturn]] void aConnect();

// Sends one command and returns its reply line (never empty), or why there is
// none: "not connected", "no reply within 2500 ms", "connection lost",
// "write: Broken pipe", "bad command".
base::Result<std::string> ask(std::string_view command, const std::vector<std::string>& extraHeads = {});

bool isConnected();
std::string auroraErr();

// ---- pure rules, exposed for tests -----------------------------------------
// Is line the reply of a request with these heads? ("@" and "$" lines always are.)
bool replyMatches(std::string_view line, const std::vector<std::string>& heads);
// Is line the reply of this command (sent with these extra heads)? Its head must
// match; for a command about one aircraft, part 1 of the reply must be that
// aircraft (trimmed, any case), so a late reply about another aircraft is not
// taken; a bare head ("#FP": no plan, "#LBALT": an echo) names no aircraft and
// is taken by the command in flight; a "#CTRL" reply goes to "#CTRLRWY" or
// "#CONN" by its shape.
bool isReplyTo(std::string_view line, std::string_view command, const std::vector<std::string>& extraHeads);
// The addresses one connection attempt tries, in order.
std::vector<std::string> addressesFor(const std::string& host);
// Whether a failed attempt is logged: at once after a clean period, then at most
// once per failureLogInterval.
bool shouldLogFailure(bool errorWasEmpty, std::optional<base::SteadyTime> lastLogged, base::SteadyTime now);

} // namespace aurora
