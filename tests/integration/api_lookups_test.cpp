// The lookup endpoints over real HTTP against a scripted Aurora: what each asks,
// how it shapes the answer, the nearby distances, order, limits and cache.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <thread>

#include "integration/api_support.h"
#include "support/halyard_process.h"
#include "support/wait.h"

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

// Fields 0-20 of a position at lat/lon; "ground" 1, stand in field 16 only.
std::string positionAt(const std::string& cs, double lat, double lon)
{
    // Fields count from the value after the callsign: lat and lon are 4 and 5, squawk 6, assigned
    // code 7, cleared level 9, ground 13, stand 16. Seven decimals of a degree are about 0.000006
    // nm, so printing cannot push a distance across a limit or a rounding step.
    char buf[256];
    std::snprintf(buf, sizeof buf, "#TRPOS;%s;90;91;FL050;250.5;%.7f;%.7f;7000;4521;lam;350;x;;;1;0;0;B32", cs.c_str(),
                  lat, lon);
    return buf;
}

// A latitude this many nautical miles north of lat on the program's sphere.
double northOf(double lat, double nm) { return lat + nm / 3440.065 * 57.29577951308232; }

// Keeps the order of the answer, so a comparison with the result checks sorting as well as
// membership.
std::vector<std::string> callsignsOf(const json& ac)
{
    std::vector<std::string> out;
    for (auto& a : ac)
        out.push_back(a["cs"]);
    return out;
}

// The nearby list's cache lasts 2 s instead of 4: long enough for a second
// request at once to be answered from it, short enough to wait out.
constexpr int nearbyCacheMs = 2000;

class Lookups : public ProgramOnPeer<Lookups> {
public:
    // Hides the base's empty version. It has to be public: ProgramOnPeer calls it as
    // Suite::environment(), and a base class cannot reach a protected member of its derived class.
    static std::map<std::string, std::string> environment()
    {
        return {{"HYD_TEST_NEARBY_CACHE_MS", std::to_string(nearbyCacheMs)}};
    }

protected:
    // Each call uses a client of its own. A request that fails outright comes back as status 0
    // with an empty body, so the checks fail instead of reading a missing result.
    static ApiReply get(const std::string& path) { return toReply(patientClient(h->port())->Get(path)); }

};

} // namespace

TEST_F(Lookups, AircraftDetails)
{
    replies->line("#FP;BAW123", "#FP;BAW123;EGLL;EGKK;;1200;A320;M;I;S;X;F350;N0450;0100;0200; DVR L9 ;RMK/TCAS");
    // Field 6 is empty, so "sq" takes the assigned code 4521 from field 7. The level -1 reads
    // "APP", the waypoint h270 is put in capitals and the station in field 11 loses its spaces,
    // while the plan's route keeps them. Stand 531 in field 20 wins over 512 in field 16.
    replies->line("#TRPOS;BAW123",
                  "#TRPOS;BAW123;270;268;1200;140;51.47;-0.45;;4521;h270;-1;x; EGLL_TWR ;EGLL_APP;0;0;0;512;1;;0;531");
    // The poll shares this peer, so only lines after this point count, and they are searched for
    // the two questions instead of compared as a whole.
    size_t from = peer->lines().size();
    auto r = get("/api/ac?cs=%20baw123%20");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, json({{"ok", true},        {"type", "A320"},     {"wake", "M"},          {"fr", "I"},
                            {"dep", "EGLL"},     {"arr", "EGKK"},      {"route", " DVR L9 "},  {"fprem", "RMK/TCAS"},
                            {"cruise", "F350"},  {"sq", "4521"},       {"assr", "4521"},       {"cfl", "APP"},
                            {"stand", "531"},    {"asm", "EGLL_TWR"},  {"nxt", "EGLL_APP"},    {"wp", "H270"},
                            {"airborne", true}})
                          .dump() +
                          "\n");
    auto sent = linesSince(*peer, from);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "#FP;BAW123"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "#TRPOS;BAW123"), sent.end());

    // No flight plan: empty plan members, labels still read; stand from field 16.
    replies->line("#FP;EZY1", "#FP;EZY1");
    // Field 13 is "yes", not "1", and still means on the ground. The code 0000 in field 7 fills
    // the empty squawk but is not reported as an assigned code, so "assr" stays empty.
    replies->line("#TRPOS;EZY1", "#TRPOS;EZY1;0;0;0;0;51;0;;0000;;0;;;;yes;0;0;B4");
    r = get("/api/ac?cs=ezy1");
    EXPECT_EQ(r.json["ok"], true);
    EXPECT_EQ(r.json["type"], "");
    EXPECT_EQ(r.json["route"], "");
    EXPECT_EQ(r.json["sq"], "0000");
    EXPECT_EQ(r.json["assr"], "");
    EXPECT_EQ(r.json["stand"], "B4");
    EXPECT_EQ(r.json["airborne"], false);

    // Three position fields are too few to use, and the aircraft is reported as not found.
    replies->line("#TRPOS;NONE1", "#TRPOS;NONE1;1;2;3");
    r = get("/api/ac?cs=NONE1");
    EXPECT_EQ(r.body, "{\"ok\":false,\"error\":\"not found\"}\n");
}

