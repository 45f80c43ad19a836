// The route table over real HTTP: pages, static routes, the 404 reply, the Host
// check that keeps rebinding pages out.
#include <gtest/gtest.h>

#include <fstream>

#include "support/halyard_process.h"

namespace {

class Routes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        aurora = new ClosedPort;
        h = new HalyardProcess(std::vector<std::string>{"-nobrowser", "-airport", "EGLL", "-aurora-port", aurora->text()});
        ASSERT_TRUE(h->waitReady());
    }
    static void TearDownTestSuite()
    {
        delete h;
        h = nullptr;
        delete aurora;
        aurora = nullptr;
    }
    static ClosedPort* aurora; // the link stays down
    static HalyardProcess* h;
};
ClosedPort* Routes::aurora = nullptr;
HalyardProcess* Routes::h = nullptr;

void expectPlain404(const httplib::Result& r, const std::string& what)
{
    ASSERT_TRUE(r) << what;
    EXPECT_EQ(r->status, 404) << what;
    EXPECT_EQ(r->body, "404 page not found\n") << what;
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; charset=utf-8") << what;
}

} // namespace

TEST_F(Routes, PagesOnlyAtRootAndBoard)
{
    auto c = h->client();
    for (const char* p : {"/index.html", "/launcher.html", "/web/index.html", "/nothing", "/maps"})
        expectPlain404(c->Get(p), p);
    auto root = c->Get("/");
    auto board = c->Get("/board");
    ASSERT_TRUE(root && board);
    EXPECT_EQ(root->status, 200);
    // After a command-line start both serve the board page.
    EXPECT_EQ(root->body, board->body);
    EXPECT_NE(board->body.find("0.26.1-beta"), std::string::npos);
}

TEST_F(Routes, StaticFiles)
{
    auto c = h->client();
    auto logo = c->Get("/logo.png");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(logo->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    for (const char* p : {"/maps/EGLL_ALL.PNG", "/maps/a%20b.png", "/maps/notes.txt", "/maps/../index.html",
                          "/maps/%2e%2e%2fprofiles.json", "/maps/missing.png"})
        expectPlain404(c->Get(p), p);
}

TEST_F(Routes, ProfilesPreferAValidUserCopy)
{
    auto c = h->client();
    auto builtIn = c->Get("/profiles.json");
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ(builtIn->get_header_value("Content-Type"), "application/json");
    EXPECT_NE(builtIn->body.find("\"EGNX\""), std::string::npos);

    std::ofstream(h->configDir() / "profiles.json") << "{";
    auto broken = c->Get("/profiles.json");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->body, builtIn->body);

    std::ofstream(h->configDir() / "profiles.json") << R"({"MINE": {"cols": []}})";
    auto mine = c->Get("/profiles.json");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->body, R"({"MINE": {"cols": []}})");
    std::filesystem::remove(h->configDir() / "profiles.json");
}

TEST_F(Routes, PingNamesTheAirportAndTheLink)
{
    auto r = h->client()->Get("/ping");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r->body, "Halyard 0.26.1-beta is reachable from this device.\nAirport: EGLL\nAurora connected: false\n");
}

TEST_F(Routes, ForeignHostNamesAreRefusedEverywhere)
{
    auto c = h->client();
    for (const char* host : {"evil.example", "evil.example:8787", "127.0.0.1.nip.io"}) {
        for (const char* path : {"/", "/ping", "/events", "/api/cmd"}) {
            httplib::Headers hdr{{"Host", host}};
            auto r = c->Get(path, hdr);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 403) << host << path;
            EXPECT_EQ(r->body, "invalid host") << host << path;
        }
    }
    for (const char* host : {"localhost", "127.0.0.1:1", "[::1]:8787", "192.168.0.7:8787"}) {
        httplib::Headers hdr{{"Host", host}};
        auto r = c->Get("/ping", hdr);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << host;
    }
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    for (std::string host : {std::string(name), std::string(name) + ".local:8787"}) {
        httplib::Headers hdr{{"Host", host}};
        auto r = c->Get("/ping", hdr);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << host;
    }
}
