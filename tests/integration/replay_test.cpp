// Replay of a recorded session end to end: the program records the demo traffic
// in its raw log, and a second program plays that log back through its own link,
// poll and event stream. Also the refusals: a recording that cannot be read or
// holds nothing usable, and the commands a replay must not pass on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "integration/event_feed.h"
#include "integration/launcher_support.h"
#include "support/halyard_process.h"
#include "support/helpers.h"

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

constexpr const char* refusal = "Replay: nothing is sent to Aurora";

bool hasStrips(const json& s) { return s["connected"] == true && s["strips"].is_array() && !s["strips"].empty(); }

// A short demo session recorded by the program, copied out of its folder
// (which goes with the program).
struct Recording {
    TempDir dir;
    fs::path file = dir.path / "aurora-raw.log";
    std::vector<json> states; // what the recording run's board was sent

    // Records until until(state) holds for a State of the run.
    explicit Recording(const std::function<bool(const json&)>& until, std::chrono::milliseconds limit = 20s)
    {
        HalyardProcess rec({"-mock", "-nobrowser", "-poll", "2"});
        EXPECT_TRUE(rec.waitReady());
        EventFeed feed(rec.port());
        EXPECT_TRUE(feed.waitState(until, limit)) << rec.output();
        states = feed.states();
        rec.kill();
        fs::copy_file(rec.configDir() / "aurora-raw.log", file);
    }
};

std::string lastLineTime(const fs::path& file)
{
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        if (line.size() > 8)
            last = line;
    return last.substr(0, 8);
}

} // namespace

TEST(Replay, ARecordingThatCannotBePlayedStopsTheStartWithCodeTwo)
{
    TempDir dir;
    std::ofstream(dir.path / "garbage.log") << "not a raw log\n\x01\x02\x03\n10:00:00.000 > #TR\n";
    std::ofstream(dir.path / "empty.log") << "";
    struct Case {
        fs::path file;
        const char* message;
    };
    const Case cases[] = {
        {dir.path / "missing.log", "no such file"},
        {dir.path, "not a file"},
        {dir.path / "garbage.log", "no exchange with Aurora that can be replayed"},
        {dir.path / "empty.log", "no exchange with Aurora that can be replayed"},
    };
    for (const auto& c : cases) {
        HalyardProcess h({"-replay", c.file.string(), "-nobrowser"});
        EXPECT_EQ(h.waitExit(), 2) << c.file;
        EXPECT_NE(h.output().find("Cannot replay"), std::string::npos) << h.output();
        EXPECT_NE(h.output().find(c.message), std::string::npos) << h.output();
        EXPECT_EQ(h.output().find("page at"), std::string::npos) << "nothing may start: " << h.output();
    }
}

// A replay plays the recorded traffic with REPLAY and the recorded time for the
// footer; commands are refused and reach neither the recording nor the board.
TEST(Replay, PlaysTheRecordingAndRefusesCommands)
{
    Recording r(hasStrips);
    std::ofstream(r.file, std::ios::app) << "not a line of ours\n";
    HalyardProcess h({"-replay", r.file.string(), "-nobrowser", "-poll", "2"});
    ASSERT_TRUE(h.waitReady());
    EventFeed feed(h.port());
    auto s = feed.waitState(hasStrips, 15s);
    ASSERT_TRUE(s) << h.output();
    EXPECT_EQ((*s)["replay"], true);
    EXPECT_EQ((*s)["airport"], "EGLL");
    EXPECT_EQ((*s)["replayTime"].get<std::string>().size(), 8u);
    EXPECT_TRUE(h.waitForLog("Airport EGLL | REPLAY of aurora-raw.log at speed 1"));
    EXPECT_TRUE(h.waitForLog("Replay: aurora-raw.log has lines that cannot be used, skipped: 1"));
    // The replay writes no raw log: it would turn over the one it plays.
    EXPECT_FALSE(fs::exists(h.configDir() / "aurora-raw.log"));

    std::string cs = (*s)["strips"][0]["cs"];
    auto c = h.client();
    for (const char* body : {R"({"op":"assume","cs":"%"})", R"({"op":"sqk","cs":"%","value":"4321"})",
                             R"({"op":"transfer","cs":"%","value":"EGLL_APP"})", R"({"op":"release","cs":"%"})",
                             R"({"op":"alt","cs":"%","value":"60"})", R"({"op":"wp","cs":"%","value":"MID"})"}) {
        std::string b = body;
        b.replace(b.find('%'), 1, cs);
        auto res = postJSON(*c, "/api/cmd", b);
        ASSERT_TRUE(res);
        EXPECT_EQ(bodyJSON(res), (json{{"ok", false}, {"error", refusal}})) << b;
    }
    auto after = feed.waitState([](const json& st) { return hasStrips(st); }, 5s, feed.count() - 1);
    ASSERT_TRUE(after);
    EXPECT_EQ((*stripOf(*after, cs))["sq"], (*stripOf(*s, cs))["sq"]);
}

