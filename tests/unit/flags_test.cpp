#include <gtest/gtest.h>

#include <map>

#include "core/environment.h"
#include "core/flags.h"

using core::FlagOutcome;
using core::parseFlags;

TEST(Flags, ValuesAndSwitchesInEveryForm)
{
    auto r = parseFlags({"--airport=egkk", "-http", "9000", "--mock", "-all=false", "-poll=1", "-host", "::1",
                         "-noraw=true", "-nobrowser", "-aurora-port=1234"});
    ASSERT_EQ(r.outcome, FlagOutcome::Ok) << r.error;
    const auto& c = r.line;
    EXPECT_EQ(c.airport, "egkk"); // upper-casing is start-up's job
    EXPECT_EQ(c.http, 9000);
    EXPECT_TRUE(c.mock);
    EXPECT_FALSE(c.all);
    EXPECT_EQ(c.poll, 1);
    EXPECT_EQ(c.host, "::1");
    EXPECT_TRUE(c.noraw);
    EXPECT_TRUE(c.nobrowser);
    EXPECT_EQ(c.auroraPort, 1234);
    EXPECT_TRUE(c.wrote("all")); // written, even as false: that still picks the direct road
    EXPECT_FALSE(c.wrote("lan"));
}

TEST(Flags, Defaults)
{
    auto r = parseFlags({});
    ASSERT_EQ(r.outcome, FlagOutcome::Ok);
    EXPECT_EQ(r.line.http, 8787);
    EXPECT_EQ(r.line.auroraPort, 1130);
    EXPECT_EQ(r.line.poll, 4);
    EXPECT_EQ(r.line.host, "127.0.0.1");
    EXPECT_TRUE(r.line.airport.empty());
    EXPECT_TRUE(r.line.written.empty());
}

TEST(Flags, StopsAtFirstNonFlag)
{
    auto r = parseFlags({"-mock", "extra", "-lan"});
    ASSERT_EQ(r.outcome, FlagOutcome::Ok);
    EXPECT_TRUE(r.line.mock);
    EXPECT_FALSE(r.line.lan);
    EXPECT_EQ(r.line.rest, (std::vector<std::string>{"extra", "-lan"}));

    auto dash = parseFlags({"-", "-mock"});
    EXPECT_FALSE(dash.line.mock);
    auto dd = parseFlags({"--", "-mock"});
    EXPECT_FALSE(dd.line.mock);
    EXPECT_EQ(dd.line.rest, (std::vector<std::string>{"-mock"}));
}

TEST(Flags, EmptyTextValueIsWritten)
{
    auto r = parseFlags({"-airport="});
    ASSERT_EQ(r.outcome, FlagOutcome::Ok);
    EXPECT_TRUE(r.line.wrote("airport"));
    EXPECT_EQ(r.line.airport, "");
}

