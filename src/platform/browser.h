// platform/browser.h: the pages' app windows in Microsoft Edge or Google Chrome
// (on Linux Chromium, Google Chrome or Microsoft Edge), the default browser as a
// fall-back, and stopping every browser process of one profile folder. Any thread.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace platform {

// Path of the browser to use for app windows; empty when none is installed.
std::filesystem::path findBrowser();

// Starts the browser with an app window on address, using profileFolder as its
// profile; size is "width,height". Nothing when there is no browser or it failed
// to start. Not waited for.
std::shared_ptr<Process> appWindow(const std::string& address, const std::filesystem::path& profileFolder,
                                   const std::string& size, bool maximised);

// Opens address in the default browser; not waited for, failures ignored.
void openURLFallback(const std::string& address);

// Forcibly ends every Chromium-family browser process whose command line names the
// profile folder, and waits until that has been done. Outcome not reported.
void killProfile(const std::filesystem::path& profileFolder);

// --- pure parts, the same on every system ---

// The arguments of an app window, in this order.
std::vector<std::string> appWindowArgs(const std::string& address, const std::string& profileFolder,
                                       const std::string& size, bool maximised);

// Windows: the browser candidates in the order they are tried, from the three
// base folders read through env (ProgramFiles(x86), ProgramFiles, LocalAppData).
// A base folder that is empty contributes none.
std::vector<std::string> windowsBrowserCandidates(const std::function<std::string(const char*)>& env);

// Windows: the PowerShell command text that stops a profile's browser processes.
std::string killProfileCommand(std::string_view profileName);

// Linux: whether a process with this name (its short name) and these command-line
// arguments is a Chromium-family browser working on profileFolder.
bool isProfileProcess(std::string_view name, const std::vector<std::string>& args, std::string_view profileFolder);

} // namespace platform
