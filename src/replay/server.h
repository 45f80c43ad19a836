// replay/server.h: the replay's stand-in for Aurora: a server on 127.0.0.1 at the
// demo port of the settings that answers each command from a recording, so the
// link, the poll and the look-ups run as they do against Aurora.
#pragma once
#include <memory>

#include "replay/player.h"

namespace replay {

// Listens and serves; returns only when it cannot listen.
void serveReplay(std::shared_ptr<Player> player);

} // namespace replay
