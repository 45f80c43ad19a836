// aurora/answering_server.h: Aurora's side of the protocol, for the programs that
// stand in for Aurora on loopback (the demo traffic, a replayed recording). Lines
// are cut by the link's own framing, so both ends follow one rule; a last piece
// without a line feed is not a command and is dropped with the connection.
//
//   aurora::serveAsAurora(port, "Demo traffic", [&](std::string_view line) { return reply(line); });
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace aurora {

// The reply line to one request, without its line ending.
using LineAnswer = std::function<std::string(std::string_view line)>;

// Listens on 127.0.0.1:port and answers every connection on a thread of its own
// until the listener fails. A listen that fails is logged as "<name> could not
// start: <why>" and returns at once.
void serveAsAurora(int port, const char* name, LineAnswer answer);

} // namespace aurora
