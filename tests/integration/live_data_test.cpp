// Live data a controller can trust, against a scripted Aurora that answers
// strictly in order and stalls one answer: replies reach only their own aircraft,
// a slow reply or a lost link costs no strip, and a command's labels are not put
// back by a pass that read them before the command.
#include <gtest/gtest.h>

#include "integration/board_sky.h"
#include "integration/event_feed.h"
#include "support/aurora_peer.h"
#include "support/halyard_process.h"
#include "support/helpers.h"
#include "support/wait.h"

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

struct LiveBoard {
    explicit LiveBoard(int poll = 2)
    {
        sky.setFixed("#ATIS", "#ATIS;K;EGLL;27R;27L;6000;70");
        sky.setFixed("#CTRLRWY", "#CTRL;EGLL;27L;27R;");
        sky.setFixed("#CONN", "#CTRL;EGLL_TWR");
        sky.setFixed("#METAR", "#METAR;EGLL 121250Z 27010KT 9999 FEW040 12/05 Q0998");
        sky.serve(peer);
        h = std::make_unique<HalyardProcess>(std::vector<std::string>{
            "-nobrowser", "-airport", "EGLL", "-aurora-port", std::to_string(peer.port()), "-poll", std::to_string(poll)});
    }
    Sky sky;
    AuroraPeer peer;
    std::unique_ptr<HalyardProcess> h;
};

std::function<bool(const json&)> showsAll(std::vector<std::string> callsigns)
{
    return [callsigns](const json& s) {
        for (const auto& cs : callsigns)
            if (!stripOf(s, cs))
                return false;
        return true;
    };
}

} // namespace

TEST(LiveData, ALateReplyNeverLandsOnAnotherAircraftOrTheStation)
{
    LiveBoard b;
    b.sky.add("AAA1", "EGLL", "LFPG", true);
    b.sky.setPlan("AAA1", Sky::plan("AAA1", "EGLL", "LFPG", "A388"));
    b.sky.add("BBB2", "EGLL", "KJFK", true);
    b.sky.setPlan("BBB2", Sky::plan("BBB2", "EGLL", "KJFK", "B738"));
    // Past the 2.5 s wait: each reply arrives while the next request waits.
    b.sky.answerLate("#FP;AAA1");
    b.sky.answerLate("#CTRLRWY");
    ASSERT_TRUE(b.h->waitReady());
    EventFeed feed(b.h->port());
    auto settled = feed.waitState(
        [](const json& s) { return showsAll({"AAA1", "BBB2"})(s) && s["station"] == "EGLL_TWR" && !s["depRwys"].empty(); },
        30s);
    ASSERT_TRUE(settled) << b.h->output();
    for (const auto& s : feed.states()) {
        if (auto st = stripOf(s, "BBB2")) {
            EXPECT_EQ((*st)["type"], "B738") << s.dump();
            EXPECT_EQ((*st)["icao"], "KJFK") << s.dump();
        }
        EXPECT_NE(s["station"], "EGLL") << "the runway reply was taken as the station";
    }
    EXPECT_NE(b.h->output().find("Late reply dropped while waiting for #FP;BBB2"), std::string::npos) << b.h->output();
}

TEST(LiveData, ASlowReplyOrALostLinkCostsNoStrip)
{
    LiveBoard b;
    b.sky.add("AAA1", "EGLL", "LFPG", true);
    b.sky.add("BBB2", "EGLL", "KJFK", true);
    ASSERT_TRUE(b.h->waitReady());
    EventFeed feed(b.h->port());
    ASSERT_TRUE(feed.waitState(showsAll({"AAA1", "BBB2"}), 20s));

    // One position reply too slow for its wait: the strip is carried over.
    std::size_t from = feed.count();
    b.sky.answerLate("#TRPOS;BBB2");
    b.sky.clearRequests();
    ASSERT_TRUE(waitUntil([&] { return b.sky.lateAnswers() == 1; }, 30s, 10ms));
    ASSERT_TRUE(feed.waitItems(from + 4, 30s));
    for (std::size_t i = from; i < feed.states().size(); ++i)
        EXPECT_TRUE(showsAll({"AAA1", "BBB2"})(feed.states()[i])) << feed.states()[i].dump();

    // The link goes in the middle of a pass, while the pass waits for a position
    // that never comes on this connection: the strips of the last whole pass stay.
    from = feed.count();
    b.sky.answerLate("#TRPOS;BBB2");
    ASSERT_TRUE(waitUntil([&] { return b.sky.lateAnswers() == 2; }, 30s, 10ms));
    b.peer.dropConnection();
    auto away = feed.waitState([](const json& s) { return s["connected"] == false; }, 20s, from);
    ASSERT_TRUE(away);
    EXPECT_TRUE(showsAll({"AAA1", "BBB2"})(*away)) << away->dump();
    for (std::size_t i = from; i < feed.states().size(); ++i)
        EXPECT_TRUE(showsAll({"AAA1", "BBB2"})(feed.states()[i])) << feed.states()[i].dump();
}

TEST(LiveData, ACommandIsNotUndoneByThePassAlreadyRunning)
{
    LiveBoard b;
    b.sky.keepLabels();
    b.sky.add("AAA1", "EGLL", "LFPG", true);
    for (int i = 0; i < 30; ++i)
        b.sky.add("BBB" + std::to_string(i), "EGLL", "KJFK", true);
    ASSERT_TRUE(b.h->waitReady());
    EventFeed feed(b.h->port());
    ASSERT_TRUE(feed.waitState(showsAll({"AAA1", "BBB29"}), 20s));

    // The pass reads AAA1's labels, then is held up behind slow answers while the
    // controller's command goes through between two of them.
    for (int i = 0; i < 30; ++i)
        b.sky.stallOnce("#TRPOS;BBB" + std::to_string(i), 40ms);
    b.sky.clearRequests();
    ASSERT_TRUE(waitUntil([&] { return !b.sky.requestsFor("#TRPOS;AAA1").empty(); }, 30s, 2ms));
    auto c = b.h->client();
    auto r = c->Post("/api/cmd", httplib::Headers{{"X-Strips", "1"}}, R"({"op":"alt","cs":"AAA1","value":"5A"})",
                     "application/json");
    ASSERT_TRUE(r);
    auto reply = json::parse(r->body, nullptr, false);
    ASSERT_EQ(reply["ok"], true) << r->body;
    ASSERT_EQ(reply["now"]["cfl"], "5A") << r->body;

    std::size_t n = feed.count();
    ASSERT_TRUE(feed.waitItems(n + 3, 20s));
    bool amended = false;
    for (const auto& s : feed.states()) {
        auto st = stripOf(s, "AAA1");
        if (!st)
            continue;
        if ((*st)["cfl"] == "5A")
            amended = true;
        else
            EXPECT_FALSE(amended) << "the level flicked back: " << s.dump();
    }
    EXPECT_TRUE(amended);
}
