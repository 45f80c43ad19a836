#include "replay/server.h"

#include "aurora/answering_server.h"
#include "base/settings.h"

namespace replay {

void serveReplay(std::shared_ptr<Player> player)
{
    aurora::serveAsAurora(base::settings().demoPort, "Replay",
                          [player](std::string_view line) { return player->answer(line); });
}

} // namespace replay
