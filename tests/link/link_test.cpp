// The Aurora link against a scripted peer, in process: reply matching, time-outs,
// losses and the raw log. The link is process-wide, so every test points it at a
// fresh peer and waits for it to connect; the link's pause before connecting again
// is shortened so that this takes milliseconds, not the real three seconds.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "aurora/link.h"
#include "logs/log.h"
#include "base/settings.h"
#include "support/aurora_peer.h"
#include "support/wait.h"

using namespace std::chrono_literals;

namespace {

constexpr int shortReconnectMs = 50;

std::filesystem::path logFolder()
{
    static std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("halyard-link-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        logs::openLogs(d, true);
        return d;
    }();
    return dir;
}

class Link : public ::testing::Test {
protected:
    void SetUp() override
    {
        logFolder();
        ASSERT_TRUE(peer.listening());
        base::updateSettings([&](base::Settings& s) {
            s.auroraHost = "127.0.0.1";
            s.auroraPort = peer.port();
            s.reconnectDelayMs = shortReconnectMs;
        });
        static bool started = [] {
            std::thread(aurora::aConnect).detach();
            return true;
        }();
        (void)started;
        ASSERT_TRUE(peer.waitForConnections(1, 15s));
        // The link marks itself connected just after the accept.
        ASSERT_TRUE(waitUntil(aurora::isConnected, 10s, 5ms));
    }
    void TearDown() override
    {
        peer.stop();
        EXPECT_TRUE(waitUntil([] { return !aurora::isConnected(); }, 10s, 5ms));
    }
    AuroraPeer peer;
};

// A loopback port held bound and never listened on: a connection to it is
// refused, and nothing else can take it while it is held.
struct RefusingPort {
    RefusingPort()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~RefusingPort() { ::close(fd); }
    int fd = -1;
    int port = 0;
};

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string rawLog() { return fileText(logFolder() / "aurora-raw.log"); }
std::string programLog() { return fileText(logFolder() / "halyard.log"); }

} // namespace

TEST_F(Link, AnswersByHeadAndLogsBothDirections)
{
    peer.answer("#FP", "#FP;BAW123;EGLL;LFPG");
    EXPECT_EQ(aurora::ask("#FP;BAW123").valueOr(""), "#FP;BAW123;EGLL;LFPG");
    std::string raw = rawLog();
    EXPECT_NE(raw.find(" > #FP;BAW123\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find(" < #FP;BAW123;EGLL;LFPG\n"), std::string::npos) << raw;
    EXPECT_EQ(peer.lines().back(), "#FP;BAW123");
}

TEST_F(Link, ExtraHeadsErrorLinesAndNearMisses)
{
    peer.script([](const std::string& line) -> std::optional<std::string> {
        if (line == "#CTRLRWY")
            return "#CTRL;EGLL;27L\r\n";
        if (line == "#XYZ")
            return "@ERR unknown command\n";
        if (line == "#FP;A")
            return "#FPX;A;nope\n\r\n\n";
        return std::nullopt;
    });
    EXPECT_EQ(aurora::ask("#CTRLRWY", {"#CTRL"}).valueOr(""), "#CTRL;EGLL;27L");
    EXPECT_EQ(aurora::ask("#XYZ").valueOr(""), "@ERR unknown command");
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(aurora::ask("#FP;A").valueOr(""), ""); // #FPX is another head: the request times out
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 2s);
    EXPECT_EQ(rawLog().find(" < \n"), std::string::npos); // blank lines never reach the raw log
}

TEST_F(Link, ALateReplyAboutAnotherAircraftIsNeverTaken)
{
    // Aurora answers strictly in order and stalls one request past the wait: its
    // reply arrives while the next request, about another aircraft, waits. The
    // next request is only sent once the first has timed out, so holding the late
    // reply back until then puts it there whatever the machine's speed.
    peer.script([](const std::string& line) -> std::optional<std::string> {
        if (line == "#FP;AAA1")
            return std::nullopt;
        if (line == "#FP;BBB2")
            return "#FP;AAA1;EGLL;LFPG;;;A388\r\n#FP;BBB2;EGKK;EDDF;;;B738\r\n";
        if (line == "#TRPOS;CCC3")
            return "#TRPOS; ccc3 ;270\r\n"; // part 1 trimmed, any case
        return std::nullopt;
    });
    auto late = aurora::ask("#FP;AAA1");
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), "no reply within 2500 ms");
    EXPECT_EQ(aurora::ask("#FP;BBB2").valueOr(""), "#FP;BBB2;EGKK;EDDF;;;B738");
    EXPECT_EQ(aurora::ask("#TRPOS;CCC3").valueOr(""), "#TRPOS; ccc3 ;270");
}

// Aurora answers "#FP" alone for an aircraft without a plan, and echoes a label
// command by its head alone. Such a line names no aircraft, so it completes the
// request in flight at once instead of being held for another aircraft's reply.
TEST_F(Link, ABareHeadCompletesTheRequestInFlight)
{
    peer.script([](const std::string& line) -> std::optional<std::string> {
        return line.substr(0, line.find(';')) + "\r\n";
    });
    auto before = programLog().size();
    for (const char* command : {"#FP;NOPLAN1", "#LBALT;BAW1;FL070", "#LBWP;BAW1;MAY", "#LBSQK;BAW1;4771",
                                "#TRPOS;BAW1"}) {
        auto reply = aurora::ask(command);
        ASSERT_TRUE(reply) << command << ": " << reply.error();
        EXPECT_EQ(*reply, std::string(command).substr(0, std::string(command).find(';')));
    }
    EXPECT_EQ(programLog().find("no reply within", before), std::string::npos);
}

