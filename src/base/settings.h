// base/settings.h: the process settings. Written by start-up and by the launcher
// start before the core runs; read from every thread. One lock guards the record;
// readers take a copy, so no reference into it ever escapes the lock.
//
//   if (base::settings().demo) ...
//   base::updateSettings([](base::Settings& s) { s.started = true; });
#pragma once
#include <filesystem>
#include <functional>
#include <string>

namespace base {

inline constexpr const char* versionText = HALYARD_VERSION;

inline constexpr int defaultPagePort = 8787;
inline constexpr int defaultAuroraPort = 1130;
inline constexpr int demoAuroraPort = 11130;
inline constexpr int defaultPollSeconds = 4;
inline constexpr int minPollSeconds = 2;
inline constexpr const char* loopbackHost = "127.0.0.1";
inline constexpr const char* ipv6LoopbackHost = "[::1]"; // in brackets, as an address:port needs it
inline constexpr const char* allInterfacesHost = "0.0.0.0";
inline constexpr const char* defaultAirport = "EGLL";
// SHA-256 of the staff password that unlocks the launcher's demo mode, in
// lower-case hexadecimal. Only the digest is ever held; the password is not.
inline constexpr const char* defaultStaffDigest = "6049375c1a6af3b0072aa9407c038d593c2bbc8c8cf8299cc2b0d11d5d3e3716";

struct Settings {
    int pagePort = defaultPagePort;
    int auroraPort = defaultAuroraPort;
    int demoPort = demoAuroraPort; // where the demo server listens when demo traffic runs
    int pollSeconds = defaultPollSeconds;
    std::string auroraHost = loopbackHost;
    std::string airport = defaultAirport; // 4-letter ICAO, upper case
    bool demo = false;
    // A recorded session to play instead of Aurora (empty: none), at this many
    // times its own pace; its server takes the demo port.
    std::filesystem::path replayFile;
    int replaySpeed = 1;
    bool all = false;
    bool lan = false;
    bool rawLog = true;
    bool noWindow = false;
    bool launcherMode = false;
    bool started = false;
    bool external = false; // the launcher started the board for other devices
    std::filesystem::path configDir;
    std::string staffDigest = defaultStaffDigest; // 64 lower-case hex characters
    // Time constants a test run may shorten (see core/environment.h); the
    // defaults are the real ones.
    int landedKeepSeconds = 1800; // a landed arrival keeps its strip this long
    int timeDivisor = 1;          // divides the waits of the process lifetime rules
    int reconnectDelayMs = 0;     // 0: the link's own pause before connecting again
    int nearbyCacheMs = 0;        // 0: the nearby list's own cache age
    int requestMillis = 10000;    // a request has this long to arrive whole, head and body
    int streamsPerPeer = 8;       // open event streams one address may hold
    int streamsInAll = 256;       // open event streams of every address together
};

Settings settings();
void updateSettings(const std::function<void(Settings&)>& change);

} // namespace base
