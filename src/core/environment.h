// core/environment.h: the environment settings a test run may use, named in this
// one place and read once at start-up into the process settings, from where the
// parts that use them take them. Nothing else in the program reads them.
//
//   HYD_DEMO_PORT            the demo server's port instead of 11130, so a test's
//                            demo traffic never meets another copy's
//   HYD_TEST_LANDED_SECONDS  replaces the 1800 s a landed arrival keeps its strip
//   HYD_TEST_TIME_DIVISOR    a whole number above 1 that divides every wait of the
//                            process lifetime rules (heartbeats, idle exit)
//   HYD_TEST_RECONNECT_MS    replaces the 3 s the link waits before connecting to
//                            Aurora again
//   HYD_TEST_NEARBY_CACHE_MS replaces the 4 s the nearby list is answered from its
//                            cache
//   HYD_TEST_REQUEST_MS      replaces the 10 s a request has to arrive whole
//   HYD_TEST_STREAMS_PER_PEER, HYD_TEST_STREAMS_IN_ALL
//                            replace the caps on open event streams (8 from one
//                            address, 256 in all), at least 1
//
// The updater's release source settings (HYD_UPDATE_*) and HYD_RESTART belong to
// the features that read them and are documented there.
#pragma once
#include <functional>
#include <string>

#include "base/settings.h"

namespace core {

inline constexpr const char* demoPortVariable = "HYD_DEMO_PORT";
inline constexpr const char* landedSecondsVariable = "HYD_TEST_LANDED_SECONDS";
inline constexpr const char* timeDivisorVariable = "HYD_TEST_TIME_DIVISOR";
inline constexpr const char* reconnectMsVariable = "HYD_TEST_RECONNECT_MS";
inline constexpr const char* nearbyCacheMsVariable = "HYD_TEST_NEARBY_CACHE_MS";
inline constexpr const char* requestMillisVariable = "HYD_TEST_REQUEST_MS";
inline constexpr const char* streamsPerPeerVariable = "HYD_TEST_STREAMS_PER_PEER";
inline constexpr const char* streamsInAllVariable = "HYD_TEST_STREAMS_IN_ALL";

// Applies the settings above that are set to a valid value; others are ignored.
// Pure apart from the lookup it is given.
void applyTestEnvironment(base::Settings& s, const std::function<std::string(const char*)>& env);

} // namespace core
