// The live board feed as a page sees it: the State on /events, built by the poll
// from a scripted Aurora, and the positions endpoint.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "integration/board_sky.h"
#include "integration/event_feed.h"
#include "support/aurora_peer.h"
#include "support/halyard_process.h"
#include "support/helpers.h"

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

const std::vector<std::string> stateKeys{"airport", "connected", "auroraErr", "auroraPort", "time",   "strips",
                                         "atis",    "qnh",       "metar",     "depRwys",    "arrRwys", "station",
                                         "version", "lan",       "positions", "replay", "replayTime"};
const std::vector<std::string> stripKeys{"cs",    "kind", "type", "wake",  "fr",  "icao", "sq",     "stand",
                                         "airborne", "alt", "assr", "cfl", "route", "fprem", "eobt", "spd",
                                         "hdg",   "trk",  "cruise", "asm", "nxt", "wp"};

std::vector<std::string> keysOf(const json& j)
{
    std::vector<std::string> k;
    for (auto it = j.begin(); it != j.end(); ++it)
        k.push_back(it.key());
    return k;
}

// Every key present, in order, of the right JSON type; the same for each strip.
void expectWellFormed(const json& s)
{
    ASSERT_TRUE(s.is_object());
    ASSERT_EQ(keysOf(s), stateKeys);
    EXPECT_TRUE(s["airport"].is_string());
    EXPECT_TRUE(s["connected"].is_boolean());
    EXPECT_TRUE(s["auroraErr"].is_string());
    EXPECT_TRUE(s["auroraPort"].is_number_integer());
    EXPECT_TRUE(s["time"].is_number_integer());
    EXPECT_TRUE(s["strips"].is_null() || s["strips"].is_array());
    EXPECT_TRUE(s["qnh"].is_number_integer());
    EXPECT_TRUE(s["replay"].is_boolean());
    EXPECT_TRUE(s["replayTime"].is_string());
    for (const char* k : {"atis", "metar", "station", "version"})
        EXPECT_TRUE(s[k].is_string()) << k;
    for (const char* k : {"depRwys", "arrRwys", "lan", "positions"}) {
        EXPECT_TRUE(s[k].is_null() || s[k].is_array()) << k;
        if (s[k].is_array()) {
            for (const auto& i : s[k])
                EXPECT_TRUE(i.is_string()) << k;
        }
    }
    if (!s["strips"].is_array())
        return;
    for (const auto& st : s["strips"]) {
        ASSERT_EQ(keysOf(st), stripKeys);
        for (const auto& k : stripKeys) {
            if (k == "airborne")
                EXPECT_TRUE(st[k].is_boolean());
            else if (k == "spd" || k == "hdg" || k == "trk")
                EXPECT_TRUE(st[k].is_number()) << k;
            else
                EXPECT_TRUE(st[k].is_string()) << k;
        }
        EXPECT_TRUE(st["kind"] == "dep" || st["kind"] == "arr");
    }
}

std::vector<std::string> callsigns(const json& s)
{
    std::vector<std::string> out;
    if (s["strips"].is_array())
        for (const auto& st : s["strips"])
            out.push_back(st["cs"]);
    return out;
}

std::function<bool(const json&)> hasStrips(std::vector<std::string> want)
{
    return [want](const json& s) { return s["strips"].is_array() && callsigns(s) == want; };
}

struct Board {
    explicit Board(std::vector<std::string> extra = {}, std::map<std::string, std::string> env = {}, int poll = 2)
    {
        sky.serve(peer);
        HalyardProcess::Options o;
        o.args = {"-nobrowser", "-airport", "EGLL", "-aurora-port", std::to_string(peer.port()), "-poll", std::to_string(poll)};
        o.args.insert(o.args.end(), extra.begin(), extra.end());
        o.env = std::move(env);
        h = std::make_unique<HalyardProcess>(o);
    }
    int countLog(const std::string& text)
    {
        std::string out = h->output();
        int n = 0;
        for (auto p = out.find(text); p != std::string::npos; p = out.find(text, p + 1))
            ++n;
        return n;
    }

