#include "server/api_path.h"

#include "aurora/link.h"
#include "aurora/messages.h"
#include "base/text.h"
#include "server/api_cmd.h"
#include "server/cmd_request.h"
#include "http/reply.h"

namespace server {

namespace {

// "^[-\d:.Z]+$": times (1210, 12:30Z), coordinates and placeholders, not fixes.
bool isNotAFix(std::string_view f)
{
    for (char c : f)
        if (!((c >= '0' && c <= '9') || c == '-' || c == ':' || c == '.' || c == 'Z'))
            return false;
    return true;
}

} // namespace

std::vector<std::string> pathFixes(std::string_view reply)
{
    std::vector<std::string> fixes;
    auto fields = aurora::fieldsOf(reply);
    if (!fields)
        return fixes;
    for (const auto& raw : *fields) {
        std::string f = base::trim(raw);
        if (f.empty() || isNotAFix(f))
            continue;
        std::string name = base::trim(std::string_view(f).substr(0, f.find(':')));
        if (name.empty())
            continue;
        bool seen = false;
        for (const auto& have : fixes)
            seen = seen || have == name;
        if (!seen)
            fixes.push_back(std::move(name));
    }
    return fixes;
}

void routePath(const httplib::Request& req, httplib::Response& res) { apiPath(res, req.get_param_value("cs")); }

void apiPath(httplib::Response& res, std::string cs)
{
    cs = base::upper(cs);
    if (!aurora::isCallsign(cs))
        return http::writeJSON(res, 400, http::Json{{"error", errBadCallsign}});
    if (!aurora::isConnected())
        return http::writeJSON(res, 200, http::Json{{"fixes", http::Json::array()}, {"error", errNotConnected}});
    std::string reply = aurora::ask(aurora::cmd::pathA(cs), aurora::heads::pathA).valueOr("");
    if (!aurora::isSuccess(reply))
        reply = aurora::ask(aurora::cmd::pathL(cs)).valueOr("");
    http::writeJSON(res, 200, http::Json{{"fixes", pathFixes(reply)}});
}

} // namespace server
