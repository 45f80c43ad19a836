#include "updater/source.h"

#include "platform/system.h"

namespace updater {

std::string testSource() { return platform::env("HYD_UPDATE_API"); }

std::string releaseListAddress()
{
    std::string test = testSource();
    return test.empty() ? releaseListing : test;
}

std::chrono::seconds timeLimit(std::chrono::seconds normal)
{
    if (testSource().empty())
        return normal;
    std::string v = platform::env("HYD_UPDATE_TIMEOUT");
    if (v.empty() || v.size() > 6 || v.find_first_not_of("0123456789") != std::string::npos)
        return normal;
    long secs = std::stol(v);
    return secs > 0 ? std::chrono::seconds(secs) : normal;
}

bool sizeFloorApplies() { return testSource().empty() || platform::env("HYD_UPDATE_FLOOR") == "1"; }

} // namespace updater
