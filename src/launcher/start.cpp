#include "launcher/start.h"

#include <algorithm>
#include <mutex>
#include <regex>
#include <thread>

#include "logs/log.h"
#include "base/json.h"
#include "base/settings.h"
#include "base/text.h"
#include "board/positions.h"
#include "http/listener.h"
#include "engine/start.h"
#include "launcher/lan.h"
#include "launcher/replays.h"
#include "replay/player.h"
#include "replay/survey.h"
#include "launcher/routes.h"
#include "launcher/staff.h"
#include "launcher/windows.h"
#include "http/guards.h"
#include "http/reply.h"

namespace launcher {

namespace {

constexpr const char* badRequest = "bad request";
constexpr const char* airportMessage = "Enter a 4-letter airport ICAO code, e.g. EGLL.";
constexpr const char* staffMessage = "Incorrect staff password.";
constexpr const char* unknownReplayMessage = "Choose a recorded session from the list.";
constexpr const char* unusableReplayMessage = "This recording has nothing that can be replayed.";
constexpr const char* portRangeMessage = "Port must be a number between 1024 and 65535, e.g. 8080.";
constexpr const char* portBindMessage = "Could not use port %d (%v). Try another number.";
constexpr int minPagePort = 1024;
constexpr int maxPort = 65535;
// The start's reply reaches the launcher page before its window is retired.
constexpr std::chrono::milliseconds boardOpenerDelay{150};

std::mutex startLock;

void refuse(httplib::Response& res, int status, const std::string& error)
{
    http::writeJSON(res, status, http::Json{{"ok", false}, {"error", error}});
}

http::Json linksOrNull(const std::vector<std::string>& links)
{
    return links.empty() ? http::Json(nullptr) : http::Json(links);
}

} // namespace

std::optional<StartRequest> parseStartRequest(std::string_view body)
{
    // The object must end within the limit; what follows it is not read.
    auto doc = base::parseLeadingJSON(body.substr(0, startBodyLimit));
    if (!doc || !doc->is_object())
        return std::nullopt;
    const auto& j = *doc;
    StartRequest r;
    bool ok = base::readText(j, "mode", r.mode) && base::readText(j, "airport", r.airport) &&
              base::readText(j, "password", r.password) && base::readBool(j, "remember", r.remember) &&
              base::readText(j, "target", r.target) && base::readInteger(j, "port", r.port) &&
              base::readTextList(j, "positions", r.positions) && base::readInteger(j, "auroraPort", r.auroraPort) &&
              base::readText(j, "replay", r.replay);
    if (!ok)
        return std::nullopt;
    return r;
}

void launcherStart(const httplib::Request& req, httplib::Response& res)
{
    if (req.method != "POST" || !http::isLoopback(req))
        return http::notFound(req, res);
    if (!http::passesWriteHeaders(req))
        return http::forbidden(res);
    auto r = parseStartRequest(req.body);
    if (!r)
        return refuse(res, 400, badRequest);

    std::string airport = base::upper(base::trim(r->airport));
    static const std::regex icao("^[A-Z]{4}$");
    if (!std::regex_match(airport, icao))
        return refuse(res, 200, airportMessage);
    bool demo = r->mode == "demo";
    // Before the start lock and before the started test: a wrong password never
    // learns whether the core runs.
    if (demo && !staffCheck(r->password, r->remember))
        return refuse(res, 200, staffMessage);
    // A replay of this PC's own sessions needs no staff password: it shows
    // nothing the controller has not already seen.
    std::filesystem::path recording;
    if (r->mode == "replay") {
        auto file = replayFileFor(base::settings().configDir, r->replay);
        if (!file)
            return refuse(res, 200, unknownReplayMessage);
        if (!replay::Player::open(*file, replay::minSpeed))
            return refuse(res, 200, unusableReplayMessage);
        recording = *file;
        if (auto recorded = replay::recordedAirport(recording); !recorded.empty())
            airport = recorded;
    }

    std::lock_guard lock(startLock);
    if (base::settings().started)
        return http::writeJSON(res, 200, http::Json{{"ok", true}});

    base::updateSettings([&](base::Settings& s) {
        s.airport = airport;
        s.demo = demo;
        s.replayFile = recording;
        s.replaySpeed = replay::minSpeed;
        s.all = false;
        if (!demo && recording.empty() && r->auroraPort >= 1 && r->auroraPort <= maxPort)
            s.auroraPort = static_cast<int>(r->auroraPort);
    });
    if (auto positions = board::canonicalPositions(r->positions); !positions.empty())
        board::setPositions(positions);
    bool external = r->target == "external";
    base::updateSettings([&](base::Settings& s) {
        s.external = external;
        s.lan = external;
    });

    int oldPort = base::settings().pagePort;
    std::int64_t asked = r->port == 0 ? oldPort : r->port;
    if (asked < minPagePort || asked > maxPort)
        return refuse(res, 200, portRangeMessage);
    int port = static_cast<int>(asked);

    if (external || port != oldPort) {
        base::updateSettings([&](base::Settings& s) { s.pagePort = port; });
        std::string host = external ? base::allInterfacesHost : base::loopbackHost;
        base::Status moved = http::moveServing(host + ":" + std::to_string(port));
        if (!moved) {
            base::updateSettings([&](base::Settings& s) {
                s.pagePort = oldPort;
                s.lan = false;
                s.external = false;
            });
            return refuse(res, 200, base::formatMessage(portBindMessage, {std::to_string(port), moved.error()}));
        }
    }

    engine::startCore();

    auto s = base::settings();
    http::Json reply{{"ok", true}, {"port", s.pagePort}};
    if (s.lan)
        reply["lan"] = linksOrNull(lanAddrs());
    http::writeJSON(res, 200, reply);

    if (!s.external) {
        std::thread([] {
            std::this_thread::sleep_for(boardOpenerDelay);
            openBoard();
        }).detach();
    }
}

} // namespace launcher
