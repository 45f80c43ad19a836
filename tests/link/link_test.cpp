// The Aurora link against a scripted peer, in process: reply matching, time-outs,
// losses and the raw log. The link is process-wide, so every test points it at a
// fresh peer and waits for it to connect.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "aurora/link.h"
#include "logs/log.h"
#include "base/settings.h"
#include "support/aurora_peer.h"

using namespace std::chrono_literals;

namespace {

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
        });
        static bool started = [] {
            std::thread(aurora::aConnect).detach();
            return true;
        }();
        (void)started;
        ASSERT_TRUE(peer.waitForConnections(1, 15s));
        // The link marks itself connected just after the accept.
        for (int i = 0; i < 200 && !aurora::isConnected(); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(aurora::isConnected());
    }
    void TearDown() override
    {
        peer.stop();
        for (int i = 0; i < 300 && aurora::isConnected(); ++i)
            std::this_thread::sleep_for(10ms);
    }
    AuroraPeer peer;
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
    // reply arrives while the next request, about another aircraft, waits.
    peer.script([](const std::string& line) -> std::optional<std::string> {
        if (line == "#FP;AAA1") {
            std::this_thread::sleep_for(2700ms);
            return "#FP;AAA1;EGLL;LFPG;;;A388\r\n";
        }
        if (line == "#FP;BBB2")
            return "#FP;BBB2;EGKK;EDDF;;;B738\r\n";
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
    peer.script([](const std::string& line) -> std::optional<std::string> {
        if (line == "#CTRLRWY") {
            std::this_thread::sleep_for(2700ms);
            return "#CTRL;EGLL;27L;27R;\r\n";
        }
        if (line == "#CONN")
            return "#CTRL;EGLL_TWR\r\n";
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
    std::this_thread::sleep_for(100ms); // nobody waits: the line is dropped
    peer.answer("#TRPOS", "#TRPOS;B;fresh");
    peer.script(nullptr);
    EXPECT_EQ(aurora::ask("#TRPOS;B").valueOr(""), "#TRPOS;B;fresh");
}

TEST_F(Link, LossWhileWaitingEndsTheRequestAtOnce)
{
    peer.script([&](const std::string&) -> std::optional<std::string> {
        // A partial line, then the peer goes away mid-request.
        return "#FP;A;par";
    });
    std::thread dropper([&] {
        std::this_thread::sleep_for(300ms);
        peer.dropConnection();
    });
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(aurora::ask("#FP;A").valueOr(""), "");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    dropper.join();
    for (int i = 0; i < 200 && aurora::isConnected(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(aurora::isConnected());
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
    for (int i = 0; i < 200 && !aurora::isConnected(); ++i)
        std::this_thread::sleep_for(10ms);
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
    });
    ASSERT_TRUE(v6.waitForConnections(1, 15s));
    v6.answer("#CONN", "#CONN;EGLL_TWR");
    for (int i = 0; i < 200 && !aurora::isConnected(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(aurora::ask("#CONN").valueOr(""), "#CONN;EGLL_TWR");
    EXPECT_EQ(aurora::auroraErr(), "");
}
