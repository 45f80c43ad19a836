// core/main.cpp: the process entry. Parses the command line, prepares the
// configuration folder and logs, binds the page port, then takes the direct road
// (core at once, board window) or the launcher road (launcher window), and waits.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "logs/log.h"
#include "base/settings.h"
#include "base/text.h"
#include "core/flags.h"
#include "core/routes.h"
#include "http/listener.h"
#include "core/config_folder.h"
#include "core/environment.h"
#include "engine/start.h"
#include "launcher/lan.h"
#include "launcher/windows.h"
#include "platform/system.h"
#include "replay/player.h"
#include "replay/survey.h"
#include "updater/cleanup.h"

namespace {

// HYD_RESTART: the process that replaces us may start before we let the port go.
constexpr std::chrono::milliseconds busyPortRetryPause{250};
constexpr int busyPortRetries = 40;

core::CommandLine readCommandLine(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = core::parseFlags(args);
    std::string program = argc > 0 ? argv[0] : "halyard";
    if (parsed.outcome == core::FlagOutcome::Help) {
        std::fputs(core::usageText(program).c_str(), stderr);
        std::exit(0);
    }
    if (parsed.outcome == core::FlagOutcome::Bad) {
        std::fprintf(stderr, "%s\n%s", parsed.error.c_str(), core::usageText(program).c_str());
        std::exit(2);
    }
    return parsed.line;
}

bool isDirectRoad(const core::CommandLine& cl)
{
    return cl.wrote("airport") || cl.wrote("mock") || cl.wrote("all") || cl.wrote("lan") || cl.wrote("replay");
}

// A recording named on the command line is checked before anything starts: one
// that cannot be read, or holds nothing to play, ends the program with code 2.
// Returns the recording's airport ("" when it names none).
std::string checkRecording(const std::string& file, int speed)
{
    std::error_code ec;
    std::filesystem::path path(file);
    auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "Cannot replay \"%s\": %s\n", file.c_str(), why.c_str());
        std::exit(2);
    };
    if (file.empty() || !std::filesystem::exists(path, ec))
        fail("no such file");
    if (!std::filesystem::is_regular_file(path, ec))
        fail("not a file");
    auto player = replay::Player::open(path, speed);
    if (!player)
        fail(player.error());
    return replay::recordedAirport(path);
}

} // namespace

int main(int argc, char** argv)
{
    core::CommandLine cl = readCommandLine(argc, argv);
    bool direct = isDirectRoad(cl);
    bool replaying = cl.wrote("replay");
    std::string recordedAirport = replaying ? checkRecording(cl.replay, cl.speed) : "";

    auto folder = core::prepareConfigFolder();
    logs::openLogs(folder, !cl.noraw && !replaying);

    base::updateSettings([&](base::Settings& s) {
        s.pagePort = cl.http;
        s.auroraPort = cl.auroraPort;
        s.pollSeconds = cl.poll < base::minPollSeconds ? base::minPollSeconds : cl.poll;
        s.auroraHost = cl.host;
        s.rawLog = !cl.noraw && !replaying;
        s.noWindow = cl.nobrowser;
        s.configDir = folder;
        core::applyTestEnvironment(s, platform::env);
        if (direct) {
            if (!cl.airport.empty())
                s.airport = base::upper(cl.airport);
            else if (!recordedAirport.empty())
                s.airport = recordedAirport;
            s.demo = cl.mock && !replaying;
            if (replaying) {
                s.replayFile = std::filesystem::absolute(cl.replay);
                s.replaySpeed = cl.speed;
            }
            s.all = cl.all;
            s.lan = cl.lan;
        }
    });
    auto s = base::settings();

    std::string bindHost = direct && s.lan ? base::allInterfacesHost : base::loopbackHost;
    std::string address = bindHost + ":" + std::to_string(s.pagePort);
    http::useRoutes(core::installRoutes);
    base::Status bound = http::serveOn(address);
    for (int i = 0; !bound && i < busyPortRetries && !platform::env("HYD_RESTART").empty(); ++i) {
        std::this_thread::sleep_for(busyPortRetryPause);
        bound = http::serveOn(address);
    }

    updater::cleanupUpdate();

    if (!bound) {
        logs::logf("Port %d is already in use: %v", s.pagePort, bound.error());
        // A second start shows the board of the instance that already holds the port.
        if (!direct)
            launcher::openURLFallbackOrApp(launcher::pageAddress());
        // Background tasks (the update clean-up) are running: end without running
        // global destructors under them.
        std::fflush(stdout);
        std::_Exit(1);
    }

    logs::logf("Halyard %s - page at http://127.0.0.1:%d", base::versionText, s.pagePort);

    if (direct) {
        engine::startCore();
        if (s.lan)
            for (const auto& addr : launcher::lanAddrs())
                logs::logf("On your tablet: %s", addr);
        if (!s.noWindow)
            launcher::openBoard();
    } else {
        base::updateSettings([](base::Settings& st) { st.launcherMode = true; });
        if (!s.noWindow)
            launcher::openLauncher();
    }

    // The process ends only by an explicit exit elsewhere (windows closed, idle,
    // stop, restart after an update) or by the operating system.
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(24));
}