    Sky sky;
    AuroraPeer peer;
    std::unique_ptr<HalyardProcess> h;
};

double seconds(Sky::Clock::duration d) { return std::chrono::duration<double>(d).count(); }

} // namespace

TEST(BoardFeed, FirstStateAtOnceBeforeTheCoreStarts)
{
    HalyardProcess h({"-nobrowser"}); // launcher road: no core, no polls
    ASSERT_TRUE(h.waitReady());
    EventFeed feed(h.port());
    ASSERT_TRUE(feed.waitItems(1, 5s));
    EXPECT_EQ(feed.status(), 200);
    EXPECT_EQ(feed.header("Content-Type"), "text/event-stream");
    EXPECT_EQ(feed.header("Cache-Control"), "no-cache");
    EXPECT_EQ(feed.items()[0].data,
              R"({"airport":"","connected":false,"auroraErr":"","auroraPort":0,"time":0,"strips":null,)"
              R"("atis":"","qnh":0,"metar":"","depRwys":null,"arrRwys":null,"station":"","version":"",)"
              R"("lan":null,"positions":null,"replay":false,"replayTime":""})");
}

TEST(BoardFeed, StripsFollowTheBoardRules)
{
    // A short landing window stands in for the 30 minutes.
    Board b({}, {{"HYD_TEST_LANDED_SECONDS", "6"}});
    auto& sky = b.sky;
    sky.add("DEP1", "EGLL", "KJFK", true);   // departure on the ground
    sky.add("ARR1", "LFPG", "EGLL", false);  // arrival in the air
    sky.add("GND1", "LFPG", "EGLL", true);   // arrival already down when first seen
    sky.add("OTH1", "LFPG", "EDDF", false);  // between two other aerodromes
    sky.add("NOFP1", "EGLL", "KJFK", true);
    sky.setPlan("NOFP1", "@ERR unknown command");
    sky.add("SHORT1", "EGLL", "EDDF", true);
    sky.setPosition("SHORT1", "#TRPOS;SHORT1;1;2;3;4;5;6;7;8;9;10;11;12;13"); // 13 fields
    sky.add("DEP2", "EGLL", "EGLL", false);  // a departure stays in the air too
    ASSERT_TRUE(b.h->waitReady());
    EventFeed feed(b.h->port());

    // A board that connects mid-pass is sent the strips before that pass has
    // copied the airport data, so wait for the first whole pass.
    auto s = feed.waitState([](const json& s) { return hasStrips({"DEP1", "ARR1", "DEP2"})(s) && s["version"] != ""; }, 15s);
    ASSERT_TRUE(s) << (feed.states().empty() ? "" : feed.states().back().dump());
    expectWellFormed(*s);
    EXPECT_EQ((*s)["airport"], "EGLL");
    EXPECT_EQ((*s)["connected"], true);
    EXPECT_EQ((*s)["auroraErr"], "");
    EXPECT_EQ((*s)["auroraPort"], b.peer.port());
    EXPECT_GT((*s)["time"].get<std::int64_t>(), 1'600'000'000'000);
    EXPECT_EQ((*s)["version"], "0.26.1-beta");
    EXPECT_EQ((*s)["positions"], json::array({"AIR", "GMC", "GMP"}));
    EXPECT_TRUE((*s)["lan"].is_null());

    const json& dep = *stripOf(*s, "DEP1");
    EXPECT_EQ(dep.dump(),
              R"({"cs":"DEP1","kind":"dep","type":"A320","wake":"M","fr":"I","icao":"KJFK","sq":"2201","stand":"51",)"
              R"("airborne":false,"alt":"0","assr":"2201","cfl":"350","route":"DCT DEP1 DCT","fprem":"RMK/DEP1",)"
              R"("eobt":"1230","spd":0,"hdg":270,"trk":268,"cruise":"F350","asm":"","nxt":"","wp":"CPT"})");
    EXPECT_EQ((*stripOf(*s, "ARR1"))["kind"], "arr");
    EXPECT_EQ((*stripOf(*s, "ARR1"))["icao"], "LFPG");
    EXPECT_EQ((*stripOf(*s, "ARR1"))["airborne"], true);
    EXPECT_EQ((*stripOf(*s, "ARR1"))["spd"], 250);
    EXPECT_EQ((*stripOf(*s, "DEP2"))["kind"], "dep");

    // The arrival lands: it keeps its strip for the window, then drops out.
    sky.setPosition("ARR1", Sky::position("ARR1", true));
    auto landed = feed.waitState([](const json& s) { auto* a = stripOf(s, "ARR1"); return a && (*a)["airborne"] == false; }, 10s);
    ASSERT_TRUE(landed);
    auto landedAt = Sky::Clock::now();
    auto gone = feed.waitState(hasStrips({"DEP1", "DEP2"}), 20s);
    ASSERT_TRUE(gone);
    EXPECT_GE(seconds(Sky::Clock::now() - landedAt), 3.0);
    // Airborne again (a go-around): the strip returns.
    sky.setPosition("ARR1", Sky::position("ARR1", false));
    EXPECT_TRUE(feed.waitState(hasStrips({"DEP1", "ARR1", "DEP2"}), 10s));

    // The unusable position reply was logged once over many passes.
    EXPECT_EQ(b.countLog("Unexpected #TRPOS reply for SHORT1 - see aurora-raw.log"), 1);
    EXPECT_EQ(b.countLog("Unexpected #TRPOS reply for"), 1);
}

