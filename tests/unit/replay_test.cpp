#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "logs/raw_line.h"
#include "replay/exchange.h"
#include "replay/player.h"
#include "replay/survey.h"

namespace {

namespace fs = std::filesystem;

struct TempFile {
    fs::path path;
    explicit TempFile(const std::string& content)
    {
        path = fs::temp_directory_path() / ("replay-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
        std::ofstream(path, std::ios::binary) << content;
    }
    ~TempFile() { fs::remove(path); }
};

} // namespace

TEST(RawLine, ReadsWhatTheRawLogWrites)
{
    auto l = logs::parseRawLine("14:03:27.045 > #FP;BAW123");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->ms, ((14 * 60 + 3) * 60 + 27) * 1000 + 45);
    EXPECT_TRUE(l->sent);
    EXPECT_EQ(l->text, "#FP;BAW123");
    auto r = logs::parseRawLine("00:00:00.000 < #TR;A|1;B\r");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->sent);
    EXPECT_EQ(r->text, "#TR;A|1;B");

    for (const char* bad : {"", "hello world", "14:03:27.045 >", "14:03:27.045 > ", "14:03:27 > #TR",
                            "24:00:00.000 > #TR", "14:60:00.000 > #TR", "14:03:27.045 = #TR", "14:03:2x.045 > #TR",
                            "14-03-27.045 > #TR", "14:03:27.045 >#TR"})
        EXPECT_FALSE(logs::parseRawLine(bad)) << bad;
    EXPECT_FALSE(logs::parseRawLine(std::string("14:03:27.045 < #TR\0;x", 20))) << "binary";
    EXPECT_FALSE(logs::parseRawLine("14:03:27.045 < #TR\x01"));
}

TEST(ReplayTimeline, RunsPastMidnightAndRefusesLinesOutOfOrder)
{
    replay::Timeline t;
    const std::int64_t day = logs::msPerDay;
    EXPECT_EQ(t.place(day - 1000), day - 1000);
    EXPECT_EQ(t.place(day - 1000), day - 1000); // same moment: in order
    EXPECT_FALSE(t.place(day - 5000));            // earlier: out of order
    EXPECT_EQ(t.place(500), day + 500);           // after midnight: the next day
    EXPECT_FALSE(t.place(400));
    EXPECT_EQ(t.place(600), day + 600);
}

TEST(ReplayPairs, EachCommandWithTheReplyThatAnswersIt)
{
    replay::Pairer p;
    auto take = [&](const char* line) { return p.take(*logs::parseRawLine(line), 0, 100); };
    EXPECT_FALSE(take("10:00:00.000 > #FP;AAA"));
    EXPECT_FALSE(take("10:00:02.500 > #FP;BBB"));        // AAA timed out: no pair
    EXPECT_FALSE(take("10:00:02.600 < #FP;AAA;late"));   // late, answers nothing
    auto b = take("10:00:02.700 < #FP;BBB;plan");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->request, "#FP;BBB");
    EXPECT_EQ(b->length, std::string("#FP;BBB;plan").size());
    EXPECT_FALSE(take("10:00:02.800 < #FP;BBB;again")); // already answered
    EXPECT_FALSE(take("10:00:03.000 > #CONN"));
    EXPECT_TRUE(take("10:00:03.010 < #CTRL;EGLL_TWR")); // the further head the link takes
}

TEST(ReplayKinds, CommandsThatWouldChangeAurora)
{
    for (const char* c : {"#TRAS;BAW1", "#TRSQK;BAW1", "#TRRE;BAW1", "#TRTR;BAW1;EGLL_APP", "#LBALT;BAW1;60",
                          "#LBWP;BAW1;MID", "#LBSQK;BAW1;1234"})
        EXPECT_TRUE(replay::changesAurora(c)) << c;
    for (const char* c : {"#TR", "#TRPOS;BAW1", "#FP;BAW1", "#METAR;EGLL", "#ATIS", "#CTRLRWY", "#TRPATHA;BAW1"})
        EXPECT_FALSE(replay::changesAurora(c)) << c;
    EXPECT_EQ(replay::airportOf("#METAR;EGKK"), "EGKK");
    EXPECT_EQ(replay::airportOf("#METAR;egkk"), "");
    EXPECT_EQ(replay::airportOf("#FP;EGKK"), "");
}

