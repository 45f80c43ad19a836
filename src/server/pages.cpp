#include "server/pages.h"

#include <fstream>
#include <sstream>

#include "aurora/link.h"
#include "logs/log.h"
#include "base/json.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/web_files.h"
#include "http/guards.h"
#include "http/reply.h"

namespace server {

namespace {

constexpr const char* noStore = "no-store";

bool isMapNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

const char* mapType(const std::string& ext)
{
    if (ext == "png") return "image/png";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "webp") return "image/webp";
    if (ext == "json") return "application/json";
    return nullptr;
}

std::optional<std::string> readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return ss.str();
}

} // namespace

void servePage(httplib::Response& res, std::string_view name)
{
    auto file = base::webFile(name);
    if (!file) {
        res.status = 500;
        res.set_content("missing page", http::plainText);
        return;
    }
    http::writePage(res, base::replaceAll(std::string(*file), "{{VERSION}}", base::versionText));
}

void routeRoot(const httplib::Request& req, httplib::Response& res)
{
    if (req.path != "/")
        return http::notFound(req, res);
    auto s = base::settings();
    if (!s.started)
        return servePage(res, launcherPage);
    if (!s.external)
        return servePage(res, boardPage);
    // The PC that runs the program keeps its launcher, which shows the addresses
    // for other devices; those devices get the board.
    servePage(res, http::isLoopback(req) ? launcherPage : boardPage);
}

void routeBoard(const httplib::Request&, httplib::Response& res) { servePage(res, boardPage); }

void routeProfiles(const httplib::Request&, httplib::Response& res)
{
    res.set_header("Cache-Control", noStore);
    auto user = readFile(base::settings().configDir / "profiles.json");
    if (user && base::parseJSON(*user)) {
        res.set_content(std::move(*user), http::jsonType);
        return;
    }
    auto builtIn = base::webFile("web/profiles.json");
    res.set_content(builtIn ? std::string(*builtIn) : std::string("{}"), http::jsonType);
}

void routeLogo(const httplib::Request& req, httplib::Response& res)
{
    auto logo = base::webFile("web/logo.png");
    if (!logo)
        return http::notFound(req, res);
    res.set_content(std::string(*logo), "image/png");
}

std::optional<MapFile> mapFileFor(std::string_view path)
{
    std::string_view element = path.substr(path.rfind('/') + 1);
    if (element.empty())
        return std::nullopt;
    for (char c : element)
        if (!isMapNameChar(c))
            return std::nullopt;
    auto dot = element.rfind('.');
    std::string ext = dot == std::string_view::npos ? std::string() : base::lower(element.substr(dot + 1));
    const char* type = mapType(ext);
    if (!type)
        return std::nullopt;
    return MapFile{"web/maps/" + std::string(element), type};
}

void routeMaps(const httplib::Request& req, httplib::Response& res)
{
    auto map = mapFileFor(req.path);
    if (!map)
        return http::notFound(req, res);
    // Only names of the built-in table can be served: nothing here touches the disk.
    auto file = base::webFile(map->name);
    if (!file)
        return http::notFound(req, res);
    res.set_content(std::string(*file), map->contentType.c_str());
}

void routePing(const httplib::Request&, httplib::Response& res)
{
    auto s = base::settings();
    std::string body = base::formatMessage("Halyard %s is reachable from this device.\nAirport: %s\nAurora connected: %v\n",
                                           {base::versionText, s.airport, aurora::isConnected() ? "true" : "false"});
    res.set_content(body, http::plainText);
}

} // namespace server