TEST_F(Link, RunwayAndStationRepliesCannotBeTakenForEachOther)
{
    // The runway reply comes late, just ahead of the station reply, while the
    // station request waits.
    peer.script([](const std::string& line) -> std::optional<std::string> {
        if (line == "#CTRLRWY")
            return std::nullopt;
        if (line == "#CONN")
            return "#CTRL;EGLL;27L;27R;\r\n#CTRL;EGLL_TWR\r\n";
        return std::nullopt;
    });
    EXPECT_EQ(aurora::ask("#CTRLRWY", {"#CTRL"}).valueOr(""), "");
    EXPECT_EQ(aurora::ask("#CONN", {"#CTRL"}).valueOr(""), "#CTRL;EGLL_TWR");
}

TEST_F(Link, ALineNobodyWaitsForIsDropped)
{
    peer.script([](const std::string&) -> std::optional<std::string> { return std::nullopt; });
    EXPECT_EQ(aurora::ask("#TRPOS;A").valueOr(""), "");
    peer.send("#TRPOS;A;late\n");
    // Nobody waits: the line is dropped. The raw log shows it once the link has read it.
    ASSERT_TRUE(waitUntil([] { return rawLog().find(" < #TRPOS;A;late\n") != std::string::npos; }, 10s, 5ms));
    peer.answer("#TRPOS", "#TRPOS;B;fresh");
    peer.script(nullptr);
    EXPECT_EQ(aurora::ask("#TRPOS;B").valueOr(""), "#TRPOS;B;fresh");
}

TEST_F(Link, LossWhileWaitingEndsTheRequestAtOnce)
{
    // Once this connection is lost the link stays down: its next tries are refused.
    RefusingPort nowhere;
    base::updateSettings([&](base::Settings& s) { s.auroraPort = nowhere.port; });
    peer.script([&](const std::string&) -> std::optional<std::string> {
        // A partial line, then the peer goes away mid-request: the request is
        // waiting by the time its line reaches the peer.
        peer.send("#FP;A;par");
        peer.dropConnection();
        return std::nullopt;
    });
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(aurora::ask("#FP;A").valueOr(""), "");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    EXPECT_TRUE(waitUntil([] { return !aurora::isConnected(); }, 10s, 5ms));
    t0 = std::chrono::steady_clock::now();
    auto down = aurora::ask("#FP;B"); // link down: answered at once, nothing sent
    ASSERT_FALSE(down);
    EXPECT_EQ(down.error(), "not connected");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms);
    EXPECT_EQ(rawLog().find("#FP;A;par"), std::string::npos);
}

TEST_F(Link, CommandsWithLineBreaksAreNeverSent)
{
    peer.answer("#TR", "#TR;A");
    EXPECT_EQ(aurora::ask("#TR\r\n#TRRE;A").valueOr(""), "");
    EXPECT_EQ(aurora::ask("#TR").valueOr(""), "#TR;A");
    for (const auto& l : peer.lines())
        EXPECT_EQ(l.find("#TRRE"), std::string::npos);
}

TEST_F(Link, LongLinesAndGarbageDoNotWedgeTheLink)
{
    std::string big = "#TR;" + std::string(3 << 20, 'X');
    peer.script([&](const std::string& line) -> std::optional<std::string> {
        if (line == "#TR")
            return "\x01\x02garbage\n;;;\n" + big + "\n";
        return "#ATIS;K;EGLL\n";
    });
    EXPECT_EQ(aurora::ask("#TR").valueOr("").size(), big.size());
    EXPECT_EQ(aurora::ask("#ATIS").valueOr(""), "#ATIS;K;EGLL");
}

TEST_F(Link, ALineLongerThanAnyReplyDropsTheConnectionNotTheMemory)
{
    // 16 MiB of traffic list: past the line bound the link lets the connection go
    // rather than hold the line, and connects again.
    std::string huge = "#TR;" + std::string(16u << 20, 'Y') + "\n";
    peer.script([&](const std::string& line) -> std::optional<std::string> {
        if (line == "#TR")
            return huge;
        return "#ATIS;K;EGLL\n";
    });
    auto dropped = aurora::ask("#TR");
    ASSERT_FALSE(dropped);
    EXPECT_EQ(dropped.error(), "connection lost");
    std::string log = programLog();
    EXPECT_NE(log.find("Aurora sent a line longer than 4 MiB - connection dropped"), std::string::npos) << log;
    ASSERT_TRUE(peer.waitForConnections(2, 15s));
    ASSERT_TRUE(waitUntil(aurora::isConnected, 10s, 5ms));
    EXPECT_EQ(aurora::ask("#ATIS").valueOr(""), "#ATIS;K;EGLL");
}

TEST(LinkAddresses, FallsBackToIPv6LoopbackAndNamesTheConfiguredHost)
{
    logFolder();
    AuroraPeer v6("::1");
    if (!v6.listening())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    // Nothing answers this port on 127.0.0.1, so only the second address can connect.
    base::updateSettings([&](base::Settings& s) {
        s.auroraHost = "127.0.0.1";
        s.auroraPort = v6.port();
        s.reconnectDelayMs = shortReconnectMs;
    });
    ASSERT_TRUE(v6.waitForConnections(1, 15s));
    v6.answer("#CONN", "#CONN;EGLL_TWR");
    ASSERT_TRUE(waitUntil(aurora::isConnected, 10s, 5ms));
    EXPECT_EQ(aurora::ask("#CONN").valueOr(""), "#CONN;EGLL_TWR");
    EXPECT_EQ(aurora::auroraErr(), "");
}
