#include "replay/server.h"

#include <thread>

#include "aurora/framing.h"
#include "aurora/link.h"
#include "base/settings.h"
#include "logs/log.h"
#include "platform/tcp.h"

namespace replay {

namespace {

// As the demo server: lines cut by the link's own framing, a last piece without
// a line feed dropped with the connection.
void serveConnection(Player& player, std::unique_ptr<platform::TcpStream> stream)
{
    aurora::LineFramer framer(aurora::maxLineBytes);
    char chunk[aurora::readBufferBytes];
    bool writeFailed = false;
    auto onLine = [&](std::string_view line) {
        if (!writeFailed && !stream->writeAll(player.answer(line) + "\r\n"))
            writeFailed = true;
    };
    for (;;) {
        auto n = stream->read(chunk, sizeof chunk);
        if (!n || *n == 0)
            break;
        if (!framer.feed(std::string_view(chunk, *n), onLine) || writeFailed)
            break;
    }
    stream->shutdown();
}

} // namespace

void serveReplay(std::shared_ptr<Player> player)
{
    auto listener = platform::TcpListener::listen(base::loopbackHost, base::settings().demoPort);
    if (!listener) {
        logs::logf("Replay could not start: %v", listener.error());
        return;
    }
    for (;;) {
        auto conn = (*listener)->accept();
        if (!conn)
            break;
        std::thread([player, stream = std::move(*conn)]() mutable { serveConnection(*player, std::move(stream)); })
            .detach();
    }
}

} // namespace replay