// Aurora answers "#FP" alone for an aircraft without a plan. That completes the
// request at once: waited out, each such aircraft cost the pass 2.5 s and logged
// a silence that never was.
TEST(BoardFeed, ABareFlightPlanReplyIsNoPlanAndNoWait)
{
    Board b;
    for (const char* cs : {"NOFP1", "NOFP2", "NOFP3"}) {
        b.sky.add(cs, "EGLL", "KJFK", true);
        b.sky.setPlan(cs, "#FP");
    }
    b.sky.add("DEP1", "EGLL", "KJFK", true);
    ASSERT_TRUE(b.h->waitReady());
    EventFeed feed(b.h->port());
    ASSERT_TRUE(feed.waitState(hasStrips({"DEP1"}), 15s));
    // Two more whole passes.
    auto passes = b.sky.requestsFor("#TR").size();
    ASSERT_TRUE(waitUntil([&] { return b.sky.requestsFor("#TR").size() >= passes + 2; }, 15s));
    EXPECT_EQ(b.countLog("no reply within"), 0) << b.h->output();
    EXPECT_TRUE(hasStrips({"DEP1"})(feed.states().back()));
}

TEST(BoardFeed, AllFlagTakesEveryPlan)
{
    Board b({"-all"});
    b.sky.add("OTH1", "LFPG", "EDDF", false);
    b.sky.add("ARR1", "LFPG", "EGLL", false);
    b.sky.add("LOOP1", "EGLL", "EGLL", false);
    b.sky.add("NOFP1", "", "", false); // a plan without aerodromes is no plan
    b.sky.add("DUP1", "EGLL", "KJFK", true);
    b.sky.add("DUP1", "EGLL", "KJFK", true); // listed twice: two strips
    ASSERT_TRUE(b.h->waitReady());
    EventFeed feed(b.h->port());
    auto s = feed.waitState(hasStrips({"OTH1", "ARR1", "LOOP1", "DUP1", "DUP1"}), 15s);
    ASSERT_TRUE(s) << (feed.states().empty() ? "" : feed.states().back().dump());
    EXPECT_EQ((*stripOf(*s, "OTH1"))["kind"], "dep");
    EXPECT_EQ((*stripOf(*s, "OTH1"))["icao"], "EDDF");
    EXPECT_EQ((*stripOf(*s, "ARR1"))["kind"], "arr");
    EXPECT_EQ((*stripOf(*s, "LOOP1"))["kind"], "dep");
}

