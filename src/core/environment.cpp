#include "core/environment.h"

#include "base/text.h"

namespace core {

namespace {

// Decimal digits only, at most six of them; nothing otherwise.
std::optional<int> wholeNumber(const std::string& text)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(text);
}

} // namespace

void applyTestEnvironment(base::Settings& s, const std::function<std::string(const char*)>& env)
{
    if (auto port = base::parsePort(env(demoPortVariable)))
        s.demoPort = *port;
    if (auto secs = wholeNumber(env(landedSecondsVariable)))
        s.landedKeepSeconds = *secs;
    if (auto d = wholeNumber(env(timeDivisorVariable)); d && *d >= 2)
        s.timeDivisor = *d;
    // Time constants and caps: 0 would mean no pause, no cache or no stream at all.
    auto positive = [&](const char* name, int& setting) {
        if (auto n = wholeNumber(env(name)); n && *n >= 1)
            setting = *n;
    };
    positive(reconnectMsVariable, s.reconnectDelayMs);
    positive(nearbyCacheMsVariable, s.nearbyCacheMs);
    positive(requestMillisVariable, s.requestMillis);
    positive(streamsPerPeerVariable, s.streamsPerPeer);
    positive(streamsInAllVariable, s.streamsInAll);
}

} // namespace core
