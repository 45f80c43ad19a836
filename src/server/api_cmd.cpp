#include "server/api_cmd.h"

#include <thread>

#include "aurora/link.h"
#include "base/settings.h"
#include "base/text.h"
#include "board/amend.h"
#include "http/guards.h"
#include "server/cmd_request.h"

namespace server {

namespace {

// Commands in a replay would change a session that is over: nothing is sent,
// not even to the recording.
constexpr const char* replayRefusal = "Replay: nothing is sent to Aurora";

void refuse(httplib::Response& res, const char* text) { http::writeJSON(res, 400, http::Json{{"error", text}}); }

void failed(httplib::Response& res, const std::string& text) { http::writeJSON(res, 200, http::Json{{"ok", false}, {"error", text}}); }

} // namespace

http::Json labelState(const aurora::Position& p)
{
    return http::Json{{"sq", p.squawk}, {"assr", p.assr}, {"cfl", p.cfl}, {"asm", p.asm_}, {"nxt", p.nxt}, {"wp", p.wp}};
}

void routeCmd(const httplib::Request& req, httplib::Response& res)
{
    if (req.method != "POST")
        return http::notFound(req, res);
    apiCmd(res, req);
}

void apiCmd(httplib::Response& res, const httplib::Request& req)
{
    if (!http::passesWriteHeaders(req))
        return http::forbidden(res);
    auto r = decodeCmdRequest(req.body);
    if (!r)
        return refuse(res, errBadJson);
    if (!aurora::isCallsign(r->cs))
        return refuse(res, errBadCallsign);
    if (!base::settings().replayFile.empty())
        return failed(res, replayRefusal);
    if (!aurora::isConnected())
        return failed(res, errNotConnected);
    auto command = formCommand(*r);
    if (!command)
        return refuse(res, command.error().c_str());

    auto answer = aurora::ask(*command);
    if (!answer)
        return failed(res, answer.error() == "not connected" ? errNotConnected : errNoReply);
    const std::string& reply = *answer;
    if (!aurora::isSuccess(reply))
        return failed(res, base::cut(reply, maxErrorBytes));

    http::Json now = nullptr;
    if (r->op != "reqssr") {
        if (r->op == "assume")
            std::this_thread::sleep_for(assumeSettle);
        if (auto p = aurora::readPosition(aurora::ask(aurora::cmd::position(r->cs)).valueOr(""))) {
            now = labelState(*p);
            board::amendStrips(r->cs, board::Labels{p->squawk, p->assr, p->cfl, p->asm_, p->nxt, p->wp});
        }
    }
    http::writeJSON(res, 200, http::Json{{"ok", true}, {"value", aurora::replyValue(reply)}, {"now", now}});
}

} // namespace server
