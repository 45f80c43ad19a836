#include "aurora/answering_server.h"

#include <memory>
#include <thread>

#include "aurora/framing.h"
#include "aurora/link.h"
#include "base/settings.h"
#include "logs/log.h"
#include "platform/tcp.h"

namespace aurora {

namespace {

// Until the peer goes away. A reply that cannot be written ends the connection:
// the peer no longer reads.
void serveConnection(const LineAnswer& answer, std::unique_ptr<platform::TcpStream> stream)
{
    LineFramer framer(maxLineBytes);
    char chunk[readBufferBytes];
    bool writeFailed = false;
    auto onLine = [&](std::string_view line) {
        if (!writeFailed && !stream->writeAll(answer(line) + "\r\n"))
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

void serveAsAurora(int port, const char* name, LineAnswer answer)
{
    auto listener = platform::TcpListener::listen(base::loopbackHost, port);
    if (!listener) {
        logs::logf("%s could not start: %v", name, listener.error());
        return;
    }
    auto shared = std::make_shared<const LineAnswer>(std::move(answer));
    for (;;) {
        auto conn = (*listener)->accept();
        if (!conn)
            break;
        std::thread([shared, stream = std::move(*conn)]() mutable { serveConnection(*shared, std::move(stream)); })
            .detach();
    }
}

} // namespace aurora
