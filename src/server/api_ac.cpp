#include "server/api_ac.h"

#include "aurora/link.h"
#include "aurora/messages.h"
#include "base/text.h"
#include "server/aircraft_info.h"
#include "server/api_cmd.h"
#include "server/cmd_request.h"
#include "http/reply.h"

namespace server {

inline constexpr const char* errNotFound = "not found";

void routeAc(const httplib::Request& req, httplib::Response& res) { apiAc(res, req.get_param_value("cs")); }

void apiAc(httplib::Response& res, std::string cs)
{
    cs = base::upper(base::trim(cs));
    if (!aurora::isCallsign(cs))
        return http::writeJSON(res, 400, http::Json{{"error", errBadCallsign}});
    if (!aurora::isConnected())
        return http::writeJSON(res, 200, http::Json{{"ok", false}, {"error", errNotConnected}});
    PlanText fp = planText(aurora::ask(aurora::cmd::flightPlan(cs)).valueOr(""));
    auto pos = aurora::readPosition(aurora::ask(aurora::cmd::position(cs)).valueOr(""));
    if (!pos)
        return http::writeJSON(res, 200, http::Json{{"ok", false}, {"error", errNotFound}});
    http::writeJSON(res, 200,
              http::Json{{"ok", true},        {"type", fp.type},     {"wake", fp.wake},   {"fr", fp.fr},
                   {"dep", fp.dep},     {"arr", fp.arr},       {"route", fp.route}, {"fprem", fp.fprem},
                   {"cruise", fp.cruise}, {"sq", pos->squawk}, {"assr", pos->assr}, {"cfl", pos->cfl},
                   {"stand", pos->stand}, {"asm", pos->asm_},  {"nxt", pos->nxt},   {"wp", pos->wp},
                   {"airborne", pos->airborne}});
}

} // namespace server
