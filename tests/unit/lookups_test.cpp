// The lookup endpoints' pure parts: distances, frequencies, controller and route
// reading, and the nearby order.
#include <gtest/gtest.h>

#include "server/aircraft_info.h"
#include "server/airports.h"
#include "server/api_ctrls.h"
#include "server/api_nearby.h"
#include "server/api_path.h"

using namespace server;

TEST(Lookups, Distances)
{
    auto egll = airportPosition("EGLL");
    ASSERT_TRUE(egll);
    EXPECT_DOUBLE_EQ(egll->lat, 51.4706);
    EXPECT_FALSE(airportPosition("egll"));
    EXPECT_FALSE(airportPosition("LFPG"));
    EXPECT_TRUE(airportPosition("EIKY"));
    EXPECT_EQ(distNM(51.4706, -0.4619, 51.4706, -0.4619), 0);
    // One minute of latitude is one nautical mile on this sphere, near enough.
    EXPECT_NEAR(distNM(51.0, 0.0, 51.5, 0.0), 30.02, 0.01);
    // Heathrow to Gatwick, about 22 NM.
    auto egkk = airportPosition("EGKK");
    EXPECT_NEAR(distNM(egll->lat, egll->lon, egkk->lat, egkk->lon), 21.9, 0.3);
}

TEST(Lookups, RoundingAndOrder)
{
    EXPECT_EQ(roundTenth(29.96), 30);
    EXPECT_EQ(roundTenth(0.05), 0.1);
    EXPECT_EQ(roundTenth(-1), -1);
    std::vector<NearbyEntry> l{{"ZZZ1", -1, {}}, {"BBB2", 5, {}}, {"AAA3", -1, {}}, {"CCC1", 5, {}}, {"DDD1", 2.5, {}}};
    sortNearby(l);
    std::vector<std::string> order;
    for (auto& e : l)
        order.push_back(e.cs);
    EXPECT_EQ(order, (std::vector<std::string>{"DDD1", "BBB2", "CCC1", "AAA3", "ZZZ1"}));
    std::vector<NearbyEntry> many(70);
    for (size_t i = 0; i < many.size(); ++i)
        many[i].cs = "A" + std::to_string(100 + i);
    sortNearby(many);
    EXPECT_EQ(many.size(), 60u);
}

TEST(Lookups, Frequencies)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"21700", "121.700"}, {"121700", "121.700"}, {"121.700", "121.700"}, {" 18500 ", "118.500"},
                 {"0", ""},          {"000", ""},            {"", ""},               {"5", "100.005"},
                 {"abc", "abc"},     {"1300000", "1300.000"}};
    for (auto& c : cases)
        EXPECT_EQ(fmtFreq(c.in), c.out) << c.in;
}

TEST(Lookups, Controllers)
{
    auto c = readCtrls("#ATCT;EGLL_TWR:18500; EGLL_GND : 121900 ;X:1;EGKK_APP;;bad name:18000;:18000");
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].n, "EGLL_TWR");
    EXPECT_EQ(c[0].f, "118.500");
    EXPECT_EQ(c[1].n, "EGLL_GND");
    EXPECT_EQ(c[1].f, "121.900");
    EXPECT_EQ(c[2].n, "EGKK_APP");
    EXPECT_EQ(c[2].f, "");
    EXPECT_TRUE(readCtrls("@ERR unknown command").empty());
}

TEST(Lookups, RouteFixes)
{
    EXPECT_EQ(pathFixes("#TRPATHL;BAW1;ASMOV2W 27L;-;EGLL;-;ASMOV;1210;LAMDI;1215;MARUM;1220"),
              (std::vector<std::string>{"ASMOV2W 27L", "EGLL", "ASMOV", "LAMDI", "MARUM"}));
    EXPECT_EQ(pathFixes("#TRPATHA;BAW1;DVR:51.1:1.3;1234;12:30Z;51.2; DVR ;:51:1;KONAN:x;"),
              (std::vector<std::string>{"DVR", "KONAN"}));
    EXPECT_TRUE(pathFixes("").empty());
    EXPECT_TRUE(pathFixes("@ERR").empty());
}

TEST(Lookups, PlanTexts)
{
    auto p = planText("#FP;BAW1;EGLL;EGKK;;1200;A320;M;I;S;X;F350;N0450;0100;0200; DVR L9 ;RMK");
    EXPECT_EQ(p.dep, "EGLL");
    EXPECT_EQ(p.arr, "EGKK");
    EXPECT_EQ(p.type, "A320");
    EXPECT_EQ(p.cruise, "F350");
    EXPECT_EQ(p.route, " DVR L9 ");
    EXPECT_EQ(p.fprem, "RMK");
    auto none = planText("#FP;BAW1;EGLL");
    EXPECT_EQ(none.dep, "EGLL");
    EXPECT_EQ(none.type, "");
    EXPECT_EQ(jsonNumber(30.0).dump(), "30");
    EXPECT_EQ(jsonNumber(4.5).dump(), "4.5");
}
