// http/listener.h: the page server's listener. serveOn binds an address and serves
// it on a background thread; the launcher moves the server by stopping the
// recorded one and serving again elsewhere. The listener lock guards the server
// record. The route table belongs to the program's entry, which hands it over once
// with useRoutes before the first serveOn.
#pragma once
#include <string>

#include <httplib.h>

#include "base/result.h"

namespace http {

// Puts the program's routes on a fresh server.
using RouteInstaller = void (*)(httplib::Server&);
void useRoutes(RouteInstaller install);

// address is host ":" port, e.g. "127.0.0.1:8787" or "0.0.0.0:8787".
base::Status serveOn(const std::string& address);
// Moves the page server to address under the listener lock: the new listener is
// bound before the old one closes, so a failure leaves the old one serving. When
// the old listener itself holds the port (same port, other interface), it is
// closed first and, should the new bind still fail, bound again. Requests the old
// listener already accepted are answered to the end.
base::Status moveServing(const std::string& address);
// Stops serving the recorded listener (closes it); the record is emptied.
void stopServing();
// The address of the current listener, "" when none.
std::string listenAddress();

} // namespace http
