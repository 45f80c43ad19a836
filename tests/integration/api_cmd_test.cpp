// The strip command endpoint over real HTTP against a scripted Aurora: the exact
// command each operation sends, the read-back, the refusals that send nothing,
// and Aurora's error lines and silences.
#include <gtest/gtest.h>

#include <thread>

#include "integration/api_support.h"
#include "support/halyard_process.h"
#include "support/wait.h"

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

// Fields 0-20 of a position reply: squawk field empty (so "sq" falls back to the
// assigned code), waypoint h270, altitude label -2, assumed by EGLL_TWR, on the ground.
const std::string position =
    "#TRPOS;BAW123;270;268;1200;140;51.47;-0.45;;4521;h270;-2;x; EGLL_TWR ;null;1;0;0;512;1;;0;";
const json positionNow = {{"sq", "4521"}, {"assr", "4521"}, {"cfl", "LND"},
                          {"asm", "EGLL_TWR"}, {"nxt", ""}, {"wp", "H270"}};

class ApiCmd : public ProgramOnPeer<ApiCmd> {
protected:
    // The lines about this callsign that the peer got since `from`.
    static std::vector<std::string> sentFor(const std::string& cs, size_t from)
    {
        std::vector<std::string> out;
        for (auto& l : linesSince(*peer, from))
            if (l.find(";" + cs) != std::string::npos && l.substr(0, 4) != "#FP;")
                out.push_back(l);
        return out;
    }

};

} // namespace

TEST_F(ApiCmd, EveryOperationSendsItsCommandAndReadsBack)
{
    struct Case {
        const char* body;
        const char* command;
        const char* reply;
        const char* value;
    } cases[] = {
        {R"({"op":"alt","cs":"baw123","value":35000})", "#LBALT;BAW123;35000", "#LBALT;BAW123;35000", "35000"},
        {R"({"op":"wp","cs":"BAW123","value":" bpk 7f "})", "#LBWP;BAW123;BPK 7F", "#LBWP;BAW123;BPK 7F", "BPK 7F"},
        {R"({"op":"wp","cs":"BAW123","value":""})", "#LBWP;BAW123;", "#LBWP;BAW123;", ""},
        {R"({"op":"sqk","cs":"BAW123","value":"4521"})", "#LBSQK;BAW123;4521", "#LBSQK;BAW123;4521", "4521"},
        {R"({"op":"assume","cs":"BAW123"})", "#TRAS;BAW123", "#TRAS;BAW123", ""},
        {R"({"op":"release","cs":"BAW123"})", "#TRRE;BAW123", "#TRRE;BAW123", ""},
        {R"({"op":"transfer","cs":"BAW123","value":"egll_app"})", "#TRTR;BAW123;EGLL_APP", "#TRTR;BAW123;EGLL_APP",
         "EGLL_APP"},
    };
    auto c = patientClient(h->port());
    for (const auto& k : cases) {
        replies->line(k.command, k.reply);
        replies->line("#TRPOS;BAW123", position);
        size_t from = peer->lines().size();
        auto r = postCmd(*c, k.body);
        EXPECT_EQ(r.status, 200) << k.body;
        EXPECT_EQ(r.body, json({{"ok", true}, {"value", k.value}, {"now", positionNow}}).dump() + "\n") << k.body;
        EXPECT_EQ(sentFor("BAW123", from), (std::vector<std::string>{k.command, "#TRPOS;BAW123"})) << k.body;
    }
}

// Aurora may echo a label command by its head alone: that is its answer, not a
// silence to wait out, so the controller hears ok with an empty value.
TEST_F(ApiCmd, ABareEchoOfALabelCommandIsAnAnswer)
{
    struct Case {
        const char* body;
        const char* command;
        const char* echo;
    } cases[] = {
        {R"({"op":"alt","cs":"BAW123","value":7000})", "#LBALT;BAW123;7000", "#LBALT"},
        {R"({"op":"wp","cs":"BAW123","value":"MAY"})", "#LBWP;BAW123;MAY", "#LBWP"},
        {R"({"op":"sqk","cs":"BAW123","value":"4771"})", "#LBSQK;BAW123;4771", "#LBSQK"},
    };
    auto c = patientClient(h->port());
    for (const auto& k : cases) {
        replies->line(k.command, k.echo);
        replies->line("#TRPOS;BAW123", position);
        auto r = postCmd(*c, k.body);
        EXPECT_EQ(r.status, 200) << k.body;
        EXPECT_EQ(r.body, json({{"ok", true}, {"value", ""}, {"now", positionNow}}).dump() + "\n") << k.body;
    }
}

