#ifndef __linux__
#error "browser_linux.cpp is for Linux only"
#endif
#include "platform/browser.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace platform {

namespace {

std::string readAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> splitNul(const std::string& s)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find('\0', start);
        if (end == std::string::npos)
            end = s.size();
        out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace

std::filesystem::path findBrowser()
{
    for (const char* name : {"chromium", "google-chrome", "microsoft-edge"})
        if (auto p = findOnPath(name); !p.empty())
            return p;
    return {};
}

void openURLFallback(const std::string& address)
{
    auto opener = findOnPath("xdg-open");
    if (opener.empty())
        return;
    (void)launch(opener, {address});
}

void killProfile(const std::filesystem::path& profileFolder)
{
    std::string folder = profileFolder.string();
    pid_t self = ::getpid();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::string pidText = entry.path().filename().string();
        if (pidText.empty() || pidText.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t pid = static_cast<pid_t>(std::stol(pidText));
        if (pid == self)
            continue;
        std::string name = readAll(entry.path() / "comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        auto args = splitNul(readAll(entry.path() / "cmdline"));
        if (isProfileProcess(name, args, folder))
            ::kill(pid, SIGKILL);
    }
}

} // namespace platform
