#include "base/settings.h"

#include <mutex>

namespace base {

namespace {
// Never destroyed: detached threads (the Aurora link, the poll) read the
// settings until the process ends, and a destructor at exit would pull the
// record from under them.
struct SettingsRecord {
    std::mutex lock;
    Settings current;
};
SettingsRecord& rec = *new SettingsRecord;
std::mutex& settingsLock = rec.lock;
Settings& current = rec.current;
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
