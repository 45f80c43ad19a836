#include "demo/mock_aurora.h"

#include <memory>
#include <mutex>
#include <random>

#include "aurora/answering_server.h"
#include "base/clock.h"
#include "base/settings.h"
#include "demo/world.h"
#include "platform/system.h"

namespace demo {

namespace {

// The demo lock guards the world and the random source; it is taken alone and
// never held while a reply is written, so a slow reader stalls only itself.
struct DemoServer {
    std::mutex lock;
    World world;
    base::SteadyTime start;
    bool storeSquawkLabels = true;
    std::mt19937 rng{std::random_device{}()};
};

std::string answer(DemoServer& server, std::string_view line)
{
    std::lock_guard<std::mutex> g(server.lock);
    LineContext ctx;
    ctx.t = std::chrono::duration_cast<std::chrono::milliseconds>(base::steadyNow() - server.start).count();
    ctx.storeSquawkLabels = server.storeSquawkLabels;
    ctx.squawkDraw = std::uniform_int_distribution<unsigned>(0, squawkDraws - 1)(server.rng);
    return replyTo(server.world, line, ctx);
}

} // namespace

void mockAurora()
{
    auto server = std::make_shared<DemoServer>();
    server->start = base::steadyNow();
    server->world = makeWorld(base::settings().airport);
    server->storeSquawkLabels = platform::env("MOCK_NOSQK").empty();

    aurora::serveAsAurora(base::settings().demoPort, "Demo traffic",
                          [server](std::string_view line) { return answer(*server, line); });
}

} // namespace demo