TEST(BoardFeedSlow, PlanCacheAges)
{
    Board b;
    b.sky.add("REL1", "EGLL", "KJFK", true);
    b.sky.add("OTH1", "LFPG", "EDDF", false);
    b.sky.add("NOFP1", "EGLL", "KJFK", true);
    b.sky.setPlan("NOFP1", "#FP;NOFP1;;;");
    ASSERT_TRUE(b.h->waitReady());
    EventFeed feed(b.h->port());
    ASSERT_TRUE(feed.waitState(hasStrips({"REL1"}), 15s));
    // Two relevant fetches, three missing-plan fetches and a dozen passes; the
    // foreign plan would need 60 s.
    ASSERT_TRUE(waitUntil(
        [&] {
            return b.sky.requestsFor("#FP;REL1").size() >= 2 && b.sky.requestsFor("#FP;NOFP1").size() >= 3 &&
                   b.sky.requestsFor("#TRPOS;REL1").size() >= 12;
        },
        60s));

    auto gaps = [&](const std::string& line) {
        std::vector<double> g;
        auto r = b.sky.requestsFor(line);
        for (std::size_t i = 1; i < r.size(); ++i)
            g.push_back(seconds(r[i].at - r[i - 1].at));
        return g;
    };
    // With a pass every 2 s, a plan is fetched at the first pass after its age
    // passed the limit: after more than 8 s, but within one more pass.
    auto none = gaps("#FP;NOFP1");
    ASSERT_GE(none.size(), 2u);
    for (double g : none) {
        EXPECT_GT(g, 7.9);
        EXPECT_LT(g, 11.5);
    }
    auto rel = gaps("#FP;REL1");
    ASSERT_EQ(rel.size(), 1u);
    EXPECT_GT(rel[0], 19.9);
    EXPECT_LT(rel[0], 23.5);
    EXPECT_EQ(b.sky.requestsFor("#FP;OTH1").size(), 1u);
    // Positions are asked every pass, and only for relevant aircraft.
    EXPECT_GE(b.sky.requestsFor("#TRPOS;REL1").size(), 12u);
    EXPECT_EQ(b.sky.requestsFor("#TRPOS;OTH1").size(), 0u);
    EXPECT_EQ(b.sky.requestsFor("#TRPOS;NOFP1").size(), 0u);
}

