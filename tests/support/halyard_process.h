// tests/support/halyard_process.h: the real program, started for one test in a
// fresh temporary HOME and XDG_CONFIG_HOME (never the user's), on free ports, and
// killed when the test ends.
//
//   HalyardProcess h({"-mock", "-nobrowser"});
//   ASSERT_TRUE(h.waitForLog("page at"));
//   auto res = h.client().Get("/ping");
#pragma once
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

int freePort();

// A loopback port held bound, never listened on, for as long as this lives: a
// connection to it is refused, and no other process can take it meanwhile. A
// port from freePort() is free only when asked, and a test running beside may
// listen on it by the time the program connects.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int port() const { return m_port; }
    std::string text() const { return std::to_string(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
};

struct TempDir {
    TempDir();
    ~TempDir();
    std::filesystem::path path;
};

class HalyardProcess {
public:
    struct Options {
        std::vector<std::string> args;
        int pagePort = 0; // 0: a free port, passed as -http
        int demoPort = 0; // 0: a free port, passed as HYD_DEMO_PORT
        std::map<std::string, std::string> env;
        // Files put into the configuration folder before the program starts, as an
        // earlier run would have left them: name -> content.
        std::map<std::string, std::string> configFiles;
        std::filesystem::path binary; // empty: the build's halyard
        bool addHttpFlag = true;
    };

    explicit HalyardProcess(std::vector<std::string> args);
    explicit HalyardProcess(Options options);
    ~HalyardProcess();
    HalyardProcess(const HalyardProcess&) = delete;
    HalyardProcess& operator=(const HalyardProcess&) = delete;

    int port() const { return port_; }
    // Where this program's demo server listens: its own, so tests never meet
    // another program's demo traffic.
    int demoPort() const { return demoPort_; }
    int pid() const { return pid_; }
    const std::filesystem::path& home() const { return home_.path; }
    std::filesystem::path configDir() const { return home_.path / "config" / "Halyard"; }
    std::string output() const; // everything written to stdout and stderr so far
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits for the page server to answer /ping.
    bool waitReady(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Exit code once the process ended by itself, else nothing after timeout.
    std::optional<int> waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool running();
    void kill();

    std::unique_ptr<httplib::Client> client() const;
    std::string readFile(const std::string& nameInConfig) const;

private:
    void start(Options options);

    TempDir home_;
    int pid_ = -1;
    int port_ = 0;
    int demoPort_ = 0;
    std::optional<int> exitCode_;
    std::filesystem::path outFile_;
};
