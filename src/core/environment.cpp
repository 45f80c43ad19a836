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
    if (auto ms = wholeNumber(env(reconnectMsVariable)); ms && *ms >= 1)
        s.reconnectDelayMs = *ms;
    if (auto ms = wholeNumber(env(nearbyCacheMsVariable)); ms && *ms >= 1)
        s.nearbyCacheMs = *ms;
    if (auto ms = wholeNumber(env(requestMillisVariable)); ms && *ms >= 1)
        s.requestMillis = *ms;
    if (auto n = wholeNumber(env(streamsPerPeerVariable)); n && *n >= 1)
        s.streamsPerPeer = *n;
    if (auto n = wholeNumber(env(streamsInAllVariable)); n && *n >= 1)
        s.streamsInAll = *n;
}

} // namespace core
