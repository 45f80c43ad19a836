#include "platform/browser.h"

#include <algorithm>
#include <cctype>

namespace platform {

std::shared_ptr<Process> appWindow(const std::string& address, const std::filesystem::path& profileFolder,
                                   const std::string& size, bool maximised)
{
    auto browser = findBrowser();
    if (browser.empty())
        return nullptr;
    auto p = Process::start(browser, appWindowArgs(address, profileFolder.string(), size, maximised));
    return p ? *p : nullptr;
}

std::vector<std::string> appWindowArgs(const std::string& address, const std::string& profileFolder,
                                       const std::string& size, bool maximised)
{
    std::vector<std::string> args{
        "--app=" + address,
        "--user-data-dir=" + profileFolder,
        "--window-size=" + size,
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-features=Translate,msEdgeSidebarV2",
        "--disable-sync",
        "--hide-crash-restore-bubble",
        "--disable-background-mode",
    };
    if (maximised)
        args.push_back("--start-maximized");
    return args;
}

std::vector<std::string> windowsBrowserCandidates(const std::function<std::string(const char*)>& env)
{
    static const char* const bases[] = {"ProgramFiles(x86)", "ProgramFiles", "LocalAppData"};
    static const char* const below[] = {"Microsoft\\Edge\\Application\\msedge.exe",
                                        "Google\\Chrome\\Application\\chrome.exe"};
    std::vector<std::string> out;
    for (const char* var : bases) {
        std::string base = env(var);
        if (base.empty())
            continue;
        for (const char* rel : below)
            out.push_back(base + "\\" + rel);
    }
    return out;
}

std::string killProfileCommand(std::string_view profileName)
{
    return "Get-CimInstance Win32_Process | Where-Object { $_.CommandLine -like '*" + std::string(profileName) +
           "*' -and $_.Name -match 'msedge|chrome' } | ForEach-Object { Stop-Process -Id $_.ProcessId -Force "
           "-ErrorAction SilentlyContinue }";
}

namespace {

bool isBrowserName(std::string_view name)
{
    std::string n(name);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    auto slash = n.rfind('/');
    if (slash != std::string::npos)
        n = n.substr(slash + 1);
    for (const char* family : {"chrome", "chromium", "msedge", "microsoft-edge"})
        if (n.find(family) != std::string::npos)
            return true;
    return false;
}

// The folder itself or something inside it; "profile-start2" is another folder.
bool namesFolder(std::string_view arg, std::string_view folder)
{
    for (size_t at = arg.find(folder); at != std::string_view::npos; at = arg.find(folder, at + 1)) {
        size_t end = at + folder.size();
        if (end == arg.size() || arg[end] == '/')
            return true;
    }
    return false;
}

} // namespace

bool isProfileProcess(std::string_view name, const std::vector<std::string>& args, std::string_view profileFolder)
{
    if (profileFolder.empty())
        return false;
    // The short name is cut to 15 characters by the kernel; the program path in the
    // first argument tells the rest.
    bool browser = isBrowserName(name) || (!args.empty() && isBrowserName(args.front()));
    if (!browser)
        return false;
    return std::any_of(args.begin(), args.end(), [&](const std::string& a) { return namesFolder(a, profileFolder); });
}

} // namespace platform
