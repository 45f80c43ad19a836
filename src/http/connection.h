// http/connection.h: the page server's own handling of each accepted connection.
// The server library runs every request of a connection on one worker; a handler
// may take the connection out of its hands (takeConnection), after which the
// library's own answer to that request goes nowhere and the socket is the
// handler's to keep. The event streams use this to leave the workers to requests.
//
// Each connection is sorted as it is accepted, before it holds a worker: one
// from another device waits behind this PC's own (loopback) connections and may
// hold only part of the workers, and one address may hold only so many
// connections at once. A request has a time limit to arrive whole, which a
// client sending a byte now and then does not reset. Lock: the peer lock guards
// the count of connections per address, and the worker queue lock the waiting
// connections; each is taken alone.
#pragma once
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <httplib.h>

#include "platform/sockets.h"

namespace http {

// Workers for requests. Event streams hold none (they are handed to one writer,
// http/event_streams.h), so this bounds requests and the browsers' idle
// keep-alive connections (each holds a worker up to 5 s): a dozen devices with a
// few connections each, and the commands and lookups that wait on Aurora.
inline constexpr std::size_t httpWorkers = 64;
// Of them, connections from other devices hold at most this many at once; the
// rest stay free for this PC's own pages whatever the network sends.
inline constexpr std::size_t networkWorkers = 48;
// Connections one address other than loopback may hold at once, waiting or
// served; more are closed as they arrive. A browser opens at most six to a host.
inline constexpr std::size_t connectionsPerPeer = 16;

// An httplib server whose connections are sorted, read and written here, so that
// a handler can take one over. requestTime is the time a request has to arrive
// whole, head and body.
class PageServer final : public httplib::Server {
public:
    explicit PageServer(std::chrono::milliseconds requestTime);

    class Workers;

private:
    // Called by the library's accept loop for each new connection: sorts it onto
    // the workers, or closes it when its address holds too many already.
    bool process_and_close_socket(socket_t sock) override;
    // On a worker: the connection's requests, one after another.
    void serve(platform::SocketHandle s);
    void release(const std::string& peer);

    std::chrono::milliseconds requestTime_;
    Workers* workers_ = nullptr; // the accept loop's task queue, while it runs
    std::mutex peerLock_;
    std::map<std::string, std::size_t> peers_; // connections per address, loopback left out
};

// For a handler running on a PageServer: the socket of the request being handled,
// now the caller's (to write to and to close); nothing elsewhere.
std::optional<platform::SocketHandle> takeConnection();

} // namespace http
