#include "engine/start.h"

#include <chrono>
#include <thread>

#include "aurora/link.h"
#include "base/settings.h"
#include "board/events.h"
#include "board/poll.h"
#include "board/state.h"
#include "demo/mock_aurora.h"
#include "logs/log.h"
#include "replay/server.h"
#include "replay/survey.h"

namespace engine {

namespace {
// Lets the demo server reach its accept loop before the first connection attempt.
constexpr std::chrono::milliseconds demoStartPause{200};
// How often the board is told the recorded time a replay is at.
constexpr std::chrono::milliseconds replayTick{1000};

// Counts, in the background, the lines of the whole recording a replay cannot
// use, and says so once: a long recording need not be read through first.
void reportSkipped(std::filesystem::path file)
{
    auto s = replay::survey(file);
    if (s && s->skipped)
        logs::logf("Replay: %s has lines that cannot be used, skipped: %d", file.filename(), s->skipped);
}

// Puts the recorded time into the State for the footer, and sends it when it
// changed; the poll sends it too, with the traffic.
void tellReplayTime(std::shared_ptr<replay::Player> player)
{
    std::string last;
    for (;;) {
        char buf[9];
        std::string now(logs::clockText(player->recordedNow(), buf));
        if (now != last) {
            {
                auto w = board::writeState();
                w->replay = true;
                w->replayTime = now;
            }
            board::broadcast();
            last = now;
        }
        std::this_thread::sleep_for(replayTick);
    }
}

bool startReplay(const base::Settings& s)
{
    auto player = replay::Player::open(s.replayFile, s.replaySpeed);
    if (!player) {
        logs::logf("Replay of %s refused: %v", s.replayFile, player.error());
        return false;
    }
    logs::stopRawLog();
    {
        char buf[9];
        auto w = board::writeState();
        w->replay = true;
        w->replayTime = std::string(logs::clockText((*player)->startMs(), buf));
    }
    std::thread(replay::serveReplay, *player).detach();
    std::thread(tellReplayTime, *player).detach();
    std::thread(reportSkipped, s.replayFile).detach();
    return true;
}

} // namespace

void startCore()
{
    base::updateSettings([](base::Settings& s) { s.started = true; });
    auto s = base::settings();
    bool replaying = !s.replayFile.empty();
    // A recording that cannot be played starts nothing: never Aurora instead.
    if (replaying && !startReplay(s))
        return;
    if (s.demo && !replaying)
        std::thread(demo::mockAurora).detach();
    // The demo and the replay both stand in for Aurora on the demo port.
    if (s.demo || replaying) {
        base::updateSettings([](base::Settings& s) {
            s.auroraHost = base::loopbackHost;
            s.auroraPort = s.demoPort;
        });
        std::this_thread::sleep_for(demoStartPause);
    }
    s = base::settings();
    std::string where = replaying ? base::formatMessage("REPLAY of %s at speed %d",
                                                        {s.replayFile.filename().string(), std::to_string(s.replaySpeed)})
                        : s.demo ? std::string("DEMO traffic")
                                 : base::formatMessage("Aurora on %s:%d", {s.auroraHost, std::to_string(s.auroraPort)});
    logs::logf("Airport %s | %s", s.airport, where);
    std::thread(aurora::aConnect).detach();
    std::thread(board::pollLoop).detach();
}

} // namespace engine
