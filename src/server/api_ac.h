// server/api_ac.h: "/api/ac", one aircraft's flight plan and labels, for linking a
// hand-made strip to a real flight. Read-only; asks Aurora twice.
#pragma once
#include <httplib.h>
#include <string>

namespace server {

void routeAc(const httplib::Request& req, httplib::Response& res);
void apiAc(httplib::Response& res, std::string cs);

} // namespace server
