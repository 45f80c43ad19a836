// Shared pieces of the launcher's integration tests: a stand-in browser placed
// alone on PATH that records how it was started, and small HTTP helpers.
#pragma once
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/halyard_process.h"

// A folder that stands in for PATH. With a browser it holds "chromium", a script
// that records its arguments and stays open until the test closes its profile's
// window (or the program that started it is gone); it always holds "xdg-open",
// which records its arguments and ends.
class StandInBrowser {
public:
    explicit StandInBrowser(bool withBrowser = true);

    struct Call {
        std::string program; // "chromium" or "xdg-open"
        int pid = 0;
        std::vector<std::string> args;
        std::string profile() const; // last element of --user-data-dir, "" without one
    };

    std::string pathValue() const { return (dir_.path / "bin").string(); }
    std::vector<Call> calls() const;
    // The first call for which pred holds, waiting up to timeout.
    template<typename Pred>
    std::optional<Call> waitForCall(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Ends the window of a profile ("profile-start", "profile-board"), and every
    // later one of it at once.
    void closeWindow(const std::string& profile) const;

private:
    TempDir dir_;
};

// Environment for a program that uses the stand-in and shortened lifetime waits.
std::map<std::string, std::string> standInEnv(const StandInBrowser& b, int timeDivisor);

bool pidAlive(int pid);
// Gone from the process table: its parent has collected it, not merely outlived it.
bool pidGone(int pid);

httplib::Headers guardHeaders();
httplib::Result postJSON(httplib::Client& c, const std::string& path, const std::string& body,
                         const httplib::Headers& headers = guardHeaders());
nlohmann::ordered_json bodyJSON(const httplib::Result& r);

template<typename Pred>
std::optional<StandInBrowser::Call> StandInBrowser::waitForCall(Pred pred, std::chrono::milliseconds timeout) const
{
    auto until = std::chrono::steady_clock::now() + timeout;
    do {
        for (const auto& c : calls())
            if (pred(c))
                return c;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}