TEST_F(ApiCmd, SquawkRequestSkipsTheReadBack)
{
    replies->line("#TRSQK;BAW123", "#TRSQK;BAW123;4521");
    size_t from = peer->lines().size();
    auto c = patientClient(h->port());
    auto r = postCmd(*c, R"({"op":"reqssr","cs":"BAW123"})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"ok":true,"value":"4521","now":null})" "\n");
    EXPECT_EQ(sentFor("BAW123", from), (std::vector<std::string>{"#TRSQK;BAW123"}));
}

TEST_F(ApiCmd, ValidationTable)
{
    struct Case {
        json body;
        std::string result; // the line sent, or the refusal text
    } cases[] = {
        {{{"op", "alt"}, {"cs", "BAW1"}, {"value", -3}}, "#LBALT;BAW1;-3"},
        {{{"op", "alt"}, {"cs", "BAW1"}, {"value", 0}}, "#LBALT;BAW1;0"},
        {{{"op", "alt"}, {"cs", "BAW1"}, {"value", 60000}}, "#LBALT;BAW1;60000"},
        {{{"op", "alt"}, {"cs", "BAW1"}, {"value", 2.9}}, "#LBALT;BAW1;2"},
        {{{"op", "alt"}, {"cs", "BAW1"}, {"value", -2.5}}, "#LBALT;BAW1;-2"},
        {{{"op", "alt"}, {"cs", "BAW1"}, {"value", "350A"}}, "#LBALT;BAW1;350A"},
        {{{"op", "alt"}, {"cs", "BAW1"}, {"value", "vfr"}}, "#LBALT;BAW1;VFR"},
        {{{"op", "alt"}, {"cs", "BAW1"}, {"value", ""}}, "#LBALT;BAW1;"},
        {{{"op", "alt"}, {"cs", "BAW1"}, {"value", true}}, "#LBALT;BAW1;"},
        {{{"op", "alt"}, {"cs", "BAW1"}, {"value", -4}}, "bad altitude"},
        {{{"op", "alt"}, {"cs", "BAW1"}, {"value", 60001}}, "bad altitude"},
        {{{"op", "alt"}, {"cs", "BAW1"}, {"value", "1000A"}}, "bad altitude"},
        {{{"op", "alt"}, {"cs", "BAW1"}, {"value", "350;#TRRE;BAW1"}}, "bad altitude"},
        {{{"op", "alt"}, {"cs", "BAW1"}, {"value", "350\r\n#TRRE;BAW1"}}, "bad altitude"},
        {{{"op", "wp"}, {"cs", "BAW1"}, {"value", "ABCDEFGHIJKLM"}}, "bad waypoint (12 characters max)"},
        {{{"op", "wp"}, {"cs", "BAW1"}, {"value", "LAM;#TRRE"}}, "bad waypoint (12 characters max)"},
        {{{"op", "sqk"}, {"cs", "BAW1"}, {"value", "8000"}}, "bad squawk"},
        {{{"op", "sqk"}, {"cs", "BAW1"}, {"value", ""}}, "bad squawk"},
        {{{"op", "sqk"}, {"cs", "BAW1"}, {"value", true}}, "bad squawk"},
        {{{"op", "transfer"}, {"cs", "BAW1"}, {"value", "egll_twr"}}, "#TRTR;BAW1;EGLL_TWR"},
        {{{"op", "transfer"}, {"cs", "BAW1"}, {"value", "E"}}, "bad station"},
        {{{"op", "transfer"}, {"cs", "BAW1"}, {"value", "EGLL;TWR"}}, "bad station"},
        {{{"op", "ASSUME"}, {"cs", "BAW1"}}, "unknown op"},
        {{{"op", "assume "}, {"cs", "BAW1"}}, "unknown op"},
        {{{"op", "assume"}, {"cs", " BAW1"}}, "bad callsign"},
        {{{"op", "assume"}, {"cs", "BAW1;#TRRE"}}, "bad callsign"},
        {{{"op", "assume"}, {"cs", "B"}}, "bad callsign"},
        {{{"op", "assume"}, {"cs", "ABCDEFGHIJK"}}, "bad callsign"},
        {{{"op", "assume"}}, "bad callsign"},
        {{{"op", 1}, {"cs", "BAW1"}}, "bad json"},
        {{{"op", "assume"}, {"cs", 123}}, "bad json"},
    };
    auto c = patientClient(h->port());
    replies->head("#TRPOS", "#TRPOS;X;1");
    for (const auto& k : cases) {
        // Accepted commands get an echo and an unusable read-back.
        if (k.result[0] == '#')
            replies->line(k.result, k.result);
        size_t from = peer->lines().size();
        auto r = postCmd(*c, k.body.dump());
        auto sent = linesSince(*peer, from);
        std::vector<std::string> actions;
        for (auto& l : sent)
            if (isActionLine(l) || l.substr(0, 7) == "#TRPOS;")
                actions.push_back(l);
        if (k.result[0] == '#') {
            EXPECT_EQ(r.status, 200) << k.body;
            EXPECT_EQ(r.json.value("ok", false), true) << k.body;
            EXPECT_EQ(r.json["now"], nullptr) << k.body;
            ASSERT_FALSE(actions.empty()) << k.body;
            EXPECT_EQ(actions[0], k.result) << k.body;
        } else {
            EXPECT_EQ(r.status, 400) << k.body;
            EXPECT_EQ(r.body, json({{"error", k.result}}).dump() + "\n") << k.body;
            EXPECT_TRUE(actions.empty()) << k.body;
        }
    }
}

