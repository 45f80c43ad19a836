#include "server/events_route.h"

#include "board/events.h"
#include "board/state.h"
#include "http/connection.h"
#include "http/event_streams.h"
#include "http/reply.h"

namespace server {

void routeEvents(const httplib::Request& req, httplib::Response& res)
{
    // The board reopens a refused stream by itself a few seconds later.
    switch (http::reserveEventStream(req.remote_addr)) {
    case http::StreamRoom::granted:
        break;
    case http::StreamRoom::peerFull:
        return http::writeError(res, 429, "too many event streams from this address");
    case http::StreamRoom::allFull:
        return http::writeError(res, 503, "too many event streams");
    }
    auto connection = http::takeConnection();
    if (!connection) {
        // Only a server that cannot hand its connections over lands here.
        http::cancelEventStream(req.remote_addr);
        res.status = 500;
        return;
    }
    // The first State and its stamp go together: the stream is then offered only
    // newer ones, whatever broadcasts are under way.
    auto first = board::encodeStampedState();
    http::adoptEventStream(*connection, req.remote_addr, first.stamp, board::eventText(first.json));
}

} // namespace server
