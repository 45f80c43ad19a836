// The app windows and every rule by which the process ends itself, with a
// stand-in browser alone on PATH and the lifetime waits shortened through
// HYD_TEST_TIME_DIVISOR (at 20: 8 s is 400 ms, 6 s is 300 ms, 180 s is 9 s,
// 60 s is 3 s). Waits before an action only make its precondition true; what is
// checked is the outcome, never how long it took.
#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include "integration/launcher_support.h"
#include "support/wait.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using Call = StandInBrowser::Call;

namespace {

constexpr int fast = 20;

HalyardProcess::Options withBrowser(const StandInBrowser& b, std::vector<std::string> args, int divisor = fast)
{
    HalyardProcess::Options o;
    o.args = std::move(args);
    o.env = standInEnv(b, divisor);
    return o;
}

auto windowOf(const std::string& profile)
{
    return [profile](const Call& c) { return c.program == "chromium" && c.profile() == profile; };
}

Json startPc(const HalyardProcess& h, const std::string& target = "pc")
{
    auto c = h.client();
    return bodyJSON(postJSON(*c, "/launcher/start", Json{{"airport", "EGLL"}, {"target", target}}.dump()));
}

void heartbeatsFor(const HalyardProcess& h, std::chrono::milliseconds span)
{
    auto until = std::chrono::steady_clock::now() + span;
    auto c = h.client();
    while (std::chrono::steady_clock::now() < until) {
        c->Get("/launcher/hb");
        std::this_thread::sleep_for(100ms);
    }
}

// A process of the test's own, as a browser left over from an earlier window.
struct Leftover {
    Leftover(const std::filesystem::path& program, const std::vector<std::string>& args)
    {
        std::vector<std::string> all{program.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            pid = -1;
    }
    ~Leftover()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
};

} // namespace

TEST(LauncherWindows, StartForThisPcOpensTheBoardAndRetiresTheLauncher)
{
    StandInBrowser b;
    HalyardProcess h(withBrowser(b, {"-aurora-port", std::to_string(freePort())}));
    ASSERT_TRUE(h.waitReady());
    std::string address = "http://127.0.0.1:" + std::to_string(h.port()) + "/";
    std::string config = h.configDir().string();

    auto launcher = b.waitForCall(windowOf("profile-start"));
    ASSERT_TRUE(launcher);
    EXPECT_EQ(launcher->args, (std::vector<std::string>{
                                  "--app=" + address, "--user-data-dir=" + config + "/profile-start",
                                  "--window-size=1020,680", "--no-first-run", "--no-default-browser-check",
                                  "--disable-features=Translate,msEdgeSidebarV2", "--disable-sync",
                                  "--hide-crash-restore-bubble", "--disable-background-mode"}));
    // Past the launcher window's (shortened) 8 s, so that its end would count had
    // the core not started for this PC. The program keeps that time to itself, so
    // the test waits it out.
    std::this_thread::sleep_for(600ms);

    EXPECT_EQ(startPc(h), (Json{{"ok", true}, {"port", h.port()}}));
    auto board = b.waitForCall(windowOf("profile-board"));
    ASSERT_TRUE(board);
    EXPECT_EQ(board->args, (std::vector<std::string>{
                               "--app=" + address, "--user-data-dir=" + config + "/profile-board",
                               "--window-size=1440,880", "--no-first-run", "--no-default-browser-check",
                               "--disable-features=Translate,msEdgeSidebarV2", "--disable-sync",
                               "--hide-crash-restore-bubble", "--disable-background-mode", "--start-maximized"}));

    // The launcher window is killed; that does not end the program. The program
    // judges the window's end as soon as it has collected it; the judgement
    // itself shows nothing until it ends the program, so a short pause follows.
    EXPECT_TRUE(waitUntil([&] { return pidGone(launcher->pid); }, 15s, 25ms));
    EXPECT_TRUE(pidAlive(board->pid));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(h.running());

    // Closing the board window after it ran a while ends the program.
    b.closeWindow("profile-board");
    EXPECT_EQ(h.waitExit(), std::optional<int>(0));
}

TEST(LauncherWindows, ClosingTheLauncherWindowBeforeStartEndsTheProgram)
{
    StandInBrowser b;
    HalyardProcess h(withBrowser(b, {}));
    ASSERT_TRUE(h.waitReady());
    ASSERT_TRUE(b.waitForCall(windowOf("profile-start")));
    // Past the (shortened) 8 s that the program keeps to itself, so the window's
    // end counts.
    std::this_thread::sleep_for(600ms);
    b.closeWindow("profile-start");
    EXPECT_EQ(h.waitExit(), std::optional<int>(0));
}

TEST(LauncherWindows, HandedOverLauncherLivesOnHeartbeatsAndEndsOnGoodbye)
{
    StandInBrowser b;
    b.closeWindow("profile-start"); // the started process ends at once
    // At 5 the goodbye counts after 1.2 s, so a slow machine still gets the
    // reload's heartbeat in before that.
    HalyardProcess h(withBrowser(b, {}, 5));
    ASSERT_TRUE(h.waitReady());
    auto launcher = b.waitForCall(windowOf("profile-start"));
    ASSERT_TRUE(launcher);

    // Past the launcher's 8 s (1.6 s) and the goodbye's 6 s, kept alive by
    // heartbeats; a reload (goodbye, then a heartbeat) changes nothing.
    heartbeatsFor(h, 2000ms);
    EXPECT_TRUE(h.running());
    auto c = h.client();
    postJSON(*c, "/launcher/bye", "");
    heartbeatsFor(h, 2000ms);
    EXPECT_TRUE(h.running());

    postJSON(*c, "/launcher/bye", "");
    EXPECT_EQ(h.waitExit(), std::optional<int>(0));
}

TEST(LauncherWindows, ForeignPagesNeitherEndNorKeepAliveTheProgram)
{
    StandInBrowser b;
    b.closeWindow("profile-start");
    // At 5 the goodbye counts after 1.2 s; heartbeats are wanted every 36 s.
    HalyardProcess h(withBrowser(b, {}, 5));
    ASSERT_TRUE(h.waitReady());
    auto c = h.client();
    c->Get("/launcher/hb");
    // Any page open in the browser is a loopback peer and may send a beacon here.
    postJSON(*c, "/launcher/bye", "", {{"Origin", "http://attacker.example"}});
    postJSON(*c, "/launcher/bye", "", {{"Origin", "http://127.0.0.1:" + std::to_string(h.port()) + ".attacker.example"}});
    EXPECT_FALSE(h.waitExit(3s)) << "a foreign page's goodbye ended the program";
    // The launcher page's own goodbye still counts.
    postJSON(*c, "/launcher/bye", "", {{"Origin", "http://127.0.0.1:" + std::to_string(h.port())}});
    EXPECT_EQ(h.waitExit(), std::optional<int>(0));
}

TEST(LauncherWindows, AForeignPagesHeartbeatsDoNotKeepTheProgramAlive)
{
    StandInBrowser b;
    // At 60, the 180 s without a heartbeat are 3 s.
    HalyardProcess h(withBrowser(b, {}, 60));
    ASSERT_TRUE(h.waitReady());
    auto c = h.client();
    // An <img> on another site pointing at the heartbeat, as the browser sends it.
    std::optional<int> code;
    for (auto until = std::chrono::steady_clock::now() + 30s; !code && std::chrono::steady_clock::now() < until;) {
        c->Get("/launcher/hb", {{"Sec-Fetch-Site", "cross-site"}});
        code = h.waitExit(100ms);
    }
    EXPECT_EQ(code, std::optional<int>(0));
}

TEST(LauncherWindows, ALauncherPageThatNeverLoadsEndsTheProgram)
{
    StandInBrowser b;
    // At 60, the 180 s without a heartbeat are 3 s.
    HalyardProcess h(withBrowser(b, {}, 60));
    ASSERT_TRUE(h.waitReady());
    EXPECT_EQ(h.waitExit(30s), std::optional<int>(0));
}

TEST(LauncherWindows, ExternalStartLeavesTheLauncherInChargeOfTheLifetime)
{
    StandInBrowser b;
    HalyardProcess h(withBrowser(b, {"-aurora-port", std::to_string(freePort())}));
    ASSERT_TRUE(h.waitReady());
    ASSERT_TRUE(b.waitForCall(windowOf("profile-start")));
    auto reply = startPc(h, "external");
    EXPECT_EQ(reply["ok"], true);
    EXPECT_TRUE(reply.contains("lan"));
    heartbeatsFor(h, 600ms);
    EXPECT_FALSE(b.waitForCall(windowOf("profile-board"), 0ms));
    EXPECT_TRUE(h.running());

    // Closing the launcher page ends the program though the core runs.
    auto c = h.client();
    postJSON(*c, "/launcher/bye", "");
    EXPECT_EQ(h.waitExit(), std::optional<int>(0));
}

TEST(LauncherWindows, BoardWindowHandedOverLeavesTheLifetimeToTheBoardPages)
{
    StandInBrowser b;
    b.closeWindow("profile-board"); // the board window's process ends at once
    HalyardProcess h(withBrowser(b, {"-airport", "EGLL", "-aurora-port", std::to_string(freePort())}));
    ASSERT_TRUE(h.waitReady());
    ASSERT_TRUE(b.waitForCall(windowOf("profile-board")));
    EXPECT_FALSE(b.waitForCall(windowOf("profile-start"), 0ms));

    // No board page has ever connected: the idle loop waits past its 60 s (3 s).
    // Its turns show nothing unless it ends the program, so the test waits them out.
    EXPECT_FALSE(h.waitExit(4s)) << "ended with no board page ever seen";

    // One page comes and goes; once it has been gone long enough, the program ends.
    {
        httplib::Client events("127.0.0.1", h.port());
        int chunks = 0;
        events.Get("/events", [&](const char*, size_t) { return ++chunks < 1; });
    }
    EXPECT_EQ(h.waitExit(30s), std::optional<int>(0));
}

TEST(LauncherWindows, NoBrowserOpensNothing)
{
    StandInBrowser b;
    HalyardProcess launcherRoad(withBrowser(b, {"-nobrowser", "-aurora-port", std::to_string(freePort())}));
    HalyardProcess directRoad(withBrowser(b, {"-nobrowser", "-airport", "EGLL", "-aurora-port", std::to_string(freePort())}));
    ASSERT_TRUE(launcherRoad.waitReady());
    ASSERT_TRUE(directRoad.waitReady());
    EXPECT_EQ(startPc(launcherRoad)["ok"], true);
    // Past the board opener's delay and the shortened watchers' turns. A window
    // that is not opened leaves no sign, so a short pause stands in.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(b.calls().empty());
    EXPECT_TRUE(launcherRoad.running());
    EXPECT_TRUE(directRoad.running());
}

TEST(LauncherWindows, WithoutABrowserTheDefaultBrowserOpensThePage)
{
    StandInBrowser b(false);
    HalyardProcess h(withBrowser(b, {"-aurora-port", std::to_string(freePort())}));
    ASSERT_TRUE(h.waitReady());
    std::string address = "http://127.0.0.1:" + std::to_string(h.port()) + "/";
    auto isOpen = [&](const Call& c) { return c.program == "xdg-open" && c.args == std::vector<std::string>{address}; };
    ASSERT_TRUE(b.waitForCall(isOpen));
    EXPECT_EQ(startPc(h)["ok"], true);
    size_t opened = 0;
    waitUntil(
        [&] {
            opened = 0;
            for (const auto& c : b.calls())
                opened += isOpen(c);
            return opened >= 2;
        },
        15s, 25ms);
    EXPECT_EQ(opened, 2u);
}

TEST(LauncherWindows, SecondStartOpensTheRunningBoardAndEndsWithCodeOne)
{
    StandInBrowser b;
    HalyardProcess first({"-nobrowser"});
    ASSERT_TRUE(first.waitReady());
    auto o = withBrowser(b, {});
    o.pagePort = first.port();
    HalyardProcess second(o);
    EXPECT_EQ(second.waitExit(), std::optional<int>(1));
    auto board = b.waitForCall(windowOf("profile-board"), 0ms);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->args.front(), "--app=http://127.0.0.1:" + std::to_string(first.port()) + "/");
    EXPECT_TRUE(first.running());
}