TEST(BoardFeed, OnlyTheFirst200AreLookedAt)
{
    Board b;
    for (int i = 0; i < 250; ++i)
        b.sky.add("T" + std::to_string(i), "EGLL", "KJFK", true);
    ASSERT_TRUE(b.h->waitReady());
    EventFeed feed(b.h->port());
    auto s = feed.waitState([](const json& s) { return s["strips"].is_array() && !s["strips"].empty(); }, 20s);
    ASSERT_TRUE(s);
    ASSERT_EQ((*s)["strips"].size(), 200u);
    EXPECT_EQ((*s)["strips"][0]["cs"], "T0");
    EXPECT_EQ((*s)["strips"][199]["cs"], "T199");
    for (int i = 200; i < 250; ++i) {
        EXPECT_TRUE(b.sky.requestsFor("#FP;T" + std::to_string(i)).empty()) << i;
        EXPECT_TRUE(b.sky.requestsFor("#TRPOS;T" + std::to_string(i)).empty()) << i;
    }

    // Ten thousand aircraft: still 200 strips, and the passes go on.
    std::string big = "#TR";
    for (int i = 0; i < 10'000; ++i)
        big += ";X" + std::to_string(i) + "|1|2|3";
    b.sky.setTrafficReply(big);
    for (int i = 0; i < 200; ++i) {
        b.sky.setPlan("X" + std::to_string(i), Sky::plan("X" + std::to_string(i), "LFPG", "EGLL"));
        b.sky.setPosition("X" + std::to_string(i), Sky::position("X" + std::to_string(i), false));
    }
    auto x = feed.waitState([](const json& s) { return s["strips"].size() == 200 && s["strips"][0]["cs"] == "X0"; }, 20s);
    ASSERT_TRUE(x);
    EXPECT_EQ((*x)["strips"][199]["cs"], "X199");
    EXPECT_TRUE(b.sky.requestsFor("#FP;X200").empty());
}

TEST(BoardFeed, SlowerPartEvery8sKeepsLastKnownValues)
{
    Board b;
    b.sky.add("DEP1", "EGLL", "KJFK", true);
    b.sky.setFixed("#ATIS", "#ATIS;K;EGLL;27R;27L;6000;70");
    b.sky.setFixed("#CTRLRWY", "#CTRL;EGKK;26L"); // no setting for EGLL: the ATIS runways stand
    b.sky.setFixed("#CONN", "#CONN;EGLL_TWR");
    b.sky.setFixed("#METAR", "#METAR;EGLL 121250Z 27010KT 9999 FEW040 12/05 Q0998 NOSIG");
    ASSERT_TRUE(b.h->waitReady());
    EventFeed feed(b.h->port());
    auto s = feed.waitState([](const json& s) { return s["station"] == "EGLL_TWR"; }, 15s);
    ASSERT_TRUE(s);
    EXPECT_EQ((*s)["atis"], "K");
    EXPECT_EQ((*s)["depRwys"], json::array({"27L"}));
    EXPECT_EQ((*s)["arrRwys"], json::array({"27R"}));
    EXPECT_EQ((*s)["qnh"], 998);
    EXPECT_EQ((*s)["metar"], "EGLL 121250Z 27010KT 9999 FEW040 12/05 Q0998 NOSIG");

    // Unfitting answers change nothing; the runway setting wins once it names EGLL.
    b.sky.setFixed("#ATIS", "#ATIS;B;EGKK;26L;26L");
    b.sky.setFixed("#CONN", "#CONN;not a station!");
    b.sky.setFixed("#METAR", "");
    b.sky.setFixed("#CTRLRWY", "#CTRLRWY;EGLL;09L;09R");
    auto r = feed.waitState([](const json& s) { return s["depRwys"] == json::array({"09L"}); }, 20s);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["arrRwys"], json::array({"09R"}));
    EXPECT_EQ((*r)["atis"], "K");
    EXPECT_EQ((*r)["station"], "EGLL_TWR");
    EXPECT_EQ((*r)["qnh"], 998);
    EXPECT_EQ((*r)["metar"], "EGLL 121250Z 27010KT 9999 FEW040 12/05 Q0998 NOSIG");

    // The four are asked in this order, never twice within 8 s.
    auto all = b.sky.requests();
    std::vector<std::string> slow;
    for (const auto& q : all)
        if (q.line == "#ATIS" || q.line == "#CTRLRWY" || q.line == "#CONN" || q.line == "#METAR;EGLL")
            slow.push_back(q.line);
    ASSERT_GE(slow.size(), 8u);
    for (std::size_t i = 0; i + 3 < slow.size(); i += 4)
        EXPECT_EQ(std::vector<std::string>(slow.begin() + i, slow.begin() + i + 4),
                  (std::vector<std::string>{"#ATIS", "#CTRLRWY", "#CONN", "#METAR;EGLL"}));
    auto atis = b.sky.requestsFor("#ATIS");
    for (std::size_t i = 1; i < atis.size(); ++i)
        EXPECT_GT(seconds(atis[i].at - atis[i - 1].at), 7.9);
    EXPECT_GE(b.sky.requestsFor("#TR").size(), (atis.size() - 1) * 4 + 1); // the fast part runs every pass
}

