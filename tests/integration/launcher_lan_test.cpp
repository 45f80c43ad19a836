// The launcher's loopback-only routes tried from a real address that is not
// loopback: a network namespace joined to this one by a veth pair that the test
// makes itself. Needs root (CI runs as root); skipped otherwise.
#include <gtest/gtest.h>

#include <unistd.h>

#include "integration/launcher_support.h"
#include "support/peer_namespace.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// Checks what the program shows to another device and what it keeps for this PC. The first test
// starts the board through the loopback launcher, then repeats launcher calls from inside a
// network namespace, where they must look like missing pages while "/ping" still answers. It ends
// with a goodbye from this PC that network heartbeats must not cancel. The second test needs no
// namespace: it starts with -lan and compares the links in the status with those printed.
TEST(LauncherLan, LoopbackOnlyRoutesRefuseTheNetwork)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a network namespace needs root";
    PeerNamespace ns;
    if (!ns.ok)
        GTEST_SKIP() << "could not make a network namespace with a veth pair (ip netns)";

    StandInBrowser b;
    HalyardProcess::Options o;
    o.args = {"-aurora-port", std::to_string(freePort())};
    o.env = standInEnv(b, 4); // a goodbye counts after 1.5 s
    HalyardProcess h(o);
    ASSERT_TRUE(h.waitReady());
    auto local = h.client();
    auto reply = bodyJSON(postJSON(*local, "/launcher/start", Json{{"airport", "EGLL"}, {"target", "external"}}.dump()));
    ASSERT_EQ(reply["ok"], true);
    std::string link = "http://" + ns.hostAddress + ":" + std::to_string(h.port());
    // Asserted first, because the search below needs a list to walk.
    ASSERT_TRUE(reply["lan"].is_array());
    EXPECT_NE(std::find(reply["lan"].begin(), reply["lan"].end(), link), reply["lan"].end());

    auto status = bodyJSON(local->Get("/launcher/status"));
    bool listed = false;
    // A missing list is replaced by an empty one, so the failure is reported below with what the
    // status did hold.
    for (const auto& i : status["ifaces"].is_array() ? status["ifaces"] : Json::array())
        listed = listed || (i["name"] == ns.hostIf && i["url"] == link);
    EXPECT_TRUE(listed) << status["ifaces"].dump();

    // An ASSERT that fails in here returns from the lambda only; the test goes on after run().
    ns.run([&] {
        httplib::Client lan(ns.hostAddress, h.port());
        lan.set_connection_timeout(3, 0);
        auto ping = lan.Get("/ping");
        ASSERT_TRUE(ping);
        EXPECT_EQ(ping->status, 200);
        // "/launcher/status" is posted to here and fetched below, so the refusal is seen for both
        // methods.
        for (const char* path : {"/launcher/start", "/launcher/stop", "/launcher/firewall", "/launcher/staff",
                                 "/launcher/status"}) {
            auto r = postJSON(lan, path, Json{{"airport", "EGLL"}}.dump());
            ASSERT_TRUE(r) << path;
            EXPECT_EQ(r->status, 404) << path;
            EXPECT_EQ(r->body, "404 page not found\n") << path;
        }
        for (const char* path : {"/launcher/status", "/launcher/replays"}) {
            auto get = lan.Get(path);
            ASSERT_TRUE(get) << path;
            EXPECT_EQ(get->status, 404) << path;
        }
    });
    // The refused calls, "/launcher/stop" among them, must not have ended the program.
    EXPECT_TRUE(h.running());

    // The page on this PC says goodbye; heartbeats from the network answer 204 but
    // do not clear it, so the program ends.
    postJSON(*local, "/launcher/bye", "");
    ns.run([&] {
        httplib::Client lan(ns.hostAddress, h.port());
        lan.set_connection_timeout(1, 0);
        auto until = std::chrono::steady_clock::now() + 20s;
        // One heartbeat about every 100 ms gives some 15 of them inside the goodbye's 1.5 s,
        // enough to cancel it if they counted. The 20 s limit keeps a program that stays alive
        // from hanging the test.
        while (h.waitExit(0ms) == std::nullopt && std::chrono::steady_clock::now() < until) {
            // No reply is accepted, since the program may end between the check above and this
            // request.
            if (auto r = lan.Get("/launcher/hb")) {
                EXPECT_EQ(r->status, 204);
            }
            std::this_thread::sleep_for(100ms);
        }
    });
    EXPECT_EQ(h.waitExit(), std::optional<int>(0));
}

// No "/launcher/start" is sent: the command line alone must leave the core started, listening on
// all addresses and not marked external.
TEST(LauncherLan, DirectStartWithLanNamesEveryTabletLink)
{
    HalyardProcess h({"-nobrowser", "-lan", "-aurora-port", std::to_string(freePort())});
    ASSERT_TRUE(h.waitReady());
    auto status = bodyJSON(h.client()->Get("/launcher/status"));
    EXPECT_EQ(status["listen"], "0.0.0.0:" + std::to_string(h.port()));
    EXPECT_EQ(status["started"], true);
    EXPECT_EQ(status["external"], false);
    if (!status["lan"].is_array())
        GTEST_SKIP() << "this machine has no address other devices could use";
    std::string out = h.output();
    // Each search starts at the previous match, so links printed in another order fail.
    size_t at = 0;
    for (const auto& link : status["lan"]) {
        // The newline is part of the search so that a link cannot match the beginning of a longer
        // one, as ":80" would in ":8080".
        auto line = out.find("On your tablet: " + link.get<std::string>() + "\n", at);
        ASSERT_NE(line, std::string::npos) << link << "\n" << out;
        at = line; // in the order lanAddrs gives
    }
}