// The launcher offers the last run's raw log and the kept ones, and starts a
// replay of one by its name only, without the staff password.
TEST(Replay, LauncherOffersThisPCsRecordingsByName)
{
    Recording r(hasStrips);
    std::string content = readBytes(r.file);
    HalyardProcess::Options o;
    o.args = {"-nobrowser"};
    o.configFiles = {{"aurora-raw.log", content}, {"aurora-raw-20261201-100000.log", "garbage\n"}};
    HalyardProcess h(o);
    ASSERT_TRUE(h.waitReady());
    auto c = h.client();
    auto list = bodyJSON(c->Get("/launcher/replays"));
    ASSERT_EQ(list["replays"].size(), 2u) << list.dump();
    EXPECT_EQ(list["replays"][0]["name"], "aurora-raw.log");
    EXPECT_EQ(list["replays"][0]["airport"], "EGLL");
    EXPECT_GT(list["replays"][0]["exchanges"], 0);
    EXPECT_EQ(list["replays"][0]["bytes"], content.size());
    EXPECT_EQ(list["replays"][1]["name"], "aurora-raw-20261201-100000.log");
    EXPECT_EQ(list["replays"][1]["exchanges"], 0);
    EXPECT_EQ(list["replays"][1]["skipped"], 1);

    json base{{"mode", "replay"}, {"airport", "EGKK"}, {"target", "pc"}, {"positions", {"AIR"}}};
    for (const char* name : {"../aurora-raw.log", "/etc/passwd", "halyard.log", ""}) {
        json req = base;
        req["replay"] = name;
        EXPECT_EQ(bodyJSON(postJSON(*c, "/launcher/start", req.dump())),
                  (json{{"ok", false}, {"error", "Choose a recorded session from the list."}}))
            << name;
    }
    json unusable = base;
    unusable["replay"] = "aurora-raw-20261201-100000.log";
    EXPECT_EQ(bodyJSON(postJSON(*c, "/launcher/start", unusable.dump())),
              (json{{"ok", false}, {"error", "This recording has nothing that can be replayed."}}));

    json req = base;
    req["replay"] = "aurora-raw.log";
    EXPECT_EQ(bodyJSON(postJSON(*c, "/launcher/start", req.dump()))["ok"], true);
    EXPECT_TRUE(h.waitForLog("Airport EGLL | REPLAY of aurora-raw.log")) << h.output();
    EventFeed feed(h.port());
    EXPECT_TRUE(feed.waitState([](const json& s) { return hasStrips(s) && s["replay"] == true; }, 15s));
    EXPECT_EQ(h.readFile("aurora-raw.log"), content);
}