TEST(BoardFeed, TrafficReplyShapesAndLostLink)
{
    Board b;
    b.sky.add("DEP1", "EGLL", "KJFK", true);
    ASSERT_TRUE(b.h->waitReady());
    EventFeed feed(b.h->port());
    auto first = feed.waitState(hasStrips({"DEP1"}), 15s);
    ASSERT_TRUE(first);

    // Error line, then silence: the strips and their time stay.
    b.sky.setTrafficReply("@ERR unknown command");
    std::size_t from = feed.count();
    ASSERT_TRUE(b.peer.waitForLine("#TR"));
    ASSERT_TRUE(feed.waitItems(from + 3, 20s));
    b.sky.setTrafficReply("");
    ASSERT_TRUE(feed.waitItems(from + 5, 30s));
    auto kept = feed.states().back();
    EXPECT_EQ(callsigns(kept), std::vector<std::string>{"DEP1"});
    EXPECT_GT(feed.count(), from + 2); // every pass still broadcasts
    auto lastTime = kept["time"];
    for (std::size_t i = from + 2; i < feed.states().size(); ++i)
        EXPECT_EQ(feed.states()[i]["time"], lastTime);

    // An empty list empties the board.
    b.sky.setTrafficReply("#TR");
    auto empty = feed.waitState([](const json& s) { return s["strips"].is_array() && s["strips"].empty(); }, 15s);
    ASSERT_TRUE(empty);
    EXPECT_GT(empty->at("time").get<std::int64_t>(), lastTime.get<std::int64_t>());

    // The link goes: the last strips stay, with the error text.
    b.sky.setTraffic({});
    b.sky.add("DEP1", "EGLL", "KJFK", true);
    ASSERT_TRUE(feed.waitState(hasStrips({"DEP1"}), 15s, feed.count()));
    b.peer.stop();
    std::string err = "Cannot reach Aurora on port " + std::to_string(b.peer.port()) + ": ";
    auto down = feed.waitState([&](const json& s) { return s["connected"] == false && s["auroraErr"].get<std::string>().rfind(err, 0) == 0; }, 20s);
    ASSERT_TRUE(down);
    EXPECT_EQ(callsigns(*down), std::vector<std::string>{"DEP1"});
    EXPECT_EQ((*down)["station"], "");
    expectWellFormed(*down);
}

TEST(BoardFeed, HostileRepliesNeverBreakThePoll)
{
    Board b;
    std::mt19937 rng(7);
    std::mutex rngLock;
    // Aurora gone mad: every reply is random in shape, some a megabyte long.
    b.peer.script([&](const std::string& line) -> std::optional<std::string> {
        std::lock_guard lock(rngLock);
        std::string head = line.substr(0, line.find(';'));
        std::string cs = line.find(';') == std::string::npos ? "" : line.substr(line.find(';') + 1);
        switch (rng() % 12) {
        case 0: return "#XX;stray\r\n" + head + ";" + cs + "\r\n"; // a stray line first
        case 1: return std::string("\r\n");                            // empty line
        case 2: return std::string("@ERR unknown command\r\n");
        case 3: return head + "\r\n";                                  // bare head
        case 4: return head + ";" + cs + std::string(1 << 20, ';') + "\r\n";
        case 5: return head + ";" + cs + ";" + std::string(2 << 20, 'Q') + "\r\n";
        case 6: return "$" + std::string(100, '\xff') + "\r\n";
        case 7: {                                                      // non-numbers everywhere
            std::string r = head + ";" + cs;
            for (int i = 0; i < 25; ++i)
                r += i == 0 ? ";EGLL" : (i == 1 ? ";EGLL" : ";nan\"\\\x01\xc3");
            return r + "\r\n";
        }
        case 8: {
            std::string r = "#TR";
            for (int i = 0; i < 10'000; ++i)
                r += ";Z" + std::to_string(i) + (i % 3 ? "|" : "") ;
            return r + "\r\n";
        }
        case 9: return head + ";" + cs + ";EGLL;EGLL;;1e999;-0;;;;;;;;;;;;;;;;\r\n";
        case 10: return std::string("#TR;  | ;|;;A|B|C\r\n");
        default: return head + ";" + cs + ";;;;;;;;;;;;;;;;;;;;;1\r\n";
        }
    });
    ASSERT_TRUE(b.h->waitReady());
    EventFeed feed(b.h->port());
    // Six whole passes through the scripted nonsense, however long the machine takes.
    ASSERT_TRUE(feed.waitItems(6, 90s));
    EXPECT_TRUE(b.h->running());
    auto states = feed.states();
    ASSERT_GE(states.size(), 6u);
    for (const auto& s : states) {
        ASSERT_FALSE(s.is_discarded());
        expectWellFormed(s);
    }
    // Still answering and still polling.
    auto ping = b.h->client()->Get("/ping");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->status, 200);
    std::size_t n = feed.count();
    EXPECT_TRUE(feed.waitItems(n + 1, 20s));
}

