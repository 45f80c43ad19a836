/*
 * Talks to the demo world in command lines and checks the lines it answers. Each test makes its
 * own World, which replyTo() both reads and changes, so the order of requests within a test
 * matters. Time and the squawk draw come in through LineContext, which keeps results independent
 * of clock and chance. Some replies are compared as text, and others go through the readers in
 * aurora, which ties the demo to the formats the program understands.
 */
#include <gtest/gtest.h>

#include "aurora/link.h"
#include "aurora/messages.h"
#include "base/text.h"
#include "demo/world.h"

using namespace demo;

namespace {

std::string ask(World& w, std::string_view line, DemoMs t = 0, unsigned draw = 0)
{
    // Members not set here keep their defaults; a test that needs another one calls replyTo()
    // itself.
    LineContext ctx;
    ctx.t = t;
    ctx.squawkDraw = draw;
    return replyTo(w, line, ctx);
}

// Field n of a reply about one aircraft (part n+2), "" past the end.
std::string fieldOf(const std::string& reply, size_t n)
{
    // Counting starts after the command and the callsign, so field 0 of "#TRPOS;VIR12;270;..." is
    // 270. The "<missing>" text keeps an absent field apart from an empty one.
    auto f = aurora::fieldsOf(reply);
    return f && n < f->size() ? (*f)[n] : std::string("<missing>");
}

std::string posField(World& w, const std::string& cs, size_t n, DemoMs t = 0)
{
    return fieldOf(ask(w, aurora::cmd::position(cs), t), n);
}

} // namespace

