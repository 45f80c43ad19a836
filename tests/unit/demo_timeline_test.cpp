/*
 * Checks the scripted demo traffic at chosen moments, with the airport and the time in
 * milliseconds passed in, so no test waits for a clock. Lookups start in aircraft(), which picks
 * one callsign out of demoTraffic(); fields() then splits its plan or position text. For the
 * scripted moves, momentOf() reduces a position to the five values being compared.
 */
#include <gtest/gtest.h>

#include "base/text.h"
#include "demo/timeline.h"

using namespace demo;

namespace {

DemoAircraft aircraft(const std::string& cs, DemoMs t, const std::string& airport = "EGLL")
{
    for (auto& ac : demoTraffic(airport, t))
        if (ac.name == cs)
            return ac;
    // ADD_FAILURE() marks the test failed without returning, since the fatal assertions of
    // GoogleTest work only in void functions.
    ADD_FAILURE() << "no demo aircraft " << cs;
    return {};
}

// Fields of a text whose every field is followed by ";".
std::vector<std::string> fields(const std::string& text)
{
    EXPECT_TRUE(base::endsWith(text, ";")) << text;
    auto f = base::split(text, ';');
    // The closing ";" leaves an empty piece after the last field: "a;b;" splits into "a", "b" and
    // "", and the last is dropped.
    f.pop_back();
    return f;
}

struct Moment {
    std::string hdg, trk, alt, spd, ground;
};

Moment momentOf(const std::string& cs, DemoMs t)
{
    auto f = fields(aircraft(cs, t).position);
    // Field 13 is the ground flag, "1" on the ground and "0" in the air; the first four fields are
    // in the order of Moment.
    return {f[0], f[1], f[2], f[3], f[13]};
}

} // namespace

TEST(DemoTimeline, SixAircraftInTheirOrder)
{
    std::vector<std::string> names;
    for (auto& ac : demoTraffic("EGLL", 0))
        names.push_back(ac.name);
    EXPECT_EQ(names, (std::vector<std::string>{"BAW123", "EZY45AB", "VIR12", "RYR668", "DLH7XY", "GWAZM"}));
    // The callsign list is separate from the traffic itself, and both must keep the same order.
    EXPECT_EQ(names, demoCallsigns());
}

TEST(DemoTimeline, FlightPlansNameTheAirportAndItsAlternate)
{
    struct Case { const char* cs; const char* dep; const char* dest; const char* type; const char* wake; const char* rules; };
    const Case egll[] = {
        {"BAW123", "EGLL", "EGKK", "A320", "M", "I"}, {"EZY45AB", "EGLL", "LEBL", "A20N", "M", "I"},
        {"VIR12", "EGLL", "KJFK", "B789", "H", "I"},  {"RYR668", "EIDW", "EGLL", "B738", "M", "I"},
        {"DLH7XY", "EDDF", "EGLL", "A321", "M", "I"}, {"GWAZM", "EGSS", "EGGW", "DA40", "L", "V"},
    };
    for (const auto& c : egll) {
        auto f = fields(aircraft(c.cs, 0).plan);
        // Only departure, destination, type, wake category and rules differ between aircraft; the
        // other ten fields are shared. A wrong count stops the test here.
        ASSERT_EQ(f.size(), 15u) << c.cs;
        EXPECT_EQ(f, (std::vector<std::string>{c.dep, c.dest, "EGKK", "1200", c.type, c.wake, c.rules, "S",
                                               "SDE3FGHIRWY/LB1", "F350", "N0450", "0300", "0140",
                                               "ASMOV DCT LAMDI DCT MARUM", "RMK/MOCK"}))
            << c.cs;
    }
    // Elsewhere the alternate is Heathrow, and the airport's own traffic follows it.
    auto baw = fields(aircraft("BAW123", 0, "EGKK").plan);
    // BAW123 flies from the airport to its alternate. At EGLL that is EGLL to EGKK, and at EGKK
    // the pair turns round; field 2, the alternate itself, changes along with it.
    EXPECT_EQ(baw[0], "EGKK");
    EXPECT_EQ(baw[1], "EGLL");
    EXPECT_EQ(baw[2], "EGLL");
    EXPECT_EQ(fields(aircraft("RYR668", 0, "EGKK").plan)[1], "EGKK");
    EXPECT_EQ(alternateFor("EGLL"), "EGKK");
    EXPECT_EQ(alternateFor("LFPG"), "EGLL");
    EXPECT_EQ(ownStationFor("EGKK"), "EGKK_TWR");
}