TEST_F(ApiCmd, RefusedRequestsSendNothing)
{
    auto c = patientClient(h->port());
    size_t from = peer->lines().size();
    std::string valid = R"({"op":"assume","cs":"BAW1"})";

    // The guard: headers first, the method in the route.
    for (httplib::Headers hd : {httplib::Headers{}, httplib::Headers{{"X-Strips", "true"}},
                                httplib::Headers{{"X-Strips", "1"}, {"Origin", "null"}},
                                httplib::Headers{{"X-Strips", "1"}, {"Origin", "https://evil.example"}}}) {
        auto r = postCmd(*c, valid, hd);
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(r.body, "{\"error\":\"forbidden\"}\n");
    }
    auto get = c->Get("/api/cmd", {{"X-Strips", "1"}});
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 404);
    EXPECT_EQ(get->body, "404 page not found\n");

    std::string pad(2000, ' ');
    for (std::string bad : {std::string(""), std::string("not json"), std::string("{} trailing"),
                            std::string("[\"assume\"]"), std::string("{\"op\":\"assume\",\"cs\":\"BAW1\""),
                            R"({"op":"assume","cs":"BAW1")" + pad + "}", std::string("\xff\xfe{}")}) {
        auto r = postCmd(*c, bad);
        EXPECT_EQ(r.status, 400) << bad.substr(0, 40);
        EXPECT_EQ(r.body, "{\"error\":\"bad json\"}\n") << bad.substr(0, 40);
    }
    // A body of 2000 bytes that is whole JSON is read even with more after it.
    replies->line("#TRAS;BAW1", "#TRAS;BAW1");
    replies->head("#TRPOS", "#TRPOS;X;1");
    std::string body = valid + std::string(2000 - valid.size(), ' ') + "{{{{";
    size_t before = peer->lines().size();
    auto ok = postCmd(*c, body);
    EXPECT_EQ(ok.status, 200);
    EXPECT_TRUE(peer->waitForLine("#TRAS;BAW1"));
    auto sent = linesSince(*peer, from);
    size_t actions = 0;
    for (auto& l : sent)
        actions += isActionLine(l);
    EXPECT_EQ(actions, 1u) << "only the last request reached Aurora";
    (void)before;
}