TEST(ReplayClock, RunsAtItsSpeedAndHoldsAtTheEnd)
{
    EXPECT_EQ(replay::replayClock(1000, 0, 1, std::nullopt), 1000);
    EXPECT_EQ(replay::replayClock(1000, 500, 1, std::nullopt), 1500);
    EXPECT_EQ(replay::replayClock(1000, 500, 10, std::nullopt), 6000);
    EXPECT_EQ(replay::replayClock(1000, 500, 99, std::nullopt), 11000); // at most 20
    EXPECT_EQ(replay::replayClock(1000, 500, 10, 3000), 3000);
    EXPECT_EQ(replay::replayClock(1000, 500, 1, 3000), 1500);
}

// The look-up rule: the reply given at the latest recorded moment at or before
// the asked one; a command not asked yet gets its first recorded reply.
TEST(ReplayPlayer, LatestReplyAtOrBeforeTheMoment)
{
    TempFile f("10:00:00.000 > #TR\n"
               "10:00:00.010 < #TR;AAA|1\n"
               "10:00:00.020 > #TRPOS;AAA\n"
               "10:00:00.030 < #TRPOS;AAA;one\n"
               "not a raw log line\n"
               "10:00:04.000 > #TR\n"
               "10:00:04.010 < #TR;AAA|1;BBB|2\n"
               "09:59:00.000 > #TR\n" // out of order
               "10:00:04.020 > #TRPOS;AAA\n"
               "10:00:04.030 < #TRPOS;AAA;two\n"
               "10:00:04.040 > #FP;BBB\n"
               "10:00:04.050 < #FP;BBB;plan\n"
               "10:00:08.000 > #TRPOS;AAA\n"
               "10:00:08.010 < #TRPOS;AAA;three\n"
               "10:00:09.000 > #TRPOS;AA"); // cut short
    auto p = replay::Player::open(f.path, 1);
    ASSERT_TRUE(p) << p.error();
    auto& player = **p;
    const std::int64_t t0 = 10LL * 3600 * 1000;
    EXPECT_EQ(player.startMs(), t0);
    struct Case {
        const char* request;
        std::int64_t at; // ms after 10:00:00
        std::optional<std::string> reply;
    };
    const Case cases[] = {
        {"#TR", 0, "#TR;AAA|1"},
        {"#TRPOS;AAA", 5, "#TRPOS;AAA;one"}, // asked first at 20 ms: its first reply
        {"#TRPOS;AAA", 20, "#TRPOS;AAA;one"},
        {"#TR", 3999, "#TR;AAA|1"},
        {"#TR", 4000, "#TR;AAA|1;BBB|2"},
        {"#FP;BBB", 4001, "#FP;BBB;plan"},
        {"#TRPOS;AAA", 7999, "#TRPOS;AAA;two"},
        {"#TRPOS;AAA", 8000, "#TRPOS;AAA;three"},
        {"#TRPOS;AAA", 60000, "#TRPOS;AAA;three"}, // after the end: the last state
        {"#FP;CCC", 60000, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(player.replyAt(c.request, t0 + c.at), c.reply) << c.request << " at " << c.at;
    EXPECT_EQ(player.skipped(), 3u);
    EXPECT_EQ(player.answer("#TRAS;AAA"), std::string("@ERR;#TRAS;") + replay::nothingSentMessage);
    EXPECT_EQ(player.answer("#FP;CCC").substr(0, 5), "@ERR;");
}

TEST(ReplayPlayer, NothingUsableIsRefused)
{
    for (const char* content : {"", "hello\nworld\n", "10:00:00.000 > #TR\n10:00:05.000 > #TR\n",
                                "10:00:00.000 < #TR;A\n", "\x7f" "ELF\x02\x01\x01\0\0\0"})
    {
        TempFile f(content);
        auto p = replay::Player::open(f.path, 1);
        EXPECT_FALSE(p) << content;
        if (!p) {
            EXPECT_EQ(p.error(), replay::nothingUsableMessage);
        }
    }
    EXPECT_FALSE(replay::Player::open("/nonexistent/aurora-raw.log", 1));
}

TEST(ReplaySurvey, CountsWhatCanAndCannotBeUsed)
{
    TempFile f("10:00:00.000 > #METAR;EGKK\n"
               "10:00:00.010 < #METAR;EGKK;EGKK 181020Z\n"
               "garbage\n"
               "10:00:30.000 > #TR\n"
               "10:00:30.010 < #TR;AAA|1\n"
               "10:00:20.000 < #TR;old\n"
               "10:01:00.500 > #TR\n"
               "10:01:00.510 < #TR;A");
    auto s = replay::survey(f.path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->exchanges, 2u);
    EXPECT_EQ(s->skipped, 3u); // garbage, out of order, cut short
    EXPECT_EQ(s->airport, "EGKK");
    EXPECT_EQ(s->lastMs - s->firstMs, 60500);
    EXPECT_EQ(replay::recordedAirport(f.path), "EGKK");
}
