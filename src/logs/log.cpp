#include "logs/log.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "logs/kept_logs.h"
#include "platform/system.h"

namespace logs {

namespace {

std::mutex logLock;
std::FILE* programLog = nullptr;
std::FILE* rawLog = nullptr;
std::filesystem::path rawLogPath;
bool rawEnabled = true;
std::uint64_t rawBytes = 0;
bool previousKept = false;

} // namespace

std::string clockStamp(int hour, int minute, int second)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

std::string clockStampMs(int hour, int minute, int second, int millis)
{
    char buf[20];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", hour, minute, second, millis);
    return buf;
}

void openLogs(const std::filesystem::path& folder, bool raw)
{
    std::lock_guard lock(logLock);
    if (programLog)
        std::fclose(programLog);
    programLog = platform::createTruncated(folder / programLogName, 0666);
    rawLogPath = folder / rawLogName;
    rawEnabled = raw;
}

void stopRawLog()
{
    std::lock_guard lock(logLock);
    rawEnabled = false;
}

void logLine(std::string_view message)
{
    auto now = std::chrono::system_clock::now();
    std::tm t = platform::localTime(std::chrono::system_clock::to_time_t(now));
    std::string line = clockStamp(t.tm_hour, t.tm_min, t.tm_sec) + " ";
    line += message;
    line += '\n';

    std::lock_guard lock(logLock);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    if (programLog) {
        std::fwrite(line.data(), 1, line.size(), programLog);
        std::fflush(programLog);
    }
}

void raw(std::string_view direction, std::string_view text)
{
    auto now = std::chrono::system_clock::now();
    std::lock_guard lock(logLock);
    if (!rawEnabled || rawBytes > rawLogCapBytes)
        return;
    // Opened on the first exchange, not at start-up, so a run that never talks to
    // Aurora leaves the previous run's raw log where it is; the first exchange
    // keeps it under the time it began.
    if (!rawLog) {
        if (rawLogPath.empty())
            return;
        if (!previousKept) {
            keepPreviousRawLog(rawLogPath.parent_path());
            previousKept = true;
        }
        rawLog = platform::createTruncated(rawLogPath, 0644);
        if (!rawLog)
            return;
    }
    std::tm t = platform::localTime(std::chrono::system_clock::to_time_t(now));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::string line = clockStampMs(t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ms));
    line += ' ';
    line += direction;
    line += ' ';
    line += text;
    line += '\n';
    rawBytes += line.size();
    std::fwrite(line.data(), 1, line.size(), rawLog);
    std::fflush(rawLog);
}

} // namespace logs