// The first exchange of a run keeps the last run's raw log under its start time.
TEST(Replay, TheLastRunsRawLogIsKept)
{
    HalyardProcess::Options o;
    o.args = {"-mock", "-nobrowser"};
    std::string old = "23:59:58.000 > #TR\n23:59:58.010 < #TR;\n";
    o.configFiles = {{"aurora-raw.log", old}};
    HalyardProcess h(o);
    std::optional<fs::path> kept;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const auto& e : fs::directory_iterator(h.configDir()))
                if (e.path().filename().string().rfind("aurora-raw-", 0) == 0)
                    kept = e.path();
            return kept.has_value();
        },
        10s));
    ASSERT_TRUE(kept) << h.output();
    EXPECT_EQ(readBytes(*kept), old);
    EXPECT_NE(kept->filename().string().find("-235958.log"), std::string::npos) << *kept;
    EXPECT_TRUE(waitUntil([&] { return h.readFile("aurora-raw.log").find("> #TR") != std::string::npos; }, 10s));
}

namespace {

// Each strip's values in their order of change: for every callsign and field,
// the values one after another, repeats dropped.
using Changes = std::map<std::string, std::map<std::string, std::vector<json>>>;

Changes changesOf(const std::vector<json>& states)
{
    Changes out;
    for (const auto& s : states) {
        if (!s.is_object() || !s["strips"].is_array())
            continue;
        for (const auto& strip : s["strips"])
            for (auto it = strip.begin(); it != strip.end(); ++it) {
                auto& seq = out[strip["cs"].get<std::string>()][it.key()];
                if (seq.empty() || seq.back() != it.value())
                    seq.push_back(it.value());
            }
    }
    return out;
}

bool isSubsequence(const std::vector<json>& part, const std::vector<json>& whole)
{
    std::size_t at = 0;
    for (const auto& v : whole)
        if (at < part.size() && part[at] == v)
            ++at;
    return at == part.size();
}

} // namespace

// The recorded run and its replays at speeds 1 and 10 show the same strips with
// the same values in the same order of change: a replay may pass over a value
// that lasted less than its poll, never show one the run did not, nor end
// elsewhere. The run lasts past the demo's take-off at 25 s.
TEST(ReplaySlow, ReplaysShowWhatTheRecordedRunShowed)
{
    auto airborne = [](const json& s) {
        auto* baw = stripOf(s, "BAW123");
        return baw && (*baw)["airborne"] == true;
    };
    Recording r(airborne, 60s);
    Changes recorded = changesOf(r.states);
    ASSERT_EQ(recorded["BAW123"]["airborne"], (std::vector<json>{false, true}));
    std::string end = lastLineTime(r.file);

    for (int speed : {1, 10}) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        HalyardProcess h({"-replay", r.file.string(), "-speed", std::to_string(speed), "-nobrowser", "-poll", "2"});
        ASSERT_TRUE(h.waitReady());
        EventFeed feed(h.port());
        auto atEnd = feed.waitState([&](const json& s) { return s["replayTime"] == end; }, 60s);
        ASSERT_TRUE(atEnd) << h.output();
        // A whole pass after the end, on the last state.
        std::int64_t t = (*atEnd)["time"];
        ASSERT_TRUE(feed.waitState([&](const json& s) { return hasStrips(s) && s["time"].get<std::int64_t>() > t; },
                                   15s));
        Changes replayed = changesOf(feed.states());
        std::set<std::string> a, b;
        for (const auto& [cs, _] : recorded)
            a.insert(cs);
        for (const auto& [cs, _] : replayed)
            b.insert(cs);
        EXPECT_EQ(b, a);
        // The take-off is a change no replay may pass over.
        EXPECT_EQ(replayed["BAW123"]["airborne"], (std::vector<json>{false, true}));
        for (const auto& [cs, fields] : replayed)
            for (const auto& [field, values] : fields) {
                const auto& rec = recorded[cs][field];
                EXPECT_TRUE(isSubsequence(values, rec)) << cs << "." << field << ": " << json(values).dump()
                                                        << " vs " << json(rec).dump();
                if (!rec.empty() && !values.empty()) {
                    EXPECT_EQ(values.back(), rec.back()) << cs << "." << field;
                }
            }
    }
}
