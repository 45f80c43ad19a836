#include "base/settings.h"

#include <mutex>

namespace base {

namespace {
std::mutex settingsLock;
Settings current;
} // namespace

Settings settings()
{
    std::lock_guard lock(settingsLock);
    return current;
}

void updateSettings(const std::function<void(Settings&)>& change)
{
    std::lock_guard lock(settingsLock);
    change(current);
}

} // namespace base