TEST_F(Lookups, BadCallsignsSendNothing)
{
    size_t from = peer->lines().size();
    // In turn: no callsign, an empty one, one character, a semicolon or line end that would start
    // a new field or line towards Aurora, and eleven characters. The path lookup also refuses the
    // outer spaces that /api/ac trims away, a "#" and a non-ASCII letter.
    for (const char* q : {"/api/ac", "/api/ac?cs=", "/api/ac?cs=B", "/api/ac?cs=BAW1%3B%23TRRE", "/api/ac?cs=BAW1%0D%0A%23TRRE",
                          "/api/ac?cs=ABCDEFGHIJK", "/api/path?cs=%20baw123%20", "/api/path", "/api/path?cs=BAW%231",
                          "/api/path?cs=%C3%A9A"}) {
        auto r = get(q);
        EXPECT_EQ(r.status, 400) << q;
        EXPECT_EQ(r.body, "{\"error\":\"bad callsign\"}\n") << q;
    }
    // Poll lines may arrive meanwhile, so the log need not be empty. Seven characters match both
    // "#TRPATHA" and "#TRPATHL", which also catches callsigns that do not contain BAW1.
    for (auto& l : linesSince(*peer, from)) {
        EXPECT_EQ(l.find("BAW1"), std::string::npos) << l;
        EXPECT_NE(l.substr(0, 7), "#TRPATH") << l;
    }
}

TEST_F(Lookups, RouteFixes)
{
    // A reply headed "#TRPATHL" is taken for "#TRPATHA".
    replies->line("#TRPATHA;BAW123", "#TRPATHL;BAW123;ASMOV2W 27L;-;EGLL;-;ASMOV;1210;LAMDI;1215;MARUM;1220");
    // The "-" entries and the times such as 1210 are dropped, while "ASMOV2W 27L" keeps its inner
    // space.
    auto r = get("/api/path?cs=baw123");
    EXPECT_EQ(r.body, R"({"fixes":["ASMOV2W 27L","EGLL","ASMOV","LAMDI","MARUM"]})" "\n");

    // An error line sends the second form.
    replies->line("#TRPATHA;BAW124", "@ERR unknown command");
    // Only the part before a colon is a name, so "DVR:51.1:1.3" gives DVR and "KONAN:x" gives
    // KONAN. The numbers, the time 12:30Z, the second DVR and the blank entry are left out.
    replies->line("#TRPATHL;BAW124", "#TRPATHL;BAW124;DVR:51.1:1.3;1234;12:30Z;51.2;DVR;KONAN:x; ;");
    size_t from = peer->lines().size();
    r = get("/api/path?cs=BAW124");
    EXPECT_EQ(r.body, R"({"fixes":["DVR","KONAN"]})" "\n");
    auto sent = linesSince(*peer, from);
    std::vector<std::string> path;
    for (auto& l : sent)
        if (l.substr(0, 7) == "#TRPATH")
            path.push_back(l);
    // Exact equality also proves the order, and that neither form was sent twice.
    EXPECT_EQ(path, (std::vector<std::string>{"#TRPATHA;BAW124", "#TRPATHL;BAW124"}));

    // When both forms fail, the answer is an empty list with no "error" member, unlike the answer
    // when the link is down.
    replies->line("#TRPATHA;BAW125", "@ERR");
    replies->line("#TRPATHL;BAW125", "@ERR");
    EXPECT_EQ(get("/api/path?cs=BAW125").body, "{\"fixes\":[]}\n");
}