TEST(BoardFeedSlow, PingAfterFifteenQuietSeconds)
{
    Board b({}, {}, 40); // one pass at start, the next after 40 s
    ASSERT_TRUE(b.h->waitReady());
    EventFeed feed(b.h->port());
    ASSERT_TRUE(feed.waitItems(1, 5s));
    auto pings = [&] {
        int n = 0;
        for (const auto& i : feed.items())
            n += i.ping;
        return n;
    };
    waitUntil([&] { return pings() >= 2; }, 40s, 200ms);
    auto items = feed.items();
    // The first ping comes 15 s after the last event, and the next 15 s later.
    std::size_t firstPing = 0;
    while (firstPing < items.size() && !items[firstPing].ping)
        ++firstPing;
    ASSERT_LT(firstPing + 1, items.size());
    ASSERT_GT(firstPing, 0u);
    double quiet = seconds(items[firstPing].at - items[firstPing - 1].at);
    EXPECT_GT(quiet, 14.5);
    EXPECT_LT(quiet, 17.0);
    EXPECT_TRUE(items[firstPing + 1].ping);
    double next = seconds(items[firstPing + 1].at - items[firstPing].at);
    EXPECT_GT(next, 14.5);
    EXPECT_LT(next, 17.0);
}

TEST(BoardFeed, ClosedStreamsGiveBackTheirWorkers)
{
    Board b;
    b.sky.add("DEP1", "EGLL", "KJFK", true);
    ASSERT_TRUE(b.h->waitReady());
    // More streams than the server has workers, one after another, each closed
    // after its first event. Were a closed stream to keep its worker, the later
    // ones would never be served.
    for (int i = 0; i < 300; ++i) {
        EventFeed f(b.h->port());
        ASSERT_TRUE(f.waitItems(1, 30s)) << "stream " << i;
        f.close();
    }
    EventFeed last(b.h->port());
    EXPECT_TRUE(last.waitState(hasStrips({"DEP1"}), 30s));
    auto ping = b.h->client()->Get("/ping");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->status, 200);
}

TEST(BoardFeed, OpenStreamsNeverStarveTheRequests)
{
    // More open streams than the old pool had workers, all from one peer: past the
    // caps a device meets, which are lifted here.
    Board b({}, {{"HYD_TEST_STREAMS_PER_PEER", "300"}, {"HYD_TEST_STREAMS_IN_ALL", "300"}});
    b.sky.add("DEP1", "EGLL", "KJFK", true);
    ASSERT_TRUE(b.h->waitReady());
    std::vector<std::unique_ptr<EventFeed>> feeds;
    for (int i = 0; i < 300; ++i)
        feeds.push_back(std::make_unique<EventFeed>(b.h->port()));
    for (auto& f : feeds)
        ASSERT_TRUE(f->waitItems(1, 30s));
    auto c = b.h->client();
    c->set_read_timeout(5, 0);
    auto status = c->Get("/launcher/status");
    ASSERT_TRUE(status) << "the launcher status did not answer";
    EXPECT_EQ(status->status, 200);
    auto cmd = c->Post("/api/cmd", httplib::Headers{{"X-Strips", "1"}}, R"({"op":"assume","cs":"DEP1"})",
                       "application/json");
    ASSERT_TRUE(cmd) << "the strip command did not answer";
    EXPECT_EQ(cmd->status, 200);
    // Every stream still gets the next State.
    std::size_t n = feeds.back()->count();
    EXPECT_TRUE(feeds.back()->waitItems(n + 1, 10s));
}

