// http/reply.h: how every handler answers: the JSON reply and its error shape,
// our HTML pages, the plain 404 and the 403 of the write guard. Stateless; any
// thread.
//
//   void apiThing(const httplib::Request& req, httplib::Response& res) {
//       if (!http::passesWriteGuard(req)) return http::forbidden(res);
//       http::writeJSON(res, 200, {{"ok", true}});
//   }
#pragma once
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace http {

using Json = nlohmann::ordered_json;
using Handler = void (*)(const httplib::Request&, httplib::Response&);

inline constexpr const char* notFoundBody = "404 page not found\n";
inline constexpr const char* plainText = "text/plain; charset=utf-8";
inline constexpr const char* jsonType = "application/json";
inline constexpr const char* htmlType = "text/html; charset=utf-8";
// Our pages frame nothing of their own, so no site may frame them.
inline constexpr const char* framePolicy = "frame-ancestors 'none'";

// Content-Type application/json, the status, the value and one line feed.
void writeJSON(httplib::Response& res, int status, const Json& value);
// The same for a body that is already JSON text (the State, the SID catalogue).
void writeJSONText(httplib::Response& res, int status, std::string text);
// {"error": message} with the status.
void writeError(httplib::Response& res, int status, std::string_view message);
// 200 with one of our HTML pages: never cached, and never drawn inside another
// site's frame, where a page laid nearly transparent over a foreign button would
// take the controller's clicks (Content-Security-Policy, and X-Frame-Options for
// older engines).
void writePage(httplib::Response& res, std::string html);
void notFound(const httplib::Request&, httplib::Response& res);
// 403 {"error": "forbidden"}.
void forbidden(httplib::Response& res);
// 204 with no body.
void noContent(httplib::Response& res);

} // namespace http