TEST_F(Lookups, Controllers)
{
    // 18500 lacks its leading 1 and becomes 118.500; 129430 only gains its point; 121.900 is
    // trimmed and kept. A missing frequency or 0 leaves "f" empty but keeps the station, whereas
    // "X:1" and the nameless ":18000" disappear.
    replies->line("#ATCT", "#ATCT;EGLL_TWR:18500; EGLL_GND : 121.900 ;LON_S_CTR:129430;X:1;EGLL_DEL;:18000;EGLL_ATIS:0;");
    auto r = get("/api/ctrls");
    EXPECT_EQ(r.body, json({{"ctrls",
                             {{{"n", "EGLL_TWR"}, {"f", "118.500"}},
                              {{"n", "EGLL_GND"}, {"f", "121.900"}},
                              {{"n", "LON_S_CTR"}, {"f", "129.430"}},
                              {{"n", "EGLL_DEL"}, {"f", ""}},
                              {{"n", "EGLL_ATIS"}, {"f", ""}}}}})
                              .dump() +
                          "\n");

    // "#ATCT" without a list, or an error line, falls back to "#ATC".
    for (const char* atct : {"#ATCT", "@ERR unknown command"}) {
        replies->line("#ATCT", atct);
        replies->line("#ATC", "#ATC;EGKK_APP:26825");
        // Taken anew in each round, or the "#ATC" sent in the first round would satisfy the
        // second.
        size_t from = peer->lines().size();
        EXPECT_EQ(get("/api/ctrls").body, R"({"ctrls":[{"n":"EGKK_APP","f":"126.825"}]})" "\n") << atct;
        auto sent = linesSince(*peer, from);
        EXPECT_NE(std::find(sent.begin(), sent.end(), "#ATC"), sent.end()) << atct;
    }
    replies->line("#ATCT", "@ERR");
    replies->line("#ATC", "@ERR");
    EXPECT_EQ(get("/api/ctrls").body, "{\"ctrls\":[]}\n");
}

TEST_F(Lookups, NearbyDistancesOrderAndCache)
{
    // These must agree with the program's own position for EGLL, since the distances below are
    // measured from there and the margins are only hundredths of a mile.
    const double lat = 51.4706, lon = -0.4619;
    // Replaces the empty default list. The text after "|" is not part of the callsign, and blank
    // entries are skipped.
    replies->head("#TR", "#TR;ZZZ1|a;FAR1;NEAR1; | ;BBB2;AAA2;SHORT1;ORIGIN1;");
    replies->line("#TRPOS;NEAR1", positionAt("NEAR1", northOf(lat, 29.96), lon));
    // 30.04 would round to 30 like NEAR1's 29.96, yet FAR1 is left out: the limit is applied to
    // the distance before rounding.
    replies->line("#TRPOS;FAR1", positionAt("FAR1", northOf(lat, 30.04), lon));
    // A position of 0,0 counts as unknown: the aircraft escapes the distance limit, gets -1 and is
    // listed after those with a distance.
    replies->line("#TRPOS;ZZZ1", positionAt("ZZZ1", 0, 0));
    replies->line("#TRPOS;ORIGIN1", positionAt("ORIGIN1", 0, 0));
    replies->line("#TRPOS;AAA2", positionAt("AAA2", northOf(lat, 10.02), lon));
    // BBB2 is nearer, 9.98 against 10.02, but both round to 10, so the callsign decides and AAA2
    // comes first.
    replies->line("#TRPOS;BBB2", positionAt("BBB2", northOf(lat, 9.98), lon));
    replies->line("#TRPOS;SHORT1", "#TRPOS;SHORT1;1;2");
    // Gives every aircraft without a line of its own an immediate reply with no plan, so neither
    // the lookup nor the poll waits out a silence for each.
    replies->head("#FP", "#FP;X");
    replies->line("#FP;NEAR1", "#FP;NEAR1;EGLL;EHAM;;1200;B738;M;I;S;X;F240;N0450;0100;0200;DVR;");

    auto first = get("/api/nearby");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.json["ok"], true);
    EXPECT_EQ(first.json["known"], true);
    EXPECT_EQ(callsignsOf(first.json["ac"]),
              (std::vector<std::string>{"AAA2", "BBB2", "NEAR1", "ORIGIN1", "ZZZ1"}));
    auto& near = first.json["ac"][2];
    // Compared as text because JSON equality would take 30 and 30.0 as the same number.
    EXPECT_EQ(near.dump(), json({{"cs", "NEAR1"},
                                 {"type", "B738"},
                                 {"wake", "M"},
                                 {"fr", "I"},
                                 {"dep", "EGLL"},
                                 {"arr", "EHAM"},
                                 {"route", "DVR"},
                                 {"cruise", "F240"},
                                 {"sq", "7000"},
                                 {"assr", "4521"},
                                 {"cfl", "350"},
                                 {"stand", "B32"},
                                 {"alt", "FL050"},
                                 {"spd", 250.5},
                                 {"ground", true},
                                 {"dist", 30}})
                               .dump());
    EXPECT_EQ(first.json["ac"][0]["dist"].dump(), "10");
    EXPECT_EQ(first.json["ac"][3]["dist"].dump(), "-1");

    // Within the cache's age the same airport gets the same answer without asking
    // Aurora; once it has passed, Aurora is asked again.
    replies->head("#TR", "#TR;NEW1;");
    replies->line("#TRPOS;NEW1", positionAt("NEW1", lat, lon));
    auto cached = get("/api/nearby");
    EXPECT_EQ(cached.body, first.body);

    ApiReply fresh;
    // Asking every 100 ms also shows that a cached answer does not renew its age, or it would
    // never change. The reply that ended the wait is kept for the checks below.
    EXPECT_TRUE(waitUntil([&] { return (fresh = get("/api/nearby")).body != first.body; }, 30s, 100ms))
        << "the cached answer never aged";
    EXPECT_EQ(callsignsOf(fresh.json["ac"]), (std::vector<std::string>{"NEW1"}));
    EXPECT_EQ(fresh.json["ac"][0]["dist"].dump(), "0");

    // No traffic list is no answer, once the fresh one has aged too.
    replies->head("#TR", "@ERR unknown command");
    const std::string noList = "{\"ok\":false,\"error\":\"No traffic list from Aurora\"}\n";
    ApiReply last;
    // The first answer that differs from the fresh one must already be the error, with no other
    // list in between.
    EXPECT_TRUE(waitUntil([&] { return (last = get("/api/nearby")).body != fresh.body; }, 30s, 100ms));
    EXPECT_EQ(last.body, noList);
}

