// base/clock.h: the program's clocks. Wall time for what users and the page see,
// steady time for waits and ages, so a clock change never stalls a wait.
#pragma once
#include <chrono>
#include <cstdint>

namespace base {

using SteadyTime = std::chrono::steady_clock::time_point;

// Milliseconds since 1970-01-01 UTC.
inline std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

inline SteadyTime steadyNow() { return std::chrono::steady_clock::now(); }

} // namespace base
