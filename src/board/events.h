// board/events.h: the clients of the event stream, broadcast, and the controller
// positions. Locks: the client lock guards the client set; the positions lock the
// positions store. Neither is held together with the client lock; the State lock
// comes before the positions lock.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "base/clock.h"

namespace board {

inline constexpr std::size_t clientQueueDepth = 8;
inline constexpr std::chrono::seconds keepAliveAfter{15};

// Sends the current State to every open event stream without waiting on any.
void broadcast();

// What the idle watcher reads, under the client lock.
struct ClientFacts {
    std::size_t clients = 0;
    bool pageSeen = false;
    base::SteadyTime lastClientLeft;
};
ClientFacts clientFacts();

std::vector<std::string> getPositions();
// Replaces the positions, publishes them in the State, broadcasts.
void setPositions(const std::vector<std::string>& positions);

} // namespace board
