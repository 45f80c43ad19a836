// The route table over real HTTP: pages, static routes, the 404 reply, the Host
// check that keeps rebinding pages out, the refusal of foreign pages' requests
// and frames, and a body framed twice.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/halyard_process.h"

namespace {

class Routes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        aurora = new ClosedPort;
        HalyardProcess::Options o;
        o.args = {"-nobrowser", "-airport", "EGLL", "-aurora-port", aurora->text()};
        // A release check that a route would run goes nowhere.
        o.env = {{"HYD_UPDATE_API", "http://127.0.0.1:" + aurora->text() + "/releases"}};
        h = new HalyardProcess(o);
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

namespace {

// Every path of the route table but the event stream, and one that falls to "/".
const char* const everyRoute[] = {"/", "/board", "/sids.json", "/profiles.json", "/logo.png",
                                  "/maps/EGLL.svg", "/api/path", "/api/ac?cs=BAW1", "/api/nearby", "/api/ctrls",
                                  "/api/cmd", "/ping", "/launcher/start", "/api/positions", "/launcher/staff",
                                  "/launcher/update", "/launcher/update/check", "/launcher/update/apply",
                                  "/launcher/status", "/launcher/firewall", "/launcher/hb", "/launcher/bye",
                                  "/launcher/stop", "/nothing"};

void expectUnframeable(const httplib::Result& r, const std::string& what)
{
    ASSERT_TRUE(r) << what;
    EXPECT_EQ(r->get_header_value("Content-Security-Policy"), "frame-ancestors 'none'") << what;
    EXPECT_EQ(r->get_header_value("X-Frame-Options"), "DENY") << what;
}

} // namespace

TEST_F(Routes, PagesRefuseToBeFramed)
{
    auto c = h->client();
    int pages = 0;
    for (const char* p : everyRoute) {
        auto r = c->Get(p);
        ASSERT_TRUE(r) << p;
        if (r->get_header_value("Content-Type").rfind("text/html", 0) != 0)
            continue;
        ++pages;
        expectUnframeable(r, p);
    }
    EXPECT_EQ(pages, 2); // "/" and "/board"

    // The launcher's page, on the launcher's road.
    HalyardProcess::Options o;
    o.args = {"-nobrowser", "-aurora-port", aurora->text()};
    o.env = {{"HYD_UPDATE_API", "http://127.0.0.1:" + aurora->text() + "/releases"}};
    HalyardProcess launcher(o);
    ASSERT_TRUE(launcher.waitReady());
    auto page = launcher.client()->Get("/");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("launcher"), std::string::npos);
    expectUnframeable(page, "launcher page");
}

TEST_F(Routes, ForeignPagesReachOnlyThePagesByNavigation)
{
    struct Case {
        const char *path, *site, *mode, *dest;
        int status;
    };
    const Case cases[] = {
        // An <img> of a foreign page: a lookup, a release check, the stream.
        {"/api/ac?cs=BAW1", "cross-site", "no-cors", "image", 403},
        {"/launcher/update/check", "cross-site", "no-cors", "image", 403},
        {"/events", "cross-site", "cors", "empty", 403},
        // Another port of this host is another origin.
        {"/launcher/update/check", "same-site", "no-cors", "image", 403},
        {"/ping", "same-site", "no-cors", "script", 403},
        // A frame around a page, and a navigation to anything but a page.
        {"/board", "cross-site", "navigate", "iframe", 403},
        {"/", "same-site", "navigate", "iframe", 403},
        {"/api/ac?cs=BAW1", "cross-site", "navigate", "document", 403},
        // A link from another site opens the board; our own pages and a typed
        // address reach everything.
        {"/board", "cross-site", "navigate", "document", 200},
        {"/", "same-site", "navigate", "document", 200},
        {"/ping", "same-origin", "cors", "empty", 200},
        {"/ping", "none", "navigate", "document", 200},
    };
    auto c = h->client();
    for (const auto& k : everyRoute) {
        auto r = c->Get(k, httplib::Headers{{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "no-cors"},
                                           {"Sec-Fetch-Dest", "image"}});
        ASSERT_TRUE(r) << k;
        EXPECT_EQ(r->status, 403) << k;
    }
    for (const auto& k : cases) {
        std::string what = std::string(k.path) + " " + k.site + " " + k.mode + " " + k.dest;
        auto r = c->Get(k.path, httplib::Headers{{"Sec-Fetch-Site", k.site}, {"Sec-Fetch-Mode", k.mode},
                                                 {"Sec-Fetch-Dest", k.dest}});
        ASSERT_TRUE(r) << what;
        EXPECT_EQ(r->status, k.status) << what;
        if (k.status == 403) {
            EXPECT_EQ(r->get_header_value("Content-Type"), "application/json") << what;
            EXPECT_EQ(nlohmann::json::parse(r->body, nullptr, false), nlohmann::json({{"error", "forbidden"}})) << what;
        }
    }
    auto cmd = c->Post("/api/cmd", httplib::Headers{{"X-Strips", "1"}, {"Sec-Fetch-Site", "same-site"}}, "{}",
                       "application/json");
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->status, 403);
}

namespace {

// Sends raw bytes to the program and reads until it closes the connection (or
// limit passes); closed says which.
std::string exchange(int port, const std::string& bytes, bool& closed)
{
    closed = false;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string got;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                closed = true;
                break;
            }
            got.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return got;
}

} // namespace

TEST_F(Routes, ABodyFramedTwiceIsRefused)
{
    // Whatever follows the body would be read as the next request: a smuggled one.
    const std::string smuggled = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (const char* coding : {"chunked", "gzip, chunked", "identity"}) {
        bool closed = false;
        std::string got = exchange(h->port(),
                                   std::string("POST /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n") +
                                       "Content-Length: 5\r\ntransfer-encoding: " + coding + "\r\n\r\n0\r\n\r\n" +
                                       smuggled,
                                   closed);
        EXPECT_EQ(got.rfind("HTTP/1.1 400 ", 0), 0u) << coding << "\n" << got;
        EXPECT_NE(got.find("{\"error\":"), std::string::npos) << got;
        EXPECT_EQ(got.find("HTTP/1.1", 1), std::string::npos) << "a second answer:\n" << got;
        EXPECT_TRUE(closed) << coding;
    }
    // Either framing alone is read as before.
    bool closed = false;
    std::string chunked = exchange(h->port(),
                                   "POST /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
                                   "Connection: close\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
                                   closed);
    EXPECT_EQ(chunked.rfind("HTTP/1.1 200 ", 0), 0u) << chunked;
}