TEST(DemoWorld, FixedReplies)
{
    World w = makeWorld("EGLL");
    // All rows share one world, which works because the only command here that could change it,
    // #TRAS for VIR12, names an aircraft already assumed. #METAR answers with the report of the
    // world's own airport even when asked for LFPG. #CONN and #CTRLRWY both answer under the head
    // #CTRL.
    const std::pair<const char*, const char*> cases[] = {
        {"#TR", "#TR;BAW123;EZY45AB;VIR12;RYR668;DLH7XY;GWAZM;"},
        {"#ATCT", "#ATCT;EGLL_APP:19730;EGLL_N_APP:34975;LON_SC_CTR:32050;EGLL_GND:21900;"},
        {"#ATC", "#ATC;EGLL_APP:19730;EGLL_N_APP:34975;LON_SC_CTR:32050;EGLL_GND:21900;"},
        {"#CONN", "#CTRL;EGLL_TWR"},
        {"#ATIS", "#ATIS;D;EGLL;27R;27L;6000;70;"},
        {"#CTRLRWY", "#CTRL;EGLL;27L;27R;"},
        {"#METAR;EGLL", "#METAR;EGLL 121220Z 24008KT 200V280 9999 FEW015 BKN025 14/09 Q1012"},
        {"#METAR;LFPG", "#METAR;EGLL 121220Z 24008KT 200V280 9999 FEW015 BKN025 14/09 Q1012"},
        {"#TRPATHA;BAW123", "#TRPATHL;BAW123;ASMOV2W 27L;-;EGLL;-;ASMOV;1210;LAMDI;1215;MARUM;1220;"},
        {"#FP;GWAZM", "#FP;GWAZM;EGSS;EGGW;EGKK;1200;DA40;L;V;S;SDE3FGHIRWY/LB1;F350;N0450;0300;0140;"
                      "ASMOV DCT LAMDI DCT MARUM;RMK/MOCK;"},
        {"#TRPOS;VIR12", "#TRPOS;VIR12;270;270;0;0;51.47;-0.45;1234;;;;;EGLL_TWR;;1;0;0;;1;;0;D12;"},
        // Line endings are not part of the command.
        {"#TR\r\n", "#TR;BAW123;EZY45AB;VIR12;RYR668;DLH7XY;GWAZM;"},
        {"#TRAS;VIR12\r\r", "#TRAS;VIR12"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(ask(w, line), reply) << line;
}

TEST(DemoWorld, UnknownCommandsAndStrangersGetTheErrorLine)
{
    World w = makeWorld("EGLL");
    // Matching is exact: lower case, a leading space, a longer callsign and a longer command name
    // all fail. A known command for an unknown aircraft gets the same line as an unknown command.
    for (const char* line : {"", ";", "hello", "#", "#FP", "#FP;", "#FP;XYZ123", "#TRPOS;baw123", "#TRPOS; BAW123",
                             "#TRPATHL;BAW123", "#TRPATHA;NOPE", "#LBALT;NOPE;350", "#TRSQK;NOPE", "#TRAS;NOPE",
                             "#TRTR;NOPE;EGLL_APP", "#TRX", "#TRPOSX;BAW123", "TR", "#tr", "#FP;BAW123X"})
        EXPECT_EQ(ask(w, line), "@ERR unknown command") << '"' << line << '"';
    // Nothing was remembered for the stranger.
    EXPECT_EQ(w.labels.count("NOPE"), 0u);
    // Asked with count(), because indexing a map would itself create the entry being looked for.
    EXPECT_EQ(w.transfers.count("NOPE"), 0u);
    // RYR668 is released from the start, so this set shows that the failed commands neither added
    // nor removed an aircraft.
    EXPECT_EQ(w.released, std::set<std::string>{"RYR668"});
}

TEST(DemoWorld, AnotherAirportNamesItselfButKeepsTheRouteAndRunways)
{
    World w = makeWorld("EGKK");
    EXPECT_EQ(ask(w, "#CONN"), "#CTRL;EGKK_TWR");
    EXPECT_EQ(ask(w, "#ATIS"), "#ATIS;D;EGKK;27R;27L;6000;70;");
    EXPECT_EQ(ask(w, "#CTRLRWY"), "#CTRL;EGKK;27L;27R;");
    EXPECT_TRUE(base::startsWith(ask(w, "#METAR;EGKK"), "#METAR;EGKK 121220Z"));
    EXPECT_EQ(ask(w, "#ATCT"), "#ATCT;EGKK_APP:19730;EGKK_N_APP:34975;LON_SC_CTR:32050;EGKK_GND:21900;");
    // The route reply still names EGLL, unlike the replies above, which follow the airport of the
    // world.
    EXPECT_EQ(ask(w, "#TRPATHA;DLH7XY"), "#TRPATHL;DLH7XY;ASMOV2W 27L;-;EGLL;-;ASMOV;1210;LAMDI;1215;MARUM;1220;");
    EXPECT_EQ(fieldOf(ask(w, "#FP;BAW123"), 2), "EGLL"); // the alternate
    EXPECT_EQ(posField(w, "BAW123", 11), "EGKK_TWR");
}

// Every command the program sends gets an answer the program's own readers take.
TEST(DemoWorld, TheProgramsCommandsAreAllUnderstood)
{
    World w = makeWorld("EGLL");
    using namespace aurora;
    // The requests come from the program's own builders, so a change in a command's wording shows
    // up here as well as a change in a reply.
    EXPECT_EQ(trafficCallsigns(ask(w, cmd::traffic())).size(), 6u);
    auto plan = readFlightPlan(ask(w, cmd::flightPlan("DLH7XY")));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->dep, "EDDF");
    EXPECT_EQ(plan->dest, "EGLL");
    EXPECT_EQ(plan->eobt, "1200");
    EXPECT_EQ(plan->route, "ASMOV DCT LAMDI DCT MARUM");
    EXPECT_EQ(plan->remarks, "RMK/MOCK");
    // At 30000 ms BAW123 is past its departure at 25000, so it reads as airborne at 1500 and 180.
    auto pos = readPosition(ask(w, cmd::position("BAW123"), 30'000));
    ASSERT_TRUE(pos);
    EXPECT_TRUE(pos->airborne);
    EXPECT_EQ(pos->alt, "1500");
    EXPECT_EQ(pos->spd, 180);
    EXPECT_EQ(pos->stand, "A23");
    EXPECT_EQ(pos->squawk, "4301");
    EXPECT_EQ(pos->asm_, "EGLL_TWR");
    // One more than the template has, because the reply ends in ";" and the empty piece after it
    // is counted.
    EXPECT_EQ(aurora::fieldsOf(ask(w, cmd::position("BAW123")))->size(), demoPositionFields + 1);
    auto atis = readAtis(ask(w, cmd::atis()));
    ASSERT_TRUE(atis);
    EXPECT_EQ(atis->letter, "D");
    // The two runway replies use opposite orders: #ATIS sends arrival then departure, 27R;27L,
    // while #CTRLRWY sends departure then arrival, 27L;27R. Both must read as the same runways.
    EXPECT_EQ(atis->arr, std::vector<std::string>{"27R"});
    EXPECT_EQ(atis->dep, std::vector<std::string>{"27L"});
    std::string rwyReply = ask(w, cmd::ctrlRwy());
    // The reply comes back under #CTRL, not under the command's own head, so both heads have to be
    // accepted.
    EXPECT_TRUE(replyMatches(rwyReply, std::vector<std::string>{"#CTRLRWY", "#CTRL"}));
    auto rwy = parseCtrlRwy(rwyReply, "EGLL");
    EXPECT_TRUE(rwy.found);
    EXPECT_EQ(rwy.dep, std::vector<std::string>{"27L"});
    EXPECT_EQ(rwy.arr, std::vector<std::string>{"27R"});
    EXPECT_EQ(readStation(ask(w, cmd::conn())), "EGLL_TWR");
    EXPECT_EQ(readQnh(ask(w, cmd::metar("EGLL"))), 1012);
    EXPECT_TRUE(base::startsWith(*readMetar(ask(w, cmd::metar("EGLL"))), "EGLL 121220Z"));
    auto ctrls = readControllers(ask(w, cmd::atcT()));
    ASSERT_EQ(ctrls.size(), 4u);
    EXPECT_EQ(ctrls[0].station, "EGLL_APP");
    EXPECT_EQ(ctrls[0].frequency, "19730");
    EXPECT_EQ(readControllers(ask(w, cmd::atc())).size(), 4u);
    EXPECT_TRUE(replyMatches(ask(w, cmd::pathA("BAW123")), {"#TRPATHA", "#TRPATHL"}));

    // Strip commands: success, and part 2 carries the value set.
    const std::pair<std::string, std::string> strip[] = {
        {cmd::assume("RYR668"), ""},           {cmd::release("VIR12"), ""},
        {cmd::transfer("BAW123", "EGLL_APP"), "EGLL_APP"},
        {cmd::labelAlt("DLH7XY", "-2"), "-2"}, {cmd::labelWaypoint("EZY45AB", "H270"), "H270"},
        {cmd::labelSquawk("GWAZM", "7000"), "7000"}, {cmd::requestSquawk("BAW123"), "4000"},
    };
    // The rows run in order on one world. BAW123 is transferred before its squawk is requested,
    // but both happen at time 0 and it was never released, so the request succeeds; the default
    // draw of 0 gives 4000. Assume and release carry no value, hence the empty text.
    for (const auto& [command, value] : strip) {
        std::string reply = ask(w, command);
        EXPECT_TRUE(isSuccess(reply)) << command << " -> " << reply;
        EXPECT_TRUE(replyMatches(reply, {headOf(command)})) << command << " -> " << reply;
        EXPECT_EQ(replyValue(reply), value) << command;
    }
}

TEST(DemoWorld, SquawkRequestsNeedTheAircraftAssumed)
{
    World w = makeWorld("EGLL");
    // The refusal repeats the command and callsign, and the draw of 5 leaves no trace in it.
    EXPECT_EQ(ask(w, "#TRSQK;RYR668", 0, 5), "@ERR;#TRSQK;RYR668;Traffic not assumed.");
    EXPECT_EQ(ask(w, "#TRAS;RYR668"), "#TRAS;RYR668");
    // The draw becomes three octal digits after a 4: 8 is octal 010 and gives 4010, and 511 is
    // octal 777 and gives 4777.
    const std::pair<unsigned, const char*> draws[] = {{0, "4000"}, {7, "4007"}, {8, "4010"}, {511, "4777"}};
    for (const auto& [draw, code] : draws)
        EXPECT_EQ(ask(w, "#TRSQK;RYR668", 0, draw), std::string("#TRSQK;RYR668;") + code);
    // The code handed out is not a label: the position still shows none.
    EXPECT_EQ(posField(w, "RYR668", 7), "");
    EXPECT_EQ(ask(w, "#TRRE;RYR668"), "#TRRE;RYR668");
    // Releasing takes the right away again, so the check follows the present state and not whether
    // the aircraft was ever assumed.
    EXPECT_EQ(ask(w, "#TRSQK;RYR668"), "@ERR;#TRSQK;RYR668;Traffic not assumed.");
}

TEST(DemoWorld, AssumeAndRelease)
{
    World w = makeWorld("EGLL");
    // Field 11 names the station that has assumed the aircraft. RYR668 begins without one and
    // VIR12 begins with ours, so both directions can be tested from a new world.
    EXPECT_EQ(posField(w, "RYR668", 11), "");
    EXPECT_EQ(posField(w, "VIR12", 11), "EGLL_TWR");
    ask(w, "#TRRE;VIR12");
    EXPECT_EQ(posField(w, "VIR12", 11), "");
    ask(w, "#TRAS;VIR12");
    EXPECT_EQ(posField(w, "VIR12", 11), "EGLL_TWR");
    ask(w, "#TRAS;RYR668");
    EXPECT_EQ(posField(w, "RYR668", 11), "EGLL_TWR");
}

TEST(DemoWorld, TransferIsAcceptedAfterSevenSeconds)
{
    World w = makeWorld("EGLL");
    EXPECT_EQ(ask(w, "#TRTR;BAW123;EGLL_APP", 10'000), "#TRTR;BAW123;EGLL_APP");
    // Sent at 10000, the transfer is still pending at exactly 17000 and accepted from 17001. While
    // it is pending, field 11 keeps the present station and field 12 names the next.
    for (DemoMs t : {10'000, 17'000}) {
        EXPECT_EQ(posField(w, "BAW123", 11, t), "EGLL_TWR") << t;
        EXPECT_EQ(posField(w, "BAW123", 12, t), "EGLL_APP") << t;
    }
    EXPECT_EQ(posField(w, "BAW123", 11, 17'001), "EGLL_APP");
    // On acceptance the station moves from field 12 to field 11, leaving 12 empty.
    EXPECT_EQ(posField(w, "BAW123", 12, 17'001), "");
    // Gone for good: assuming again does not bring it back, releasing does not drop it.
    ask(w, "#TRAS;BAW123", 20'000);
    ask(w, "#TRRE;BAW123", 20'000);
    EXPECT_EQ(posField(w, "BAW123", 11, 20'000), "EGLL_APP");
    // A new transfer starts over, replacing the old one.
    ask(w, "#TRTR;BAW123;EGLL_N_APP", 30'000);
    // Field 11 is empty here, not EGLL_TWR: the release at 20000 still counts, and the accepted
    // transfer that had hidden it has been replaced.
    EXPECT_EQ(posField(w, "BAW123", 11, 31'000), "");
    EXPECT_EQ(posField(w, "BAW123", 12, 31'000), "EGLL_N_APP");
    // The seven seconds run from the new request at 30000, so 37001 is the first accepted moment.
    EXPECT_EQ(posField(w, "BAW123", 11, 37'001), "EGLL_N_APP");
    // Other aircraft are untouched.
    EXPECT_EQ(posField(w, "VIR12", 11, 37'001), "EGLL_TWR");
    // VIR12 was never transferred, so no pending station may appear for it.
    EXPECT_EQ(posField(w, "VIR12", 12, 37'001), "");
}

TEST(DemoWorld, LabelsAreRememberedPerAircraft)
{
    World w = makeWorld("EGLL");
    EXPECT_EQ(ask(w, "#LBALT;DLH7XY;-2"), "#LBALT;DLH7XY;-2");
    EXPECT_EQ(ask(w, "#LBWP;DLH7XY;LAMDI"), "#LBWP;DLH7XY;LAMDI");
    EXPECT_EQ(ask(w, "#LBSQK;DLH7XY;5123"), "#LBSQK;DLH7XY;5123");
    auto pos = aurora::readPosition(ask(w, "#TRPOS;DLH7XY"));
    ASSERT_TRUE(pos);
    // The reader turns an altitude label of -2 into "LND"; the raw field 9, checked below, still
    // holds the number as sent.
    EXPECT_EQ(pos->cfl, "LND");
    EXPECT_EQ(pos->wp, "LAMDI");
    EXPECT_EQ(pos->assr, "5123");
    // The squawk label is kept apart from the code the aircraft is using, which stays at 2341.
    EXPECT_EQ(pos->squawk, "2341");
    EXPECT_EQ(posField(w, "DLH7XY", 9), "-2");
    // Nothing leaks to the others.
    EXPECT_EQ(posField(w, "GWAZM", 7), "");
    EXPECT_EQ(posField(w, "GWAZM", 8), "");
    EXPECT_EQ(posField(w, "GWAZM", 9), "");
    // A label without a value clears it.
    ask(w, "#LBALT;DLH7XY");
    EXPECT_EQ(posField(w, "DLH7XY", 9), "");
    // Clearing one label leaves the others of the same aircraft in place.
    EXPECT_EQ(posField(w, "DLH7XY", 8), "LAMDI");
}

TEST(DemoWorld, SquawkLabelsIgnoredWhenAsked)
{
    World w = makeWorld("EGLL");
    LineContext noSqk;
    // Set on a context of its own, since ask() has no parameter for it.
    noSqk.storeSquawkLabels = false;
    // The answer looks like success whether or not the label is stored; only the position read
    // afterwards tells the two apart.
    EXPECT_EQ(replyTo(w, "#LBSQK;BAW123;5123", noSqk), "#LBSQK;BAW123;5123");
    EXPECT_EQ(replyTo(w, "#LBALT;BAW123;080", noSqk), "#LBALT;BAW123;080");
    EXPECT_EQ(posField(w, "BAW123", 7), "");
    // The switch covers squawk labels alone: the altitude label sent with the same context is
    // kept, leading zero included.
    EXPECT_EQ(posField(w, "BAW123", 9), "080");
}
