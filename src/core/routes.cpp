#include "core/routes.h"

#include "platform/system.h"
#include "server/http.h"
#include "server/pages.h"

namespace core {

namespace {

struct Route {
    const char* path;
    server::Handler handle;
};

// In this order; matched exactly except "/maps/" (prefix) and "/" (the rest).
// Routes whose subsystem is not built yet answer the plain 404 reply.
const Route routes[] = {
    {"/events", server::notFound},
    {"/sids.json", server::notFound},
    {"/profiles.json", server::routeProfiles},
    {"/logo.png", server::routeLogo},
    {"/maps/", server::routeMaps},
    {"/api/path", server::notFound},
    {"/api/ac", server::notFound},
    {"/api/nearby", server::notFound},
    {"/api/ctrls", server::notFound},
    {"/api/cmd", server::notFound},
    {"/ping", server::routePing},
    {"/launcher/start", server::notFound},
    {"/api/positions", server::notFound},
    {"/launcher/staff", server::notFound},
    {"/launcher/update", server::notFound},
    {"/launcher/update/check", server::notFound},
    {"/launcher/update/apply", server::notFound},
    {"/launcher/status", server::notFound},
    {"/launcher/firewall", server::notFound},
    {"/launcher/hb", server::notFound},
    {"/launcher/bye", server::notFound},
    {"/launcher/stop", server::notFound},
    {"/board", server::routeBoard},
    {"/", server::routeRoot},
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
    if (!server::hostAllowed(req.get_header_value("Host"), computerName)) {
        res.status = 403;
        res.set_content("invalid host", server::plainText);
        return;
    }
    find(req.path).handle(req, res);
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