TEST(Flags, HelpAndBadInput)
{
    EXPECT_EQ(parseFlags({"-h"}).outcome, FlagOutcome::Help);
    EXPECT_EQ(parseFlags({"--help"}).outcome, FlagOutcome::Help);
    EXPECT_EQ(parseFlags({"-mock", "-help"}).outcome, FlagOutcome::Help);

    const std::vector<std::vector<std::string>> bad = {
        {"-nope"},          {"-http", "abc"}, {"-http=12x"}, {"-http"}, {"-mock=maybe"},
        {"---mock"},        {"-=x"},          {"-poll="},    {"-aurora-port", ""},
        {"-speed", "0"},    {"-speed=21"},    {"-replay"},
    };
    for (const auto& args : bad) {
        auto r = parseFlags(args);
        EXPECT_EQ(r.outcome, FlagOutcome::Bad) << args[0];
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(Flags, ReplayAndItsSpeed)
{
    auto r = parseFlags({"-replay", "/tmp/aurora-raw.log", "-speed=20"});
    ASSERT_EQ(r.outcome, FlagOutcome::Ok);
    EXPECT_EQ(r.line.replay, "/tmp/aurora-raw.log");
    EXPECT_EQ(r.line.speed, 20);
    EXPECT_EQ(parseFlags({"-replay", "x"}).line.speed, 1);
    EXPECT_EQ(parseFlags({"-speed", "1"}).outcome, FlagOutcome::Ok);
}

TEST(Flags, UsageListsEveryFlagWithItsHelp)
{
    std::string u = core::usageText("halyard");
    for (const char* text : {"-airport string", "airport ICAO code", "built-in demo traffic",
                             "test: every pilot with a flight plan", "let a tablet on your Wi-Fi connect", "page port",
                             "Aurora port", "poll seconds", "Aurora host", "don't write aurora-raw.log",
                             "don't open a window"})
        EXPECT_NE(u.find(text), std::string::npos) << text;
    EXPECT_LT(u.find("-airport"), u.find("-nobrowser"));
}

TEST(TestEnvironment, TakesValidSettingsOnly)
{
    struct Case {
        std::map<std::string, std::string> env;
        int demoPort, landed, divisor, requestMillis, perPeer, inAll, reconnectMs = 0, nearbyMs = 0;
    };
    const Case cases[] = {
        {{}, 11130, 1800, 1, 10000, 8, 256},
        {{{"HYD_DEMO_PORT", "12001"}, {"HYD_TEST_LANDED_SECONDS", "6"}, {"HYD_TEST_TIME_DIVISOR", "20"},
          {"HYD_TEST_REQUEST_MS", "1500"}, {"HYD_TEST_STREAMS_PER_PEER", "3"}, {"HYD_TEST_STREAMS_IN_ALL", "1100"}},
         12001, 6, 20, 1500, 3, 1100},
        {{{"HYD_DEMO_PORT", "0"}, {"HYD_TEST_LANDED_SECONDS", "-5"}, {"HYD_TEST_TIME_DIVISOR", "1"},
          {"HYD_TEST_REQUEST_MS", "0"}, {"HYD_TEST_STREAMS_PER_PEER", "0"}, {"HYD_TEST_STREAMS_IN_ALL", "-1"}},
         11130, 1800, 1, 10000, 8, 256},
        {{{"HYD_DEMO_PORT", "70000"}, {"HYD_TEST_LANDED_SECONDS", "6s"}, {"HYD_TEST_TIME_DIVISOR", "x"},
          {"HYD_TEST_REQUEST_MS", "1e3"}, {"HYD_TEST_STREAMS_PER_PEER", ""}, {"HYD_TEST_STREAMS_IN_ALL", "1234567"}},
         11130, 1800, 1, 10000, 8, 256},
        {{{"HYD_TEST_RECONNECT_MS", "50"}, {"HYD_TEST_NEARBY_CACHE_MS", "2000"}}, 11130, 1800, 1, 10000, 8, 256, 50, 2000},
        // 0 would be no pause at all and no cache: the program's own values stay.
        {{{"HYD_TEST_RECONNECT_MS", "0"}, {"HYD_TEST_NEARBY_CACHE_MS", "0"}}, 11130, 1800, 1, 10000, 8, 256},
        {{{"HYD_TEST_RECONNECT_MS", "-50"}, {"HYD_TEST_NEARBY_CACHE_MS", "2s"}}, 11130, 1800, 1, 10000, 8, 256},
    };
    for (const auto& c : cases) {
        base::Settings s;
        core::applyTestEnvironment(s, [&](const char* name) {
            auto it = c.env.find(name);
            return it == c.env.end() ? std::string() : it->second;
        });
        EXPECT_EQ(s.demoPort, c.demoPort);
        EXPECT_EQ(s.landedKeepSeconds, c.landed);
        EXPECT_EQ(s.timeDivisor, c.divisor);
        EXPECT_EQ(s.requestMillis, c.requestMillis);
        EXPECT_EQ(s.streamsPerPeer, c.perPeer);
        EXPECT_EQ(s.streamsInAll, c.inAll);
        EXPECT_EQ(s.reconnectDelayMs, c.reconnectMs);
        EXPECT_EQ(s.nearbyCacheMs, c.nearbyMs);
    }
}
