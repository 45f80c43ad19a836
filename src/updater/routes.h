// updater/routes.h: the update routes, for the local machine only:
// "/launcher/update" (the stored record, checking first when nothing was checked
// yet), "/launcher/update/check" (a fresh check) and "/launcher/update/apply"
// (install, then restart). Requests may run at once; the update lock sorts them.
#pragma once
#include <httplib.h>

namespace updater {

// The one handler of the three paths: loopback rule first, then the exact path.
void updateHandler(const httplib::Request& req, httplib::Response& res);

} // namespace updater
