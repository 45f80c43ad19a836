// The page server under clients that hold on to it: requests that never finish
// arriving, a device on the network opening many connections at once, and many
// event streams. Each attack is bounded in count and time and goes only to
// loopback or to the test's own network namespace.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/halyard_process.h"
#include "support/helpers.h"
#include "support/peer_namespace.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// One TCP connection to the program, made byte by byte as an attacker would,
// optionally from a chosen local address (any 127.x.y.z stands for another
// loopback peer).
class RawConnection {
public:
    RawConnection(const std::string& to, int port, const std::string& from = "")
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return;
        if (!from.empty()) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
                return;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, to.c_str(), &a.sin_addr);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawConnection()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawConnection(RawConnection&& o) noexcept : fd_(o.fd_), ok_(o.ok_) { o.fd_ = -1; }
    RawConnection& operator=(RawConnection&& o) noexcept
    {
        std::swap(fd_, o.fd_);
        std::swap(ok_, o.ok_);
        return *this;
    }

    bool ok() const { return ok_; }
    bool send(std::string_view bytes) const
    {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Everything the program sent until it closed the connection, or until limit.
    std::string readUntilClosed(std::chrono::milliseconds limit, bool* closed = nullptr) const
    {
        std::string got;
        auto until = Clock::now() + limit;
        if (closed)
            *closed = false;
        while (Clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buf[4096];
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                if (closed)
                    *closed = true;
                break;
            }
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    // The response head, up to its blank line; "" when closed or after limit.
    std::string readHead(std::chrono::milliseconds limit = 10s) const
    {
        std::string got;
        auto until = Clock::now() + limit;
        while (got.find("\r\n\r\n") == std::string::npos && Clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char c;
            if (::recv(fd_, &c, 1, 0) != 1)
                return "";
            got += c;
        }
        return got.find("\r\n\r\n") == std::string::npos ? "" : got;
    }
    // The program has closed the connection (its end, or a reset): without
    // waiting.
    bool closedByProgram() const
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return false;
        char buf[512];
        ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        return n <= 0;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

int statusOf(const std::string& head)
{
    return head.rfind("HTTP/1.1 ", 0) == 0 && head.size() >= 12 ? std::stoi(head.substr(9, 3)) : 0;
}

const std::string eventsRequest = "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// Opens an event stream from `from`: its status, and its error text when refused.
struct StreamAnswer {
    int status = 0;
    std::string error;
};
StreamAnswer openStream(RawConnection& c)
{
    StreamAnswer a;
    if (!c.ok() || !c.send(eventsRequest))
        return a;
    std::string head = c.readHead();
    a.status = statusOf(head);
    if (a.status != 200) {
        std::string body = c.readUntilClosed(2s);
        auto j = nlohmann::json::parse(body, nullptr, false);
        if (j.is_object() && j["error"].is_string())
            a.error = j["error"];
    }
    return a;
}

} // namespace

// A request that trickles in a byte at a time is let go once its time is up,
// although each byte comes well inside the wait for one read.
TEST(HttpLimits, ARequestHasATimeLimitToArriveWhole)
{
    ClosedPort aurora;
    HalyardProcess::Options o;
    o.args = {"-nobrowser", "-airport", "EGLL", "-aurora-port", aurora.text()};
    o.env = {{"HYD_TEST_REQUEST_MS", "1500"}};
    HalyardProcess h(o);
    ASSERT_TRUE(h.waitReady());

    std::string request = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(150, 'a');
    RawConnection c("127.0.0.1", h.port());
    ASSERT_TRUE(c.ok());
    std::size_t sent = 0;
    auto start = Clock::now();
    while (sent < request.size() && !c.closedByProgram()) {
        if (!c.send(request.substr(sent, 1)))
            break;
        ++sent;
        std::this_thread::sleep_for(100ms);
    }
    auto held = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_LT(sent, request.size()) << "the program still took bytes after " << held.count() << " ms";
    std::printf("a request trickled a byte every 100 ms: closed after %lld ms, %zu bytes\n",
                static_cast<long long>(held.count()), sent);

    // A whole request is answered as before.
    auto ping = h.client()->Get("/ping");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->status, 200);
}

