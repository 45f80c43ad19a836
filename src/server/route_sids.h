// server/route_sids.h: "/sids.json", the SID catalogue as built once per process.
#pragma once
#include <httplib.h>

namespace server {

void routeSids(const httplib::Request& req, httplib::Response& res);

} // namespace server