TEST(DemoTimeline, PositionTemplate)
{
    // The inner pair is squawk, then stand; DLH7XY and GWAZM have no stand.
    const std::pair<const char*, std::pair<const char*, const char*>> fixed[] = {
        {"BAW123", {"4301", "A23"}}, {"EZY45AB", {"2000", "31"}}, {"VIR12", {"1234", "D12"}},
        {"RYR668", {"3621", "B32"}}, {"DLH7XY", {"2341", ""}},    {"GWAZM", {"7000", ""}},
    };
    for (const auto& [cs, sqStand] : fixed) {
        auto f = fields(aircraft(cs, 0).position);
        // Stops the test on a wrong count, before the fixed indexes below read past the end.
        ASSERT_EQ(f.size(), demoPositionFields) << cs;
        EXPECT_EQ(f[4], "51.47");
        EXPECT_EQ(f[5], "-0.45");
        EXPECT_EQ(f[6], sqStand.first) << cs;
        // Empty in the template even where a reply from the demo world has a value: labels appear
        // in 7 to 9, the assuming station in 11 and the station of a pending transfer in 12.
        for (int i : {7, 8, 9, 10, 11, 12, 16, 18})
            EXPECT_EQ(f[i], "") << cs << " field " << i;
        EXPECT_EQ(f[14], "0");
        EXPECT_EQ(f[15], "0");
        EXPECT_EQ(f[17], "1");
        EXPECT_EQ(f[19], "0");
        EXPECT_EQ(f[20], sqStand.second) << cs;
    }
}

TEST(DemoTimeline, ScriptedMoves)
{
    struct Case { const char* cs; DemoMs t; Moment m; };
    // The times sit one millisecond either side of each change, because the limits differ. BAW123
    // is airborne at exactly 25000, while RYR668 is still flying at 45000 and lands at 45001.
    // EZY45AB moves from 60001 to 74999 with track 90 against heading 270, so tail first, and goes
    // forward from 75000. The one-hour rows check that a final state lasts.
    const Case cases[] = {
        {"BAW123", 0, {"270", "270", "0", "0", "1"}},
        {"BAW123", 24'999, {"270", "270", "0", "0", "1"}},
        {"BAW123", 25'000, {"270", "270", "1500", "180", "0"}},
        {"RYR668", 0, {"270", "270", "3000", "180", "0"}},
        {"RYR668", 45'000, {"270", "270", "3000", "180", "0"}},
        {"RYR668", 45'001, {"270", "270", "0", "0", "1"}},
        {"EZY45AB", 0, {"270", "270", "0", "0", "1"}},
        {"EZY45AB", 60'000, {"270", "270", "0", "0", "1"}},
        {"EZY45AB", 60'001, {"270", "90", "0", "4", "1"}},
        {"EZY45AB", 74'999, {"270", "90", "0", "4", "1"}},
        {"EZY45AB", 75'000, {"270", "270", "0", "14", "1"}},
        {"EZY45AB", 3'600'000, {"270", "270", "0", "14", "1"}},
        {"VIR12", 3'600'000, {"270", "270", "0", "0", "1"}},
        {"DLH7XY", 3'600'000, {"270", "270", "5000", "180", "0"}},
        {"GWAZM", 100'000, {"270", "270", "2500", "180", "0"}},
    };
    for (const auto& c : cases) {
        Moment m = momentOf(c.cs, c.t);
        // Names the aircraft and time in a failure message, since the loop runs every row through
        // the same lines.
        std::string at = std::string(c.cs) + " at " + std::to_string(c.t);
        EXPECT_EQ(m.hdg, c.m.hdg) << at;
        EXPECT_EQ(m.trk, c.m.trk) << at;
        EXPECT_EQ(m.alt, c.m.alt) << at;
        EXPECT_EQ(m.spd, c.m.spd) << at;
        EXPECT_EQ(m.ground, c.m.ground) << at;
    }
}
