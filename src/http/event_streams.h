// http/event_streams.h: every open "/events" stream, served by one writer thread.
// A stream's connection is taken out of the request workers (takeConnection) and
// handed here with its first event; from then on each published event is encoded
// once and written to every stream without a thread per stream, and a stream
// whose page has gone is noticed as soon as its socket says so. Streams are
// capped per address and in all (the process settings), so that no device can
// take every descriptor the process may open. Lock: the stream lock guards the
// streams, their counts and their facts; it is taken alone.
//
//   if (http::reserveEventStream(req.remote_addr) == http::StreamRoom::granted)
//       http::adoptEventStream(socket, req.remote_addr, stamp, "data: {...}\n\n");
//   http::publishEvent(stamp, "data: {...}\n\n");
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "platform/sockets.h"

namespace http {

// Events that wait for one slow stream; more are dropped (the next repairs it).
inline constexpr std::size_t streamQueueDepth = 8;
// A stream with nothing to say for this long gets ": ping".
inline constexpr std::chrono::seconds keepAliveAfter{15};
// A stream whose page has not taken a byte for this long is let go.
inline constexpr std::chrono::seconds stalledAfter{60};
inline constexpr std::string_view pingText = ": ping\n\n";

enum class StreamRoom { granted, peerFull, allFull };
// Counts one more stream from peer (its address) if both caps leave room;
// nothing is counted otherwise. A granted stream is then adopted, or given back
// with cancelEventStream.
StreamRoom reserveEventStream(const std::string& peer);
void cancelEventStream(const std::string& peer);
// Writes the stream's response head and its first event on socket, then keeps it
// among the streams, counted for peer since its reservation. The socket becomes
// the writer's.
void adoptEventStream(platform::SocketHandle socket, const std::string& peer, std::uint64_t stamp,
                      std::string_view firstEvent);
// Offers an event to every stream; one stamped no newer than what a stream
// already has is not offered to it.
void publishEvent(std::uint64_t stamp, std::string_view event);

// What the idle watcher reads.
struct StreamFacts {
    std::size_t streams = 0;
    bool pageSeen = false;           // a stream was ever opened
    base::SteadyTime lastStreamLeft; // the process start until a stream closes
};
StreamFacts streamFacts();

// The events waiting for one stream, in order, never older than what it has.
// Pure; the writer keeps one per stream.
class StreamQueue final {
public:
    // The event the stream begins with: older ones are dropped, and only newer
    // ones are taken from now on.
    void begin(std::uint64_t stamp);
    // Takes the event unless it is no newer than the newest one taken, or the
    // queue is full. Whether it was taken.
    bool offer(std::uint64_t stamp, std::shared_ptr<const std::string> bytes);
    std::shared_ptr<const std::string> next();
    bool empty() const { return items_.empty(); }

private:
    struct Item {
        std::uint64_t stamp;
        std::shared_ptr<const std::string> bytes;
    };
    std::deque<Item> items_;
    std::uint64_t newest_ = 0;
};

// Pure: one chunk of the chunked transfer coding (hex size, CRLF, data, CRLF).
std::string chunk(std::string_view data);

} // namespace http
