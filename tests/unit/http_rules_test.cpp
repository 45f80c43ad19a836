#include <gtest/gtest.h>

#include "core/routes.h"
#include "http/guards.h"
#include "http/reply.h"
#include "server/pages.h"

TEST(HttpRules, Loopback)
{
    for (const char* yes : {"127.0.0.1", "127.9.8.7", "::1", "::ffff:127.0.0.1"})
        EXPECT_TRUE(http::isLoopbackAddress(yes)) << yes;
    for (const char* no : {"192.168.1.5", "10.0.0.1", "::2", "localhost", "", "[::1]", "128.0.0.1", "::ffff:10.0.0.1"})
        EXPECT_FALSE(http::isLoopbackAddress(no)) << no;
}

TEST(HttpRules, WriteGuard)
{
    auto make = [](const char* method, const char* strips, const char* origin) {
        httplib::Request r;
        r.method = method;
        r.headers.emplace("Host", "127.0.0.1:8787");
        if (strips)
            r.headers.emplace("X-Strips", strips);
        if (origin)
            r.headers.emplace("Origin", origin);
        return r;
    };
    EXPECT_TRUE(http::passesWriteGuard(make("POST", "1", nullptr)));
    EXPECT_TRUE(http::passesWriteGuard(make("POST", "1", "")));
    EXPECT_TRUE(http::passesWriteGuard(make("POST", "1", "http://127.0.0.1:8787")));
    EXPECT_FALSE(http::passesWriteGuard(make("GET", "1", nullptr)));
    EXPECT_FALSE(http::passesWriteGuard(make("POST", nullptr, nullptr)));
    EXPECT_FALSE(http::passesWriteGuard(make("POST", "true", nullptr)));
    EXPECT_FALSE(http::passesWriteGuard(make("POST", "1", "null")));
    EXPECT_FALSE(http::passesWriteGuard(make("POST", "1", "https://127.0.0.1:8787")));
    EXPECT_FALSE(http::passesWriteGuard(make("POST", "1", "http://127.0.0.1:8787/")));
    EXPECT_FALSE(http::passesWriteGuard(make("POST", "1", "http://evil.example")));
}

TEST(HttpRules, HostCheck)
{
    for (const char* ok : {"127.0.0.1:8787", "127.0.0.1", "192.168.1.20:8787", "[::1]:8787", "[fe80::1]",
                           "localhost:8787", "LOCALHOST", "towerpc:8787", "TowerPC.local:8787", "towerpc.local"})
        EXPECT_TRUE(http::hostAllowed(ok, "TOWERPC")) << ok;
    for (const char* no : {"", "evil.example:8787", "towerpc.evil.example", "127.0.0.1.nip.io:8787", "::1",
                           "[::1", "[::1]x", "localhost.evil", "otherpc:8787"})
        EXPECT_FALSE(http::hostAllowed(no, "TOWERPC")) << no;
    EXPECT_FALSE(http::hostAllowed("anything", ""));
}

TEST(HttpRules, MapNames)
{
    auto png = server::mapFileFor("/maps/EGLL_ALL.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->name, "web/maps/EGLL_ALL.png");
    EXPECT_EQ(png->contentType, "image/png");
    auto upper = server::mapFileFor("/maps/EGLL_ALL.PNG");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->name, "web/maps/EGLL_ALL.PNG"); // exact name, type from the lower-cased extension
    EXPECT_EQ(server::mapFileFor("/maps/x/EGLL.svg")->name, "web/maps/EGLL.svg");
    EXPECT_EQ(server::mapFileFor("/maps/a.jpeg")->contentType, "image/jpeg");
    EXPECT_EQ(server::mapFileFor("/maps/a.json")->contentType, "application/json");
    for (const char* no : {"/maps/", "/maps/a b.png", "/maps/a.txt", "/maps/..", "/maps/noext", "/maps/%2e%2e.png/"})
        EXPECT_FALSE(server::mapFileFor(no)) << no;
}

TEST(HttpRules, RouteTable)
{
    EXPECT_EQ(core::routeFor("/events"), "/events");
    EXPECT_EQ(core::routeFor("/maps/EGLL.png"), "/maps/");
    EXPECT_EQ(core::routeFor("/maps"), "/");
    EXPECT_EQ(core::routeFor("/index.html"), "/");
    EXPECT_EQ(core::routeFor("/launcher/update/check"), "/launcher/update/check");
    EXPECT_EQ(core::routeFor("/api/cmd/"), "/");
}

TEST(HttpRules, FetchFromAnotherSite)
{
    struct Case {
        const char *site, *mode, *dest;
        bool page, allowed;
    };
    const Case cases[] = {
        // No Sec-Fetch headers: tools, tests, older engines.
        {"", "", "", false, true},
        {"", "", "", true, true},
        // Our own pages, and an address typed or bookmarked.
        {"same-origin", "cors", "empty", false, true},
        {"same-origin", "no-cors", "image", false, true},
        {"none", "navigate", "document", false, true},
        {"none", "navigate", "document", true, true},
        // A foreign page's <img>, fetch or frame reaches nothing.
        {"cross-site", "no-cors", "image", false, false},
        {"cross-site", "cors", "empty", false, false},
        {"cross-site", "navigate", "iframe", true, false},
        {"cross-site", "navigate", "frame", true, false},
        {"cross-site", "no-cors", "image", true, false},
        // Another port of this host is another origin of the same site.
        {"same-site", "no-cors", "image", false, false},
        {"same-site", "navigate", "iframe", true, false},
        {"same-site", "navigate", "document", true, true},
        // A link from another site may open a page, and only a page.
        {"cross-site", "navigate", "document", true, true},
        {"cross-site", "navigate", "document", false, false},
        // A value the rule does not know is foreign.
        {"elsewhere", "navigate", "document", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(http::fetchAllowed(c.site, c.mode, c.dest, c.page), c.allowed)
            << c.site << " " << c.mode << " " << c.dest << (c.page ? " page" : "");

    httplib::Request img;
    img.headers.emplace("sec-fetch-site", "cross-site");
    img.headers.emplace("Sec-Fetch-Mode", "no-cors");
    img.headers.emplace("Sec-Fetch-Dest", "image");
    EXPECT_FALSE(http::fetchAllowed(img, false));
    EXPECT_FALSE(http::fetchAllowed(img, true));
    EXPECT_TRUE(http::fetchAllowed(httplib::Request{}, false)); // no header: a tool, not a page
}
