#include "launcher/routes.h"

#include <thread>

#include "aurora/link.h"
#include "base/settings.h"
#include "board/events.h"
#include "board/positions.h"
#include "board/state.h"
#include "http/listener.h"
#include "launcher/lan.h"
#include "launcher/lifetime.h"
#include "launcher/staff.h"
#include "platform/firewall.h"
#include "platform/system.h"
#include "http/guards.h"
#include "http/reply.h"

namespace launcher {

namespace {

// The stop's reply reaches the page before the process ends.
constexpr std::chrono::milliseconds stopDelay{200};

} // namespace

void launcherStaff(const httplib::Request& req, httplib::Response& res)
{
    if (!http::isLoopback(req))
        return http::notFound(req, res);
    if (req.method == "POST") {
        if (!http::passesWriteGuard(req))
            return http::forbidden(res);
        forgetStaff();
    }
    http::writeJSON(res, 200, http::Json{{"saved", staffSaved()}});
}

void launcherStatus(const httplib::Request& req, httplib::Response& res)
{
    if (!http::isLoopback(req))
        return http::notFound(req, res);
    bool connected = false;
    std::size_t strips = 0;
    {
        auto state = board::readState();
        connected = state.connected;
        strips = state.strips ? state.strips->size() : 0;
    }
    auto lan = lanAddrs();
    http::Json ifaces = nullptr;
    for (const auto& a : ifaceAddrs())
        ifaces.push_back(http::Json{{"name", a.name}, {"url", a.url}, {"main", a.main}});
    auto s = base::settings();
    http::writeJSON(res, 200,
                      http::Json{
                          {"started", s.started},
                          {"external", s.external},
                          {"airport", s.airport},
                          {"connected", connected},
                          {"strips", strips},
                          {"lan", lan.empty() ? http::Json(nullptr) : http::Json(lan)},
                          {"ifaces", ifaces},
                          {"listen", http::listenAddress()},
                          {"host", platform::hostName()},
                          {"port", s.pagePort},
                          {"demo", s.demo},
                          {"positions", board::getPositions()},
                          {"auroraErr", aurora::auroraErr()},
                          {"auroraPort", s.auroraPort},
                      });
}

void launcherFirewall(const httplib::Request& req, httplib::Response& res)
{
    if (req.method != "POST" || !http::isLoopback(req))
        return http::notFound(req, res);
    if (!http::passesWriteHeaders(req))
        return http::forbidden(res);
    base::Status asked = platform::requestFirewallRule(base::settings().pagePort);
    if (!asked)
        return http::writeJSON(res, 200, http::Json{{"ok", false}, {"error", asked.error()}});
    http::writeJSON(res, 200, http::Json{{"ok", true}});
}

void launcherHb(const httplib::Request& req, httplib::Response& res)
{
    // A foreign page's <img> pointing here never gets this far: the route table
    // refuses requests from other sites (core/routes.cpp).
    if (http::isLoopback(req))
        beat();
    http::noContent(res);
}

void launcherBye(const httplib::Request& req, httplib::Response& res)
{
    // Any page in the controller's browser is a loopback peer: only our own pages
    // (or no page at all) may say goodbye, or a foreign one could end the program.
    if (req.method == "POST" && http::isLoopback(req) && http::sameOrigin(req))
        bye();
    http::noContent(res);
}

void launcherStop(const httplib::Request& req, httplib::Response& res)
{
    if (req.method != "POST" || !http::isLoopback(req))
        return http::notFound(req, res);
    if (!http::passesWriteHeaders(req))
        return http::forbidden(res);
    http::writeJSON(res, 200, http::Json{{"ok", true}});
    std::thread([] {
        std::this_thread::sleep_for(stopDelay);
        endProcess(0);
    }).detach();
}

} // namespace launcher
