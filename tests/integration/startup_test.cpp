// Start-up as a user sees it: the two roads, the log lines, the config folder,
// the busy page port and the command line's exits.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <sstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "support/aurora_peer.h"
#include "support/halyard_process.h"
#include "support/wait.h"

using namespace std::chrono_literals;

namespace {

const std::string version = "0.26.1-beta";

// Holds a TCP port the way another program would, until released.
struct ReleasablePort {
    explicit ReleasablePort(int port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); // never inherited by the program under test
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 4) == 0;
    }
    ~ReleasablePort() { release(); }
    void release()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int fd = -1;
    bool ok = false;
};

} // namespace

TEST(Startup, LauncherRoadServesTheLauncherAndLeavesTheCoreAlone)
{
    HalyardProcess h({"-nobrowser"});
    ASSERT_TRUE(h.waitReady());
    EXPECT_TRUE(h.waitForLog("Halyard " + version + " - page at http://127.0.0.1:" + std::to_string(h.port())));
    auto res = h.client()->Get("/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(res->body.find("{{VERSION}}"), std::string::npos);
    EXPECT_EQ(h.output().find("Airport "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(h.configDir() / "halyard.log"));
    EXPECT_NE(h.readFile("halyard.log").find("page at"), std::string::npos);
}

TEST(Startup, DirectRoadStartsTheCoreAndConnects)
{
    AuroraPeer peer;
    HalyardProcess h({"-nobrowser", "-airport", "egkk", "-aurora-port", std::to_string(peer.port())});
    ASSERT_TRUE(h.waitReady());
    EXPECT_TRUE(h.waitForLog("Airport EGKK | Aurora on 127.0.0.1:" + std::to_string(peer.port())));
    EXPECT_TRUE(h.waitForLog("Connected to Aurora on 127.0.0.1:" + std::to_string(peer.port())));
    auto ping = h.client()->Get("/ping");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->body, "Halyard " + version + " is reachable from this device.\nAirport: EGKK\nAurora connected: true\n");

    peer.stop();
    EXPECT_TRUE(h.waitForLog("Aurora connection lost"));
    // The first failure after a connected period is logged at once.
    EXPECT_TRUE(h.waitForLog("Cannot reach Aurora on port " + std::to_string(peer.port()) + ": ", 15s));
}

TEST(Startup, EmptyAirportStillTakesTheDirectRoad)
{
    HalyardProcess h({"-nobrowser", "-airport=", "-aurora-port", std::to_string(freePort())});
    ASSERT_TRUE(h.waitReady());
    EXPECT_TRUE(h.waitForLog("Airport EGLL | Aurora on 127.0.0.1:"));
    EXPECT_TRUE(h.waitForLog("Cannot reach Aurora on port "));
}

TEST(Startup, CommandLineExits)
{
    HalyardProcess::Options help;
    help.args = {"-h"};
    HalyardProcess h(help);
    EXPECT_EQ(h.waitExit(), 0);
    EXPECT_NE(h.output().find("airport ICAO code"), std::string::npos);

    HalyardProcess::Options bad;
    bad.args = {"-bogus"};
    HalyardProcess b(bad);
    EXPECT_EQ(b.waitExit(), 2);
    EXPECT_NE(b.output().find("flag provided but not defined: -bogus"), std::string::npos);
    EXPECT_NE(b.output().find("don't open a window"), std::string::npos);
}

TEST(Startup, BusyPortEndsWithExitOne)
{
    int port = freePort();
    ReleasablePort holder(port);
    ASSERT_TRUE(holder.ok);
    HalyardProcess::Options o;
    o.pagePort = port;
    o.args = {"-nobrowser", "-airport", "EGLL"};
    HalyardProcess h(o);
    EXPECT_EQ(h.waitExit(), 1);
    EXPECT_NE(h.output().find("Port " + std::to_string(port) + " is already in use: "), std::string::npos) << h.output();
    EXPECT_EQ(h.output().find("page at"), std::string::npos);
}

TEST(Startup, RestartWaitsForThePortToFree)
{
    int port = freePort();
    ReleasablePort holder(port);
    ASSERT_TRUE(holder.ok);
    HalyardProcess::Options o;
    o.pagePort = port;
    o.args = {"-nobrowser"};
    o.env = {{"HYD_RESTART", "1"}};
    HalyardProcess h(o);
    // The program log is opened just before the first try of the port. Nothing
    // outside the program shows that try failing and the next one coming, so a
    // short pause stands in: without the retries it ends at once.
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(h.configDir() / "halyard.log"); }, 15s));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(h.running()) << h.output();
    holder.release();
    EXPECT_TRUE(h.waitReady(15s));
    EXPECT_TRUE(h.waitForLog("page at http://127.0.0.1:" + std::to_string(port)));
}

