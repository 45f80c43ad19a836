#include "logs/kept_logs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <utility>
#include <system_error>

#include "logs/log.h"
#include "logs/raw_line.h"
#include "platform/system.h"

namespace logs {

namespace {

constexpr std::string_view keptPrefix = "aurora-raw-";
constexpr std::string_view keptSuffix = ".log";

bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::optional<std::tm> rawLogStart(const std::filesystem::path& file)
{
    std::error_code ec;
    auto written = std::filesystem::last_write_time(file, ec);
    if (ec)
        return std::nullopt;
    auto sys = std::chrono::file_clock::to_sys(written);
    std::time_t end = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
    std::tm endTm = platform::localTime(end);

    // A stamp and a little text are enough; the first line may be long.
    std::ifstream in(file, std::ios::binary);
    char head[64];
    in.read(head, sizeof head);
    std::string_view first(head, static_cast<std::size_t>(in.gcount()));
    first = first.substr(0, first.find('\n'));
    auto line = parseRawLine(first);
    if (!line)
        return endTm;
    std::int64_t endMs = ((endTm.tm_hour * 60LL + endTm.tm_min) * 60 + endTm.tm_sec) * 1000 + 999;
    std::time_t start = end - (endMs - line->ms) / 1000;
    if (line->ms > endMs)
        start = end - (endMs + msPerDay - line->ms) / 1000;
    return platform::localTime(start);
}

namespace {

// Newest first: by the start stamp, then by the "-N" of a second run in the same
// second (none counts as 1). Names that are not kept logs' sort last.
std::pair<std::string, long> orderKey(const std::string& name)
{
    if (!isKeptLogName(name))
        return {"", 0};
    std::string stamp = name.substr(keptPrefix.size(), 15);
    std::string extra = name.substr(keptPrefix.size() + 15, name.size() - keptPrefix.size() - 15 - keptSuffix.size());
    long n = extra.size() > 1 && extra.size() < 10 ? std::stol(extra.substr(1)) : 1;
    return {stamp, n};
}

bool newerFirst(const KeptLog& a, const KeptLog& b) { return orderKey(a.name) > orderKey(b.name); }

} // namespace

std::string keptLogName(const std::tm& t)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "aurora-raw-%04d%02d%02d-%02d%02d%02d.log", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

bool isKeptLogName(std::string_view name)
{
    if (name.size() < keptPrefix.size() + 15 + keptSuffix.size() || name.substr(0, keptPrefix.size()) != keptPrefix ||
        name.substr(name.size() - keptSuffix.size()) != keptSuffix)
        return false;
    std::string_view stamp = name.substr(keptPrefix.size(), name.size() - keptPrefix.size() - keptSuffix.size());
    if (!allDigits(stamp.substr(0, 8)) || stamp[8] != '-' || !allDigits(stamp.substr(9, 6)))
        return false;
    std::string_view extra = stamp.substr(15);
    return extra.empty() || (extra[0] == '-' && allDigits(extra.substr(1)));
}

std::vector<std::string> keptLogsToDelete(std::vector<KeptLog> logs, std::size_t count, std::uint64_t bytes)
{
    std::sort(logs.begin(), logs.end(), newerFirst);
    std::vector<std::string> out;
    std::uint64_t total = 0;
    std::size_t kept = 0;
    bool full = false;
    for (const auto& l : logs) {
        if (!full && kept < count && l.bytes <= bytes - total) {
            ++kept;
            total += l.bytes;
        } else {
            full = true; // nothing older stays once a newer one did not fit
            out.push_back(l.name);
        }
    }
    std::reverse(out.begin(), out.end()); // oldest first
    return out;
}

std::vector<KeptLog> listKeptLogs(const std::filesystem::path& folder)
{
    std::vector<KeptLog> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code sizeErr;
        if (!isKeptLogName(name) || !it->is_regular_file(sizeErr))
            continue;
        auto size = it->file_size(sizeErr);
        out.push_back({name, sizeErr ? 0 : size});
    }
    std::sort(out.begin(), out.end(), newerFirst);
    return out;
}

void keepPreviousRawLog(const std::filesystem::path& folder)
{
    std::filesystem::path current = folder / rawLogName;
    std::error_code ec;
    if (std::filesystem::is_regular_file(current, ec)) {
        if (auto start = rawLogStart(current)) {
            std::string name = keptLogName(*start);
            std::string stem = name.substr(0, name.size() - keptSuffix.size());
            for (int n = 2; std::filesystem::exists(folder / name, ec) && n < 100; ++n)
                name = stem + "-" + std::to_string(n) + std::string(keptSuffix);
            std::filesystem::rename(current, folder / name, ec);
        }
    }
    for (const auto& name : keptLogsToDelete(listKeptLogs(folder)))
        std::filesystem::remove(folder / name, ec);
}

} // namespace logs