TEST_F(ApiCmd, AuroraErrorsAndSilences)
{
    auto c = patientClient(h->port());
    std::string longError = "@ERR;#TRAS;BAW1;Traffic not assumed. " + std::string(80, 'x');
    replies->line("#TRAS;BAW1", longError);
    auto r = postCmd(*c, R"({"op":"assume","cs":"BAW1"})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.json, json({{"ok", false}, {"error", longError.substr(0, 80)}}));

    replies->line("#TRSQK;BAW1", "$ busy");
    r = postCmd(*c, R"({"op":"reqssr","cs":"BAW1"})");
    EXPECT_EQ(r.json, json({{"ok", false}, {"error", "$ busy"}}));

    // Silence: the command times out; nothing is read back.
    size_t from = peer->lines().size();
    r = postCmd(*c, R"({"op":"release","cs":"BAW1"})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"ok\":false,\"error\":\"no reply from Aurora\"}\n");
    EXPECT_TRUE(sentFor("BAW1", from) == std::vector<std::string>{"#TRRE;BAW1"});

    // An accepted command whose read-back is short still succeeds, with now null.
    replies->line("#LBWP;BAW1;LAM", "#LBWP;BAW1;LAM");
    replies->line("#TRPOS;BAW1", "#TRPOS;BAW1;1;2;3;4;5;6;7;8;9;10;11;12;13");
    r = postCmd(*c, R"({"op":"wp","cs":"BAW1","value":"lam"})");
    EXPECT_EQ(r.body, R"({"ok":true,"value":"LAM","now":null})" "\n");
}

TEST(ApiCmdOffline, LinkDownAnswersBeforeTheOperationIsChecked)
{
    ClosedPort aurora;
    HalyardProcess h({"-nobrowser", "-airport", "EGLL", "-aurora-port", aurora.text()});
    ASSERT_TRUE(h.waitReady());
    auto c = patientClient(h.port());
    auto r = postCmd(*c, R"({"op":"nonsense","cs":"BAW1"})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"ok\":false,\"error\":\"Aurora not connected\"}\n");
    r = postCmd(*c, R"({"op":"nonsense","cs":"x"})");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.json, json({{"error", "bad callsign"}}));
}

// The amendment reaches every open page at once, without waiting for the next poll.
TEST(ApiCmdEvents, ReadBackAmendsTheStripOnTheEventStream)
{
    AuroraPeer peer;
    Replies replies;
    replies.attach(peer);
    replies.head("#TR", "#TR;BAW123|x;");
    replies.line("#FP;BAW123",
                 "#FP;BAW123;EGLL;EGKK;;1200;A320;M;I;S;X;F350;N0450;0100;0200;DVR L9;");
    replies.line("#TRPOS;BAW123", "#TRPOS;BAW123;270;268;0;0;51.47;-0.45;2000;2000;;;x;;;1;0;0;512;1;;0;");
    HalyardProcess h({"-nobrowser", "-airport", "EGLL", "-poll", "2", "-aurora-port", std::to_string(peer.port())});
    ASSERT_TRUE(h.waitReady());

    std::mutex m;
    std::string stream;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        auto c = patientClient(h.port());
        c->set_read_timeout(30s);
        c->Get("/events", [&](const char* data, size_t n) {
            std::lock_guard l(m);
            stream.append(data, n);
            return !stop.load();
        });
    });
    auto waitFor = [&](const std::string& text, std::chrono::milliseconds limit) {
        return waitUntil(
            [&] {
                std::lock_guard l(m);
                return stream.find(text) != std::string::npos;
            },
            limit);
    };
    bool haveStrip = waitFor("\"cs\":\"BAW123\"", 15s);
    EXPECT_TRUE(haveStrip) << "the poll put no strip on the stream";
    if (haveStrip) {
        replies.line("#LBALT;BAW123;5A", "#LBALT;BAW123;5A");
        // Only one position reply carries the new label; every other (the polls')
        // reads the old one. When the read-back got it, "5A" on the stream can
        // only come from the amendment. A poll may slip in first and take it: try again.
        auto c = patientClient(h.port());
        json now;
        auto gotIt = [&] { return now.is_object() && now["cfl"] == "5A"; };
        for (int attempt = 0; attempt < 3 && !gotIt(); ++attempt) {
            replies.once("#TRPOS;BAW123",
                         "#TRPOS;BAW123;270;268;0;0;51.47;-0.45;2000;2000;;5A;x;;;1;0;0;512;1;;0;");
            now = postCmd(*c, R"({"op":"alt","cs":"BAW123","value":"5a"})").json["now"];
        }
        EXPECT_TRUE(gotIt()) << now;
        EXPECT_TRUE(waitFor("\"cfl\":\"5A\"", 15s));
    }
    stop = true;
    h.kill();
    reader.join();
}