TEST(Startup, RawLogIsLeftAloneWithoutTheCoreOrWithNoraw)
{
    {
        HalyardProcess::Options o;
        o.args = {"-nobrowser"};
        o.configFiles = {{"aurora-raw.log", "earlier run\n"}};
        HalyardProcess h(o);
        // The logs are opened before the page is served, and the launcher road has
        // no link that could write the raw log later.
        ASSERT_TRUE(h.waitReady());
        EXPECT_EQ(h.readFile("aurora-raw.log"), "earlier run\n");
    }
    AuroraPeer peer;
    peer.answer("#TR", "#TR");
    HalyardProcess::Options o;
    o.args = {"-nobrowser", "-noraw", "-airport", "EGLL", "-aurora-port", std::to_string(peer.port())};
    o.configFiles = {{"aurora-raw.log", "earlier run\n"}};
    HalyardProcess h(o);
    ASSERT_TRUE(h.waitReady());
    ASSERT_TRUE(h.waitForLog("Connected to Aurora"));
    // A whole exchange and the start of the next: the raw log would have been
    // written before the first line was sent and before the second.
    ASSERT_TRUE(peer.waitForLine("#TR", 15s));
    ASSERT_TRUE(waitUntil([&] { return peer.lines().size() >= 2; }, 15s)) << h.output();
    EXPECT_EQ(h.readFile("aurora-raw.log"), "earlier run\n");
}

TEST(Startup, RawLogStartsAfreshAtTheFirstExchange)
{
    AuroraPeer peer;
    peer.answer("#TR", "#TR");
    HalyardProcess::Options o;
    o.args = {"-nobrowser", "-airport", "EGLL", "-poll", "2", "-aurora-port", std::to_string(peer.port())};
    // Written before the start: the first exchange may come before this test
    // would get to write it.
    o.configFiles = {{"aurora-raw.log", "earlier run\n"}};
    HalyardProcess h(o);
    ASSERT_TRUE(h.waitReady());
    ASSERT_TRUE(peer.waitForLine("#TR", std::chrono::seconds(15)));
    std::string raw;
    waitUntil([&] { return (raw = h.readFile("aurora-raw.log")).find(" < #TR") != std::string::npos; }, 15s);
    EXPECT_EQ(raw.find("earlier run"), std::string::npos);
    EXPECT_NE(raw.find(" > #TR\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find(" < #TR\n"), std::string::npos) << raw;
    // "hh:mm:ss.mmm > #TR": the raw log's own time stamp with milliseconds.
    ASSERT_GE(raw.size(), 13u);
    EXPECT_EQ(raw[2], ':');
    EXPECT_EQ(raw[8], '.');
    EXPECT_EQ(raw[12], ' ');
}

// A user name with an accent and a folder with a space, as %AppData% often is on
// Windows: the log, the SID file and the pages all work from there.
TEST(Startup, ConfigFolderWithSpaceAndAccentedName)
{
    HalyardProcess::Options o;
    o.args = {"-mock", "-nobrowser"};
    TempDir home;
    auto appData = home.path / "Zo\u00eb \u00dcnal" / "App Data";
    std::filesystem::create_directories(appData);
    o.env["XDG_CONFIG_HOME"] = appData.string();
    HalyardProcess h(o);
    ASSERT_TRUE(h.waitReady(30s));
    auto folder = appData / "Halyard";
    auto logText = [&] {
        std::ifstream in(folder / "halyard.log");
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    waitUntil([&] { return logText().find("Airport EGLL | DEMO traffic") != std::string::npos; }, 15s);
    EXPECT_NE(logText().find("page at http://127.0.0.1:" + std::to_string(h.port())), std::string::npos);
    EXPECT_NE(logText().find("Airport EGLL | DEMO traffic"), std::string::npos);
    auto root = h.client()->Get("/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->status, 200);
    // The catalogue writes the user's SID file on its first build.
    auto sids = h.client()->Get("/sids.json");
    ASSERT_TRUE(sids);
    EXPECT_EQ(sids->status, 200);
    EXPECT_TRUE(std::filesystem::exists(folder / "sids.json"));
}

TEST(Startup, WithoutAHomeTheTemporaryFolderIsOursAloneAndLinksAreNotFollowed)
{
    TempDir tmp;
    std::filesystem::path victim = tmp.path / "victim.txt";
    { std::ofstream(victim) << "precious"; }
    std::filesystem::path folder = tmp.path / "Halyard";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0777));
    std::filesystem::create_symlink(victim, folder / "halyard.log"); // planted by someone else
    HalyardProcess::Options o;
    o.args = {"-nobrowser"};
    o.env = {{"HOME", ""}, {"XDG_CONFIG_HOME", ""}, {"TMPDIR", tmp.path.string()}};
    {
        HalyardProcess h(o);
        ASSERT_TRUE(h.waitReady()) << h.output();
        EXPECT_TRUE(h.waitForLog("page at"));
    }
    std::ifstream in(victim);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "precious") << "the log was written through a planted link";
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all, std::filesystem::perms(0700));

    // A folder of that name that is itself a link is not used at all.
    std::filesystem::path elsewhere = tmp.path / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory_symlink(elsewhere, folder);
    {
        HalyardProcess h(o);
        ASSERT_TRUE(h.waitReady()) << h.output();
    }
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    bool own = false;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path))
        own = own || (e.path().filename().string().rfind("Halyard-", 0) == 0 &&
                      std::filesystem::exists(e.path() / "halyard.log"));
    EXPECT_TRUE(own);
}
