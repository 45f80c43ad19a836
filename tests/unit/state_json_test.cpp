// The State's JSON is the page's contract: key order, null lists, number form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board/events.h"
#include "http/event_streams.h"
#include "board/positions.h"
#include "board/state.h"

using namespace board;

TEST(StateJson, ZeroStateHasEveryKeyInOrderAndNullLists)
{
    EXPECT_EQ(encodeState(State{}),
              R"({"airport":"","connected":false,"auroraErr":"","auroraPort":0,"time":0,"strips":null,)"
              R"("atis":"","qnh":0,"metar":"","depRwys":null,"arrRwys":null,"station":"","version":"",)"
              R"("lan":null,"positions":null,"replay":false,"replayTime":""})");
}

TEST(StateJson, FilledListsAndTemplateStrip)
{
    State s;
    s.strips.emplace();
    s.depRwys = std::vector<std::string>{};
    s.arrRwys = std::vector<std::string>{"27L", "27R"};
    s.positions = std::vector<std::string>{"AIR"};
    std::string j = encodeState(s);
    EXPECT_NE(j.find(R"("strips":[],)"), std::string::npos);
    EXPECT_NE(j.find(R"("depRwys":[],"arrRwys":["27L","27R"],)"), std::string::npos);
    EXPECT_NE(j.find(R"("lan":null,"positions":["AIR"],"replay":false,"replayTime":""})"), std::string::npos);
    s.replay = true;
    s.replayTime = "09:40:12";
    EXPECT_NE(encodeState(s).find(R"("replay":true,"replayTime":"09:40:12"})"), std::string::npos);

    EXPECT_EQ(encodeStrip(Strip{}),
              R"({"cs":"","kind":"arr","type":"","wake":"","fr":"","icao":"","sq":"","stand":"",)"
              R"("airborne":false,"alt":"","assr":"","cfl":"","route":"","fprem":"","eobt":"",)"
              R"("spd":0,"hdg":0,"trk":0,"cruise":"","asm":"","nxt":"","wp":""})");
}

TEST(StateJson, NumbersInShortestForm)
{
    struct Case { double v; const char* text; };
    const Case cases[] = {{270, "270"}, {4.5, "4.5"}, {0.1, "0.1"}, {-0.0, "0"}, {359.99, "359.99"},
                          {1e21, "1e+21"}, {12345678, "12345678"}};
    for (const auto& c : cases) {
        Strip st;
        st.spd = c.v;
        std::string j = encodeStrip(st);
        EXPECT_NE(j.find(std::string(R"("spd":)") + c.text + ","), std::string::npos) << j;
    }
    State s;
    s.time = 1718000000123;
    s.qnh = 998;
    s.auroraPort = 1130;
    std::string j = encodeState(s);
    EXPECT_NE(j.find(R"("auroraPort":1130,"time":1718000000123,)"), std::string::npos);
    EXPECT_NE(j.find(R"("qnh":998,)"), std::string::npos);
}

TEST(StateJson, AnyTextFromAuroraStaysValidJsonOnOneLine)
{
    Strip st;
    st.route = "A \"q\" \\ b\nc\r\td\x01";
    st.fprem = "caf\xE9 ok \xC3\xA9 \xF0\x9F\x98\x80 \xED\xA0\x80 \xC0\xAF";
    st.cs = std::string("NUL\0X", 5);
    std::string j = encodeStrip(st);
    EXPECT_EQ(j.find('\n'), std::string::npos); // an event is one line
    auto parsed = nlohmann::json::parse(j, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << j;
    EXPECT_EQ(parsed["route"], "A \"q\" \\ b\nc\r\td\x01");
    // Valid sequences pass; a Latin-1 byte, a surrogate and an overlong form do not.
    EXPECT_EQ(parsed["fprem"], "caf\xEF\xBF\xBD ok \xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD "
                               "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(parsed["cs"], std::string("NUL\0X", 5));
}

TEST(StateJson, WriterAndReadersShareOneRecord)
{
    {
        auto w = writeState();
        w->airport = "EGLL";
        w->strips.emplace().push_back(Strip{});
        (*w->strips)[0].asm_ = "EGLL_TWR";
    }
    EXPECT_EQ(readState().airport, "EGLL");
    EXPECT_NE(encodeCurrentState().find(R"("asm":"EGLL_TWR")"), std::string::npos);
}

TEST(Positions, CanonicalOrderExactCaseNoRepeats)
{
    using V = std::vector<std::string>;
    struct Case { V in, out; };
    const Case cases[] = {
        {{"APC", "gmp", "AIR", "AIR"}, {"AIR", "APC"}},
        {{}, {}},
        {{"TWR"}, {}},
        {{"APC", "AIR", "GMC", "GMP"}, {"GMP", "GMC", "AIR", "APC"}},
        {{" AIR"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canonicalPositions(c.in), c.out);
}

TEST(Positions, StoreStartsWithTheDefaultAndSetPublishesIntoTheState)
{
    EXPECT_EQ(getPositions(), (std::vector<std::string>{"AIR", "GMC", "GMP"}));
    EXPECT_FALSE(readState().positions); // null until first published
    setPositions({"GMP", "APC"});
    EXPECT_EQ(getPositions(), (std::vector<std::string>{"GMP", "APC"}));
    EXPECT_EQ(readState().positions, (std::vector<std::string>{"GMP", "APC"}));
}

TEST(StreamQueues, HoldEightAndNeverGoBackInTime)
{
    auto ev = [](int i) { return std::make_shared<const std::string>("e" + std::to_string(i)); };
    http::StreamQueue slow;
    slow.begin(0);
    for (int i = 1; i <= 20; ++i)
        slow.offer(static_cast<std::uint64_t>(i), ev(i));
    // The stalled stream kept the first eight and missed the rest...
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(*slow.next(), "e" + std::to_string(i));
    EXPECT_FALSE(slow.next());
    // ...and once it reads again it takes the next newer one, never an older one.
    EXPECT_FALSE(slow.offer(5, ev(5)));
    EXPECT_TRUE(slow.offer(21, ev(21)));

    // A new stream whose first event is newer than what was queued for it drops
    // the older ones: the page would otherwise hide strips only the newer had.
    http::StreamQueue fresh;
    fresh.offer(7, ev(7));
    fresh.begin(8);
    EXPECT_FALSE(fresh.next());
    EXPECT_FALSE(fresh.offer(8, ev(8)));
    // Broadcasts that overtake each other: the older one arriving last is skipped.
    EXPECT_TRUE(fresh.offer(10, ev(10)));
    EXPECT_FALSE(fresh.offer(9, ev(9)));
    EXPECT_EQ(*fresh.next(), "e10");
}

TEST(StreamQueues, ChunksOfTheTransferCoding)
{
    EXPECT_EQ(http::chunk("data: {}\n\n"), "a\r\ndata: {}\n\n\r\n");
    EXPECT_EQ(http::chunk(std::string(255, 'x')).substr(0, 4), "ff\r\n");
}

TEST(StateStamps, EveryWriteIsNewer)
{
    auto a = encodeStampedState();
    writeState()->atis = "B";
    auto b = encodeStampedState();
    EXPECT_GT(b.stamp, a.stamp);
    EXPECT_EQ(encodeStampedState().stamp, b.stamp); // reading changes nothing
}
