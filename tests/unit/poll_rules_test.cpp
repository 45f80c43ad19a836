// The poll's decisions: plan ages, relevance and kind, the arrival filter, strip
// filling, the slower answers and the merged timer.
#include <gtest/gtest.h>

#include "board/poll_rules.h"

using namespace board;
using namespace std::chrono_literals;

namespace {

aurora::FlightPlan plan(std::string dep, std::string dest)
{
    aurora::FlightPlan p;
    p.dep = std::move(dep);
    p.dest = std::move(dest);
    return p;
}

const base::SteadyTime t0 = base::steadyNow();

} // namespace

TEST(PollRules, RelevanceAndKind)
{
    struct Case { const char* dep; const char* dest; bool all; bool rel; bool departure; };
    const Case cases[] = {
        {"EGLL", "EGKK", false, true, true},   // departure
        {"LFPG", "EGLL", false, true, false},  // arrival
        {"LFPG", "EDDF", false, false, false}, // between two others
        {"LFPG", "EDDF", true, true, true},    // all: any plan, a "dep" to its destination
        {"LFPG", "EGLL", true, true, false},   // all: arriving here stays an arrival
        {"EGLL", "EGLL", true, true, true},    // out and back is a departure
        {"EGLL", "EGLL", false, true, true},
        {"egll", "EDDF", false, false, false}, // exact comparison
        {"", "EGLL", false, true, false},
    };
    for (const auto& c : cases) {
        auto p = plan(c.dep, c.dest);
        EXPECT_EQ(planConcerns(p, "EGLL", c.all), c.rel) << c.dep << ">" << c.dest << " all=" << c.all;
        EXPECT_EQ(makeEntry(p, t0, "EGLL", c.all).rel, c.rel);
        if (c.rel) {
            EXPECT_EQ(isDeparture(p, "EGLL", c.all), c.departure) << c.dep << ">" << c.dest << " all=" << c.all;
        }
    }
    auto none = makeEntry(std::nullopt, t0, "EGLL", true);
    EXPECT_FALSE(none.has());
    EXPECT_FALSE(none.rel); // no plan concerns the board, not even with the all flag
}

