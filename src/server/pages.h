// server/pages.h: the pages and the small static routes. They read built-in files,
// the configuration folder and the process flags, and keep no state of their own.
#pragma once
#include <httplib.h>
#include <optional>
#include <string>
#include <string_view>

namespace server {

inline constexpr const char* boardPage = "web/index.html";
inline constexpr const char* launcherPage = "web/launcher.html";

void servePage(httplib::Response& res, std::string_view name);

void routeRoot(const httplib::Request& req, httplib::Response& res);        // "/"
void routeBoard(const httplib::Request& req, httplib::Response& res);       // "/board"
void routeProfiles(const httplib::Request& req, httplib::Response& res);    // "/profiles.json"
void routeLogo(const httplib::Request& req, httplib::Response& res);        // "/logo.png"
void routeMaps(const httplib::Request& req, httplib::Response& res);        // "/maps/"
void routePing(const httplib::Request& req, httplib::Response& res);        // "/ping"

// Pure: the built-in file and Content-Type for a "/maps/" path, or nothing.
struct MapFile {
    std::string name; // "web/maps/<element>"
    std::string contentType;
};
std::optional<MapFile> mapFileFor(std::string_view path);

} // namespace server