TEST(LookupsElsewhere, UnknownAirportListsEveryAircraftByCallsign)
{
    AuroraPeer peer;
    Replies replies;
    // Must come before the heads below, because attach() clears all replies first.
    replies.attach(peer);
    // 160 aircraft, listed from C159 down: only the first 150 (C159..C010) are examined.
    std::string tr = "#TR";
    for (int i = 159; i >= 0; --i) {
        char cs[8];
        // Three digits make alphabetical order the same as numerical order.
        std::snprintf(cs, sizeof cs, "C%03d", i);
        tr += ";" + std::string(cs);
    }
    replies.head("#TR", tr);
    // The callsign X is replaced by the one asked about, so one reply serves all 160 aircraft.
    replies.head("#TRPOS", positionAt("X", 51.0, -0.4));
    replies.head("#FP", "#FP;X");
    HalyardProcess h({"-nobrowser", "-airport", "LFPG", "-aurora-port", std::to_string(peer.port())});
    ASSERT_TRUE(h.waitReady());
    // Without the link, the lookup would answer "Aurora not connected" instead of a list.
    ASSERT_TRUE(h.waitForLog("Connected to Aurora"));

    auto r = toReply(patientClient(h.port())->Get("/api/nearby"));
    EXPECT_EQ(r.json["ok"], true);
    EXPECT_EQ(r.json["known"], false);
    auto cs = callsignsOf(r.json["ac"]);
    ASSERT_EQ(cs.size(), 60u);
    // The order of steps shows here: the first 150 are taken, sorted, then cut to 60. Sorting
    // first would start at C000, and cutting to 60 first would start at C100.
    EXPECT_EQ(cs.front(), "C010");
    EXPECT_EQ(cs.back(), "C069");
    for (auto& a : r.json["ac"])
        EXPECT_EQ(a["dist"].dump(), "-1");
    auto again = toReply(patientClient(h.port())->Get("/api/nearby"));
    EXPECT_EQ(again.body, r.body);
}

TEST(LookupsOffline, LinkDown)
{
    ClosedPort aurora;
    HalyardProcess h({"-nobrowser", "-airport", "EGLL", "-aurora-port", aurora.text()});
    ASSERT_TRUE(h.waitReady());
    auto c = patientClient(h.port());
    // The lookups for an aircraft and for nearby traffic report "ok" false, while the two list
    // lookups keep their empty list beside the error.
    EXPECT_EQ(toReply(c->Get("/api/ac?cs=BAW1")).body, "{\"ok\":false,\"error\":\"Aurora not connected\"}\n");
    EXPECT_EQ(toReply(c->Get("/api/nearby")).body, "{\"ok\":false,\"error\":\"Aurora not connected\"}\n");
    EXPECT_EQ(toReply(c->Get("/api/ctrls")).body, "{\"ctrls\":[],\"error\":\"Aurora not connected\"}\n");
    EXPECT_EQ(toReply(c->Get("/api/path?cs=BAW1")).body, "{\"fixes\":[],\"error\":\"Aurora not connected\"}\n");
    // The callsign rule answers first.
    EXPECT_EQ(toReply(c->Get("/api/path?cs=x")).status, 400);
    // Any method reaches the lookups.
    EXPECT_EQ(toReply(c->Post("/api/ctrls", "", "text/plain")).body, "{\"ctrls\":[],\"error\":\"Aurora not connected\"}\n");
}