TEST(BoardFeed, PositionsEndpoint)
{
    Board b({}, {}, 40); // no poll between the requests below
    ASSERT_TRUE(b.h->waitReady());
    EventFeed feed(b.h->port());
    ASSERT_TRUE(feed.waitItems(1, 5s));
    auto cli = b.h->client();
    std::string host = "127.0.0.1:" + std::to_string(b.h->port());
    httplib::Headers guard{{"X-Strips", "1"}};

    struct Case { std::string body; httplib::Headers headers; int status; std::string reply; };
    std::string longObject = R"({"positions":["AIR"],"pad":")" + std::string(1000, 'x') + "\"}";
    const Case cases[] = {
        {R"({"positions":["GMC"]})", {}, 403, R"({"error":"forbidden"})"},
        {R"({"positions":["GMC"]})", {{"X-Strips", "true"}}, 403, R"({"error":"forbidden"})"},
        {R"({"positions":["GMC"]})", {{"X-Strips", "1"}, {"Origin", "null"}}, 403, R"({"error":"forbidden"})"},
        {R"({"positions":["GMC"]})", {{"X-Strips", "1"}, {"Origin", "https://" + host}}, 403, R"({"error":"forbidden"})"},
        {"{", guard, 400, R"({"error":"bad request"})"},
        {"", guard, 400, R"({"error":"bad request"})"},
        {R"(["AIR"])", guard, 400, R"({"error":"bad request"})"},
        {R"({"positions":"AIR"})", guard, 400, R"({"error":"bad request"})"},
        {R"({"positions":["AIR",1]})", guard, 400, R"({"error":"bad request"})"},
        {longObject, guard, 400, R"({"error":"bad request"})"},
        {R"({"positions":[]})", guard, 200, R"({"ok":false,"error":"Pick at least one position."})"},
        {R"({"positions":["TWR","air"]})", guard, 200, R"({"ok":false,"error":"Pick at least one position."})"},
        {R"({"positions":null})", guard, 200, R"({"ok":false,"error":"Pick at least one position."})"},
        {R"({})", guard, 200, R"({"ok":false,"error":"Pick at least one position."})"},
    };
    for (const auto& c : cases) {
        auto res = cli->Post("/api/positions", c.headers, c.body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << c.body.substr(0, 40);
        EXPECT_EQ(res->body, c.reply + "\n") << c.body.substr(0, 40);
    }
    auto get = cli->Get("/api/positions", guard);
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 403);
    // Nothing above changed the store or sent a State.
    for (const auto& s : feed.states())
        EXPECT_TRUE(s["positions"].is_null() || s["positions"] == json::array({"AIR", "GMC", "GMP"}));

    // Canonical order, exact case, no repeats; the right Origin passes; the object
    // counts when it ends within 1000 bytes, whatever follows.
    std::size_t from = feed.count();
    std::string body = R"({"positions":["APC","gmp","AIR","AIR"]})" + std::string(2000, ' ') + "junk";
    auto ok = cli->Post("/api/positions", {{"X-Strips", "1"}, {"Origin", "http://" + host}}, body, "application/json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "{\"ok\":true,\"positions\":[\"AIR\",\"APC\"]}\n");
    // Published at once, not at the next poll.
    auto s = feed.waitState([](const json& s) { return s["positions"] == json::array({"AIR", "APC"}); }, 3s, from);
    EXPECT_TRUE(s);
}
