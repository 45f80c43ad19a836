#include "integration/launcher_support.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

void writeScript(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms(0755), std::filesystem::perm_options::replace);
}

std::string recorder(const std::string& name, const std::string& dir)
{
    // Written under a dot name and renamed, so a reader never sees half a record.
    return "d='" + dir + "'\n"
           "{ printf '%s\\n' \"$$\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$d/calls/." + name + "-$$\"\n"
           "/bin/mv \"$d/calls/." + name + "-$$\" \"$d/calls/" + name + "-$$\"\n";
}

} // namespace

StandInBrowser::StandInBrowser(bool withBrowser)
{
    std::filesystem::create_directories(dir_.path / "bin");
    std::filesystem::create_directories(dir_.path / "calls");
    std::string dir = dir_.path.string();
    if (withBrowser)
        writeScript(dir_.path / "bin" / "chromium",
                    "#!/bin/sh\n" + recorder("chromium", dir) +
                        "profile=none\n"
                        "for a in \"$@\"; do case \"$a\" in --user-data-dir=*) profile=\"${a##*/}\";; esac; done\n"
                        "while [ ! -e \"$d/close-$profile\" ] && kill -0 \"$PPID\" 2>/dev/null; do /bin/sleep 0.05; done\n"
                        "exit 0\n");
    writeScript(dir_.path / "bin" / "xdg-open", "#!/bin/sh\n" + recorder("xdg-open", dir) + "exit 0\n");
}

std::string StandInBrowser::Call::profile() const
{
    for (const auto& a : args)
        if (a.rfind("--user-data-dir=", 0) == 0)
            return std::filesystem::path(a.substr(16)).filename().string();
    return "";
}

std::vector<StandInBrowser::Call> StandInBrowser::calls() const
{
    std::vector<Call> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path / "calls", ec)) {
        std::string name = e.path().filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        Call c;
        c.program = name.substr(0, name.rfind('-'));
        std::ifstream in(e.path());
        std::string line;
        if (std::getline(in, line))
            c.pid = std::stoi(line);
        while (std::getline(in, line))
            c.args.push_back(line);
        out.push_back(std::move(c));
    }
    return out;
}

void StandInBrowser::closeWindow(const std::string& profile) const { std::ofstream(dir_.path / ("close-" + profile)); }

std::map<std::string, std::string> standInEnv(const StandInBrowser& b, int timeDivisor)
{
    return {{"PATH", b.pathValue()}, {"HYD_TEST_TIME_DIVISOR", std::to_string(timeDivisor)}};
}

bool pidAlive(int pid)
{
    if (::kill(pid, 0) != 0)
        return false;
    // A zombie still answers kill; it has ended all the same.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'Z';
}

bool pidGone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

httplib::Headers guardHeaders() { return {{"X-Strips", "1"}}; }

httplib::Result postJSON(httplib::Client& c, const std::string& path, const std::string& body,
                         const httplib::Headers& headers)
{
    return c.Post(path.c_str(), headers, body, "application/json");
}

nlohmann::ordered_json bodyJSON(const httplib::Result& r)
{
    if (!r)
        return nullptr;
    return nlohmann::ordered_json::parse(r->body, nullptr, false);
}
