// http/guards.h: who may call a route: the loopback rule, the write guard, the
// Host check, the browser's word on where a request comes from, and a body the
// request frames twice. Pure apart from reading the request; any thread.
#pragma once
#include <httplib.h>
#include <string_view>

namespace http {

// The TCP peer is a loopback address (127.0.0.0/8 or ::1). Never reads a header.
bool isLoopback(const httplib::Request& req);
bool isLoopbackAddress(std::string_view address);
// Method POST, "X-Strips" exactly "1", Origin absent, empty or "http://" + Host.
bool passesWriteGuard(const httplib::Request& req);
// The same without the method test, for routes that test the method themselves.
bool passesWriteHeaders(const httplib::Request& req);
// Origin absent or empty, or exactly "http://" + Host: the request comes from one
// of our own pages (or from no page at all), never from a foreign one.
bool sameOrigin(const httplib::Request& req);
// Whether a request may reach a route, from its Sec-Fetch-Site, -Mode and -Dest
// ("" when absent). A request comes from a foreign page when its Sec-Fetch-Site
// is neither "same-origin" (one of our pages) nor "none" (typed, a bookmark);
// another port of this host is "same-site" and foreign too, and no such header
// (tools, older engines) is not foreign. One from a foreign page passes only as a top-level navigation to
// one of our pages (page), as a link to the board opens it; never into a frame,
// never anything else (an <img> or a script of that page reaching a lookup or a
// release check). Pure.
bool fetchAllowed(std::string_view site, std::string_view mode, std::string_view dest, bool page);
bool fetchAllowed(const httplib::Request& req, bool page);

// The request names both a Content-Length and a Transfer-Encoding: which bytes
// are its body, and where the next request begins, cannot be told.
bool framedTwice(const httplib::Request& req);

// Host header check against DNS rebinding: the host (without its port) must be an
// IP address literal, "localhost", or this computer's name, with or without
// ".local". Pure; the computer's name is passed in.
bool hostAllowed(std::string_view hostHeader, std::string_view computerName);

} // namespace http
