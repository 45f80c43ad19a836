#include "launcher/replays.h"

#include <cstdio>

#include "base/settings.h"
#include "http/guards.h"
#include "http/reply.h"
#include "logs/kept_logs.h"
#include "logs/log.h"
#include "replay/survey.h"

namespace launcher {

namespace {

std::string dateText(const std::tm& t)
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::vector<std::string> candidateNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    if (std::filesystem::is_regular_file(folder / logs::rawLogName, ec))
        names.emplace_back(logs::rawLogName);
    for (const auto& k : logs::listKeptLogs(folder))
        names.push_back(k.name);
    return names;
}

} // namespace

std::vector<ReplayChoice> replayChoices(const std::filesystem::path& folder)
{
    std::vector<ReplayChoice> out;
    for (const auto& name : candidateNames(folder)) {
        auto path = folder / name;
        auto s = replay::survey(path);
        if (!s)
            continue;
        ReplayChoice c;
        c.name = name;
        if (auto t = logs::rawLogStart(path))
            c.start = dateText(*t);
        c.airport = s->airport;
        std::error_code ec;
        c.bytes = std::filesystem::file_size(path, ec);
        c.seconds = (s->lastMs - s->firstMs) / 1000;
        c.exchanges = s->exchanges;
        c.skipped = s->skipped;
        out.push_back(std::move(c));
    }
    return out;
}

std::optional<std::filesystem::path> replayFileFor(const std::filesystem::path& folder, const std::string& name)
{
    for (const auto& n : candidateNames(folder))
        if (n == name)
            return folder / n;
    return std::nullopt;
}

void launcherReplays(const httplib::Request& req, httplib::Response& res)
{
    if (!http::isLoopback(req))
        return http::notFound(req, res);
    http::Json list = http::Json::array();
    for (const auto& c : replayChoices(base::settings().configDir))
        list.push_back(http::Json{{"name", c.name},
                                  {"start", c.start},
                                  {"airport", c.airport},
                                  {"bytes", c.bytes},
                                  {"seconds", c.seconds},
                                  {"exchanges", c.exchanges},
                                  {"skipped", c.skipped}});
    http::writeJSON(res, 200, http::Json{{"replays", list}});
}

} // namespace launcher
