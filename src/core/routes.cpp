#include "core/routes.h"

#include "launcher/replays.h"
#include "launcher/routes.h"
#include "platform/system.h"
#include "http/guards.h"
#include "http/reply.h"
#include "server/api_ac.h"
#include "server/api_cmd.h"
#include "server/api_ctrls.h"
#include "server/api_nearby.h"
#include "server/api_path.h"
#include "server/events_route.h"
#include "server/positions_route.h"
#include "server/pages.h"
#include "server/route_sids.h"
#include "updater/routes.h"

namespace core {

namespace {

struct Route {
    const char* path;
    http::Handler handle;
    bool page = false; // serves one of our HTML pages, which a link from another site may open
};

// In this order; matched exactly except "/maps/" (prefix) and "/" (the rest).
// Routes whose subsystem is not built yet answer the plain 404 reply.
const Route routes[] = {
    {"/events", server::routeEvents},
    {"/sids.json", server::routeSids},
    {"/profiles.json", server::routeProfiles},
    {"/logo.png", server::routeLogo},
    {"/maps/", server::routeMaps},
    {"/api/path", server::routePath},
    {"/api/ac", server::routeAc},
    {"/api/nearby", server::routeNearby},
    {"/api/ctrls", server::routeCtrls},
    {"/api/cmd", server::routeCmd},
    {"/ping", server::routePing},
    {"/launcher/start", launcher::launcherStart},
    {"/api/positions", server::routePositions},
    {"/launcher/staff", launcher::launcherStaff},
    {"/launcher/update", updater::updateHandler},
    {"/launcher/update/check", updater::updateHandler},
    {"/launcher/update/apply", updater::updateHandler},
    {"/launcher/status", launcher::launcherStatus},
    {"/launcher/replays", launcher::launcherReplays},
    {"/launcher/firewall", launcher::launcherFirewall},
    {"/launcher/hb", launcher::launcherHb},
    {"/launcher/bye", launcher::launcherBye},
    {"/launcher/stop", launcher::launcherStop},
    {"/board", server::routeBoard, true},
    {"/", server::routeRoot, true},
};

const Route& find(std::string_view path)
{
    for (const auto& r : routes) {
        std::string_view p = r.path;
        if (p == "/maps/" ? path.substr(0, p.size()) == p : path == p)
            return r;
    }
    return routes[std::size(routes) - 1];
}

void dispatch(const httplib::Request& req, httplib::Response& res)
{
    // A foreign page that rebinds its own name to this machine would send its own
    // name as Host; refusing unknown names keeps such pages out of every route.
    static const std::string computerName = platform::hostName();
    if (!http::hostAllowed(req.get_header_value("Host"), computerName)) {
        res.status = 403;
        res.set_content("invalid host", http::plainText);
        return;
    }
    // A foreign page's <img>, script or frame pointing here must not run a lookup,
    // a release check or a click on the board; the browser says where it comes from.
    const Route& route = find(req.path);
    if (!http::fetchAllowed(req, route.page))
        return http::forbidden(res);
    route.handle(req, res);
}

} // namespace

std::string_view routeFor(std::string_view path) { return find(path).path; }

void installRoutes(httplib::Server& svr)
{
    const char* any = R"(/.*)";
    svr.Get(any, dispatch);
    svr.Post(any, dispatch);
    svr.Put(any, dispatch);
    svr.Patch(any, dispatch);
    svr.Delete(any, dispatch);
    svr.Options(any, dispatch);
}

} // namespace core
