// core/routes.h: the route table. The table is the one place that knows every
// subsystem's routes; each handler lives with the subsystem it serves.
#pragma once
#include <httplib.h>
#include <string_view>

namespace core {

// Installs the table on a fresh server: exact paths, "/maps/" by prefix, and "/"
// for everything else; every method reaches the same table, and each handler
// tests the method itself where it matters.
void installRoutes(httplib::Server& svr);

// Pure: the index in the table of the route that serves path.
std::string_view routeFor(std::string_view path);

} // namespace core
