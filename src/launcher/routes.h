// launcher/routes.h: the launcher's HTTP routes. Each handler checks its method,
// the loopback rule and the write guard itself (server/http.h), in that order.
// The launcher start lock serialises starts; it is taken alone.
#pragma once
#include <httplib.h>

namespace launcher {

void launcherStart(const httplib::Request& req, httplib::Response& res);    // "/launcher/start"
void launcherStaff(const httplib::Request& req, httplib::Response& res);    // "/launcher/staff"
void launcherStatus(const httplib::Request& req, httplib::Response& res);   // "/launcher/status"
void launcherFirewall(const httplib::Request& req, httplib::Response& res); // "/launcher/firewall"
void launcherHb(const httplib::Request& req, httplib::Response& res);       // "/launcher/hb"
void launcherBye(const httplib::Request& req, httplib::Response& res);      // "/launcher/bye"
void launcherStop(const httplib::Request& req, httplib::Response& res);     // "/launcher/stop"

} // namespace launcher