TEST(LauncherWindows, LeftoverLauncherBrowsersOfTheProfileEndAndNothingElse)
{
    StandInBrowser b;
    HalyardProcess h(withBrowser(b, {"-aurora-port", std::to_string(freePort())}));
    ASSERT_TRUE(h.waitReady());
    // Browser processes the program did not start itself, as when a browser that
    // was already running took the launcher window over.
    std::filesystem::path browser = std::filesystem::path(b.pathValue()) / "chromium";
    std::filesystem::path decoy = h.home() / "decoy";
    std::filesystem::copy_file(browser, decoy);
    std::string profile = (h.configDir() / "profile-start").string();

    Leftover window(browser, {"--app=x", "--user-data-dir=" + profile});
    Leftover notABrowser(decoy, {"--user-data-dir=" + profile});
    Leftover otherProfile(browser, {"--user-data-dir=" + profile + "-old"});
    ASSERT_GT(window.pid, 0);
    for (pid_t pid : {window.pid, notABrowser.pid, otherProfile.pid})
        ASSERT_TRUE(b.waitForCall([pid](const Call& c) { return c.pid == pid; }));

    EXPECT_EQ(startPc(h)["ok"], true);
    ASSERT_TRUE(b.waitForCall(windowOf("profile-board")));
    EXPECT_TRUE(waitUntil([&] { return !pidAlive(window.pid); }, 15s, 25ms));
    EXPECT_TRUE(pidAlive(notABrowser.pid));
    EXPECT_TRUE(pidAlive(otherProfile.pid));
    EXPECT_TRUE(h.running());
}
