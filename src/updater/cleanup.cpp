#include "updater/cleanup.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "updater/program.h"

namespace updater {

namespace {

// Long enough for the process that started this one to have ended and let go of
// its program file, which Windows would not let us delete before.
constexpr std::chrono::seconds cleanupDelay{5};

} // namespace

void cleanupUpdate()
{
    auto exe = runningProgram();
    if (!exe)
        return;
    std::thread([exe = *exe] {
        std::this_thread::sleep_for(cleanupDelay);
        std::error_code ignored;
        std::filesystem::remove(besideProgram(exe, ".old"), ignored);
        std::filesystem::remove(besideProgram(exe, ".new"), ignored);
    }).detach();
}

} // namespace updater
