// tests/support/aurora_peer.h: a scripted stand-in for Aurora on loopback. It
// records every line it receives and answers through a script the test sets.
//
//   AuroraPeer peer;                       // listens on 127.0.0.1, a free port
//   peer.answer("#FP", "#FP;BAW123;EGLL;EGKK");
//   peer.script([](const std::string& line) -> std::optional<std::string> { ... });
//   peer.waitForLine("#TR");
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class AuroraPeer {
public:
    // Returns the line(s) to send back (may hold several lines, each ended by
    // "\n"; sent as given), or nothing for silence.
    using Script = std::function<std::optional<std::string>(const std::string& line)>;

    explicit AuroraPeer(const std::string& host = "127.0.0.1", int port = 0);
    ~AuroraPeer();
    AuroraPeer(const AuroraPeer&) = delete;
    AuroraPeer& operator=(const AuroraPeer&) = delete;

    int port() const { return port_; }
    bool listening() const { return listenFd_ >= 0; }

    // A whole-line answer for every command with this head ("#FP" answers "#FP;X").
    void answer(const std::string& head, const std::string& reply);
    void script(Script s);
    // Sends bytes to the connected client now (unsolicited lines, partial lines).
    void send(const std::string& bytes);
    // Closes the current connection (the listener stays).
    void dropConnection();
    // Stops accepting and closes everything.
    void stop();

    std::vector<std::string> lines() const;
    int connections() const { return connections_.load(); }
    bool waitForLine(const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool waitForConnections(int n, std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    void acceptLoop();
    void serve(int fd);
    std::optional<std::string> reply(const std::string& line);

    int listenFd_ = -1;
    int port_ = 0;
    std::thread acceptThread_;
    std::vector<std::thread> clientThreads_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
    std::map<std::string, std::string> answers_;
    Script script_;
    int clientFd_ = -1;
    std::atomic<int> connections_{0};
    std::atomic<bool> stopping_{false};
};