// A device on the network opens 70 connections and sends one byte on each now
// and then: it holds no more than its share of connections, each no longer than
// a request's time, and this PC's own requests are answered all the while.
TEST(HttpLimits, ASlowNetworkPeerLeavesThisPcServed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a network namespace needs root";
    PeerNamespace ns;
    if (!ns.ok)
        GTEST_SKIP() << "could not make a network namespace with a veth pair (ip netns)";

    constexpr int requestMillis = 6000;
    constexpr int connections = 70;
    constexpr int perPeer = 16; // the program's cap for one address
    ClosedPort aurora;
    HalyardProcess::Options o;
    o.args = {"-nobrowser", "-lan", "-airport", "EGLL", "-aurora-port", aurora.text()};
    o.env = {{"HYD_TEST_REQUEST_MS", std::to_string(requestMillis)}};
    HalyardProcess h(o);
    ASSERT_TRUE(h.waitReady());

    std::atomic<bool> attacking{false}, over{false};
    std::atomic<int> opened{0}, closed{0};
    std::atomic<long long> excessClosedAfter{-1}, allClosedAfter{-1};
    std::thread attacker([&] {
        ns.run([&] {
            std::vector<RawConnection> conns;
            std::vector<bool> gone(connections, false);
            auto start = Clock::now();
            auto since = [&] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            };
            // One after another, as the program takes them: the attack is on the
            // workers, not on the system's queue of connections yet to be taken.
            for (int i = 0; i < connections; ++i) {
                conns.emplace_back(ns.hostAddress, h.port());
                if (conns.back().ok() && conns.back().send("G"))
                    ++opened;
                std::this_thread::sleep_for(20ms);
            }
            attacking = true;
            // A byte every 300 ms on every connection still open, for at most 30 s.
            while (closed < connections && since() < 30000) {
                for (int i = 0; i < connections; ++i) {
                    if (gone[i])
                        continue;
                    if (conns[i].closedByProgram() || !conns[i].send("E")) {
                        gone[i] = true;
                        ++closed;
                    }
                }
                if (closed >= connections - perPeer && excessClosedAfter < 0)
                    excessClosedAfter = since();
                std::this_thread::sleep_for(300ms);
            }
            if (closed == connections)
                allClosedAfter = since();
        });
        over = true;
    });

    ASSERT_TRUE(waitUntil([&] { return attacking.load(); }, 20s));
    EXPECT_EQ(opened, connections);
    // This PC asks all the while; every answer must come well inside the client's
    // wait.
    long long slowest = 0;
    int asked = 0, answered = 0;
    while (!over) {
        auto c = h.client();
        c->set_connection_timeout(2, 0);
        c->set_read_timeout(5, 0);
        auto sent = Clock::now();
        auto r = c->Get("/ping");
        ++asked;
        slowest = std::max<long long>(
            slowest, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
        if (r && r->status == 200)
            ++answered;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_GT(asked, 0);
    EXPECT_EQ(answered, asked) << "this PC's /ping went unanswered during the attack";

    attacker.join();
    // Those past the address's share are closed at once, before any request's
    // time could run out; the rest when theirs does.
    EXPECT_GE(excessClosedAfter.load(), 0);
    EXPECT_LT(excessClosedAfter.load(), requestMillis);
    EXPECT_EQ(closed, connections);
    EXPECT_GE(allClosedAfter.load(), 0);
    std::printf("70 slow connections from one address: %d of %d pings answered, slowest %lld ms; "
                "%d closed after %lld ms, all %d after %lld ms\n",
                answered, asked, slowest, connections - perPeer, excessClosedAfter.load(), connections,
                allClosedAfter.load());

    // The address's connections are its own again.
    ns.run([&] {
        httplib::Client lan(ns.hostAddress, h.port());
        lan.set_connection_timeout(3, 0);
        auto ping = lan.Get("/ping");
        ASSERT_TRUE(ping);
        EXPECT_EQ(ping->status, 200);
    });
}

// Event streams are capped for one address and in all; a stream that closes
// makes room again.
TEST(HttpLimits, EventStreamsAreCappedPerAddressAndInAll)
{
    ClosedPort aurora;
    HalyardProcess::Options o;
    o.args = {"-nobrowser", "-airport", "EGLL", "-aurora-port", aurora.text()};
    o.env = {{"HYD_TEST_STREAMS_PER_PEER", "3"}, {"HYD_TEST_STREAMS_IN_ALL", "5"}};
    HalyardProcess h(o);
    ASSERT_TRUE(h.waitReady());

    std::vector<RawConnection> held;
    auto open = [&](const std::string& from) {
        held.emplace_back("127.0.0.1", h.port(), from);
        return openStream(held.back());
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(open("127.0.0.2").status, 200) << i;
    auto more = open("127.0.0.2");
    EXPECT_EQ(more.status, 429);
    EXPECT_EQ(more.error, "too many event streams from this address");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(open("127.0.0.3").status, 200) << i;
    auto full = open("127.0.0.4");
    EXPECT_EQ(full.status, 503);
    EXPECT_EQ(full.error, "too many event streams");
    auto ping = h.client()->Get("/ping");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->status, 200);

    // One page closes its stream: a board reopening its own gets in again.
    held.erase(held.begin());
    EXPECT_TRUE(waitUntil(
        [&] {
            RawConnection c("127.0.0.1", h.port(), "127.0.0.4");
            if (openStream(c).status != 200)
                return false;
            held.push_back(std::move(c));
            return true;
        },
        10s, 100ms));
}

// More event streams than select() can watch: past descriptor 1024 requests are
// still answered, and the cap in all refuses the next stream.
TEST(HttpLimits, RequestsAreAnsweredPastDescriptor1024)
{
    constexpr int streams = 1040;
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 2 * streams + 200) {
        // The program inherits the limit at its start.
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4 * streams);
        ::setrlimit(RLIMIT_NOFILE, &files);
        ::getrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < 2 * streams + 200)
        GTEST_SKIP() << "the open files limit is " << files.rlim_cur;

    ClosedPort aurora;
    HalyardProcess::Options o;
    o.args = {"-nobrowser", "-airport", "EGLL", "-aurora-port", aurora.text()};
    o.env = {{"HYD_TEST_STREAMS_PER_PEER", std::to_string(streams)},
             {"HYD_TEST_STREAMS_IN_ALL", std::to_string(streams)}};
    HalyardProcess h(o);
    ASSERT_TRUE(h.waitReady());

    std::vector<RawConnection> held;
    held.reserve(streams + 1);
    int granted = 0;
    for (int i = 0; i < streams; ++i) {
        held.emplace_back("127.0.0.1", h.port());
        if (openStream(held.back()).status == 200)
            ++granted;
    }
    EXPECT_EQ(granted, streams);
    held.emplace_back("127.0.0.1", h.port(), "127.0.0.2");
    EXPECT_EQ(openStream(held.back()).status, 503);

    auto ping = h.client()->Get("/ping");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->status, 200);
}
