#include "http/reply.h"

namespace http {

void writeJSON(httplib::Response& res, int status, const Json& value)
{
    writeJSONText(res, status, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void writeJSONText(httplib::Response& res, int status, std::string text)
{
    text += '\n';
    res.status = status;
    res.set_content(std::move(text), jsonType);
}

void writeError(httplib::Response& res, int status, std::string_view message)
{
    writeJSON(res, status, Json{{"error", message}});
}

void writePage(httplib::Response& res, std::string html)
{
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    res.set_header("Content-Security-Policy", framePolicy);
    res.set_header("X-Frame-Options", "DENY");
    res.set_content(std::move(html), htmlType);
}

void notFound(const httplib::Request&, httplib::Response& res)
{
    res.status = 404;
    res.set_content(notFoundBody, plainText);
}

void forbidden(httplib::Response& res) { writeError(res, 403, "forbidden"); }

void noContent(httplib::Response& res)
{
    res.status = 204;
    res.body.clear();
}

} // namespace http