TEST(PollRules, PlanAges)
{
    auto missing = makeEntry(std::nullopt, t0, "EGLL", false);
    auto relevant = makeEntry(plan("EGLL", "EGKK"), t0, "EGLL", false);
    auto other = makeEntry(plan("LFPG", "EDDF"), t0, "EGLL", false);
    struct Case { const FpEntry* e; Millis age; bool expired; };
    const Case cases[] = {
        {nullptr, 0ms, true},
        {&missing, 8000ms, false}, {&missing, 8001ms, true},
        {&relevant, 8001ms, false}, {&relevant, 20000ms, false}, {&relevant, 20001ms, true},
        {&other, 20001ms, false}, {&other, 60000ms, false}, {&other, 60001ms, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(planExpired(c.e, t0 + c.age), c.expired) << c.age.count() << "ms";
}

TEST(PollRules, ArrivalFilter)
{
    const auto keep = 1800s;
    ArrivalMemory onGroundFirst;
    EXPECT_FALSE(keepArrival(onGroundFirst, true, t0, keep));
    EXPECT_FALSE(keepArrival(onGroundFirst, true, t0 + 10s, keep));
    EXPECT_FALSE(onGroundFirst.landedAt); // never seen flying, so never landed either

    ArrivalMemory m;
    EXPECT_TRUE(keepArrival(m, false, t0, keep));
    EXPECT_TRUE(m.seenAirborne);
    EXPECT_TRUE(keepArrival(m, true, t0 + 100s, keep)); // lands: the window starts here
    EXPECT_TRUE(keepArrival(m, true, t0 + 100s + 1800s, keep));
    EXPECT_FALSE(keepArrival(m, true, t0 + 100s + 1801s, keep));
    // Airborne again (go-around, touch-and-go): back, and the window starts afresh.
    EXPECT_TRUE(keepArrival(m, false, t0 + 4000s, keep));
    EXPECT_FALSE(m.landedAt);
    EXPECT_TRUE(keepArrival(m, true, t0 + 5000s, keep));
    EXPECT_TRUE(keepArrival(m, true, t0 + 6800s, keep));
    EXPECT_FALSE(keepArrival(m, true, t0 + 6801s, keep));
}

TEST(PollRules, StripFilledFromPlanAndPosition)
{
    auto fp = aurora::readFlightPlan(
        "#FP;BAW123;EGLL;KJFK;EGKK;1230;B77W;H;I;S;SDE3FGHIRWY/LB1;F350;N0480;0300;0140;CPT UL9 STU;RMK/TCAS");
    ASSERT_TRUE(fp);
    // Field 6 empty: the squawk falls back to field 7; field 8 upper-cased; field 9
    // -2 is a landing label; field 20 absent, so the stand comes from field 16.
    auto pos = aurora::readPosition(
        "#TRPOS;BAW123;270;268.5;FL045;4.5;51.47;-0.45;;4321;h270;-2;x;EGLL_TWR;none;0;0;0;512;1");
    ASSERT_TRUE(pos);
    Strip dep = buildStrip("BAW123", *fp, *pos, true);
    EXPECT_EQ(encodeStrip(dep),
              R"({"cs":"BAW123","kind":"dep","type":"B77W","wake":"H","fr":"I","icao":"KJFK","sq":"4321",)"
              R"("stand":"512","airborne":true,"alt":"FL045","assr":"4321","cfl":"LND","route":"CPT UL9 STU",)"
              R"("fprem":"RMK/TCAS","eobt":"1230","spd":4.5,"hdg":270,"trk":268.5,"cruise":"F350",)"
              R"("asm":"EGLL_TWR","nxt":"","wp":"H270"})");
    Strip arr = buildStrip("BAW123", *fp, *pos, false);
    EXPECT_EQ(arr.kind, "arr");
    EXPECT_EQ(arr.icao, "EGLL");

    // A short plan reads its missing fields as empty; bad numbers read as 0; 0000
    // is no assigned code while it still is the squawk.
    auto shortPlan = aurora::readFlightPlan("#FP;AFR1;LFPG;EGLL");
    auto odd = aurora::readPosition("#TRPOS;AFR1;---;12kt;;;;;;0000;;;;;;1;0;0;B12;1;;0;A3");
    ASSERT_TRUE(shortPlan && odd);
    Strip s = buildStrip("AFR1", *shortPlan, *odd, false);
    EXPECT_EQ(s.sq, "0000");
    EXPECT_EQ(s.assr, "");
    EXPECT_EQ(s.hdg, 0);
    EXPECT_EQ(s.trk, 0);
    EXPECT_FALSE(s.airborne);
    EXPECT_EQ(s.stand, "A3");
    EXPECT_EQ(s.type, "");
    EXPECT_EQ(s.route, "");
}

TEST(PollRules, SlowerAnswersKeepLastKnownValues)
{
    AirportData d;
    applyAtis(d, "", "EGLL");
    applyRunways(d, "", "EGLL");
    applyStation(d, "");
    applyMetar(d, "");
    EXPECT_FALSE(d.depRwys);
    EXPECT_FALSE(d.arrRwys);

    applyAtis(d, "#ATIS;K;egll ;27R;27L:09R;6000;70", "EGLL");
    EXPECT_EQ(d.atis, "K");
    EXPECT_EQ(d.arrRwys, (std::vector<std::string>{"27R"}));
    EXPECT_EQ(d.depRwys, (std::vector<std::string>{"27L", "09R"}));

    applyAtis(d, "#ATIS;B;EGKK;26L;26L", "EGLL"); // another aerodrome's ATIS
    applyAtis(d, "@ERR unknown command", "EGLL");
    EXPECT_EQ(d.atis, "K");
    applyRunways(d, "#CTRLRWY;EGKK;26L", "EGLL"); // no setting for the airport: ATIS stays
    EXPECT_EQ(d.depRwys, (std::vector<std::string>{"27L", "09R"}));
    applyRunways(d, "#CTRL;EGKK;26L;EGLL;09L;09R", "EGLL");
    EXPECT_EQ(d.depRwys, (std::vector<std::string>{"09L"}));
    EXPECT_EQ(d.arrRwys, (std::vector<std::string>{"09R"}));

    applyAtis(d, "#ATIS;L;EGLL", "EGLL"); // missing parts read as empty lists
    EXPECT_EQ(d.atis, "L");
    EXPECT_EQ(d.depRwys, std::vector<std::string>{});

    applyStation(d, "#CONN;EGLL_TWR");
    applyStation(d, "#CONN;bad station!");
    applyStation(d, "#CONN;");
    EXPECT_EQ(d.station, "EGLL_TWR");
    applyStation(d, "#CTRL; EGLL_N_APP ");
    EXPECT_EQ(d.station, "EGLL_N_APP");

    applyMetar(d, "#METAR;EGLL 121250Z 27010KT 9999 FEW040 12/05 Q0998 NOSIG ");
    EXPECT_EQ(d.metar, "EGLL 121250Z 27010KT 9999 FEW040 12/05 Q0998 NOSIG");
    EXPECT_EQ(d.qnh, 998);
    applyMetar(d, "#METAR;EGLL 121320Z NIL"); // text changes, no Q group: QNH stays
    EXPECT_EQ(d.metar, "EGLL 121320Z NIL");
    EXPECT_EQ(d.qnh, 998);
    applyMetar(d, "$ no metar Q1013 Q1020"); // not a "#" reply: only the QNH, the first group
    EXPECT_EQ(d.metar, "EGLL 121320Z NIL");
    EXPECT_EQ(d.qnh, 1013);
    applyMetar(d, "#METAR"); // no ";": no text
    EXPECT_EQ(d.metar, "EGLL 121320Z NIL");
}

TEST(PollRules, TicksMerge)
{
    const Millis p = 4000ms;
    struct Case { Millis takenAt; std::int64_t next; };
    const Case cases[] = {
        {4000ms, 2},  // on time
        {4010ms, 2},  // woke a little late
        {8000ms, 3},
        {13500ms, 4}, // a long pass swallowed the ticks at 8 s and 12 s: next at 16 s
        {0ms, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextTickAfter(t0, p, t0 + c.takenAt), c.next) << c.takenAt.count();
}

// A sleep that wakes up to a millisecond early, as mingw's does, must not let the
// loop count the tick it woke for as the one before and run its pass again.
TEST(PollRules, ATickIsTakenOnlyOnceItsDeadlinePassed)
{
    const Millis p = 2000ms;
    base::SteadyTime clock = t0;
    int sleeps = 0;
    auto now = [&] { return clock; };
    auto wakesEarly = [&](base::SteadyTime until) {
        ++sleeps;
        clock = until - (sleeps == 1 ? 900us : 0us);
    };
    std::vector<std::int64_t> taken;
    std::int64_t next = 1;
    for (int pass = 0; pass < 3; ++pass) {
        sleeps = 0;
        sleepPast(t0 + next * p, now, wakesEarly);
        EXPECT_GE(clock, t0 + next * p);
        EXPECT_EQ(sleeps, 2) << "woke early once, so slept again";
        next = nextTickAfter(t0, p, clock);
        taken.push_back(next);
    }
    EXPECT_EQ(taken, (std::vector<std::int64_t>{2, 3, 4}));

    sleeps = 0;
    sleepPast(clock - 1ms, now, wakesEarly); // already past: no sleep at all
    EXPECT_EQ(sleeps, 0);
}
