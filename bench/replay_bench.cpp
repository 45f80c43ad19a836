// bench/replay_bench.cpp: a replay of a long recording. Writes a raw log of the
// given size (demo traffic, one poll pass every 4 s, running over many days, with
// a few lines no replay can use), then prints: the time to open it and find where
// it starts, the time to read it through once (the count of unusable lines), and
// the program's memory (RSS) replaying it against a demo run of its own.
//
//   build/bench/replay_bench [-mb 200] [-keep]
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "demo/timeline.h"
#include "demo/world.h"
#include "replay/player.h"
#include "replay/survey.h"
#include "support/halyard_process.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// Appends the prefix that opens each recorded line, such as "09:00:00.003 < ", where dir is '>'
// for a command and '<' for its reply.
void stamp(std::string& out, std::int64_t ms, char dir)
{
    // The stamp carries a time of day and no date, so a recording of many days runs past midnight
    // and starts again at 00:00:00.000. With a 09:00 start that first happens after 13,500 passes
    // of 4 s.
    ms %= 24LL * 3600 * 1000;
    char buf[20];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d %c ", static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000), dir);
    out += buf;
}

// Advances the caller's ms by 5 for each exchange: the reply is stamped 3 ms after its command,
// and the next command 2 ms after that. demoMs comes by value and stays put, so every reply of one
// pass is asked for the same demo moment.
void exchange(std::string& out, demo::World& w, std::int64_t& ms, std::int64_t demoMs, const std::string& cmd)
{
    stamp(out, ms, '>');
    out += cmd + '\n';
    ms += 3;
    stamp(out, ms, '<');
    // The demo time wraps every 80 s, which is every 20 passes, while the stamps run on.
    out += demo::replyTo(w, cmd, {demoMs % 80'000, true, 0}) + '\n';
    ms += 2;
}

// Writes whole passes until the requested size is reached, so the file may exceed it by part of a
// pass, and a size of 0 gives an empty file.
void generate(const fs::path& file, std::uint64_t bytes)
{
    std::ofstream f(file, std::ios::binary);
    demo::World w = demo::makeWorld("EGLL");
    std::int64_t start = 9LL * 3600 * 1000;
    std::string chunk;
    std::uint64_t written = 0;
    for (std::int64_t pass = 0; written < bytes; ++pass) {
        // Each pass starts from its own multiple of 4 s, so the milliseconds added by exchange()
        // do not pile up. The stamps stay in order while a pass holds at most 800 exchanges, since
        // 800 times 5 ms fills the 4 s.
        std::int64_t ms = start + pass * 4000;
        std::int64_t demoMs = pass * 4000;
        chunk.clear();
        exchange(chunk, w, ms, demoMs, "#TR");
        for (const auto& cs : demo::demoCallsigns()) {
            // Plans are asked for on pass 0 and then every 15th pass, once per 60 s of recorded
            // time; positions are asked for on every pass.
            if (pass % 15 == 0)
                exchange(chunk, w, ms, demoMs, "#FP;" + cs);
            exchange(chunk, w, ms, demoMs, "#TRPOS;" + cs);
        }
        if (pass % 2 == 0)
            for (const char* c : {"#ATIS", "#CTRLRWY", "#CONN", "#METAR;EGLL"})
                exchange(chunk, w, ms, demoMs, c);
        // Hits passes 1, 100001 and so on, so even a small recording of two passes holds one such
        // line. It has no time stamp or direction mark.
        if (pass % 100000 == 1)
            chunk += "a line no replay can use\n";
        f.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        written += chunk.size();
    }
}

// Finds the VmRSS line and lets atol skip the padding after the six-character label and stop
// before the unit. Gives -1 when the process has no status file or no such line.
long rssKb(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// The highest RSS over a while of running.
long peakRss(HalyardProcess& h, std::chrono::seconds during)
{
    // Starting at 0 means a failed reading of -1 never wins, so a result of 0 says that no sample
    // succeeded. Samples are 250 ms apart, and a shorter spike between two of them goes unseen.
    long peak = 0;
    for (auto until = Clock::now() + during; Clock::now() < until; std::this_thread::sleep_for(250ms))
        peak = std::max(peak, rssKb(h.pid()));
    return peak;
}

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

} // namespace

int main(int argc, char** argv)
{
    std::uint64_t mb = 200;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-mb" && i + 1 < argc)
            mb = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "-keep")
            keep = true;
    }
    TempDir dir;
    fs::path file = dir.path / "aurora-raw-long.log";
    auto t = Clock::now();
    // Shifting by 20 turns megabytes into bytes: 200 becomes 209,715,200. The printed size divides
    // by the same 1,048,576.
    generate(file, mb << 20);
    std::printf("generated %.0f MB in %.1f s\n", fs::file_size(file) / 1048576.0, msSince(t) / 1000);

    t = Clock::now();
    auto player = replay::Player::open(file, 1);
    std::printf("open and seek to start: %.2f ms (%s)\n", msSince(t), player ? "ok" : player.error().c_str());
    t = Clock::now();
    auto s = replay::survey(file);
    if (s)
        std::printf("read through once: %.0f ms, %llu exchanges, %llu lines skipped, %.1f recorded days\n", msSince(t),
                    static_cast<unsigned long long>(s->exchanges), static_cast<unsigned long long>(s->skipped),
                    (s->lastMs - s->firstMs) / 86'400'000.0);

    // A run that never logs its connection leaves its figure at 0, and the difference printed at
    // the end then means nothing.
    long demoRss = 0, replayRss = 0;
    {
        // Each run has its own block, so the demo's process object is gone before the replay's is
        // created.
        HalyardProcess h({"-mock", "-nobrowser", "-poll", "2"});
        if (h.waitForLog("Connected to Aurora", 20s))
            demoRss = peakRss(h, 20s);
    }
    {
        HalyardProcess h({"-replay", file.string(), "-speed", "20", "-nobrowser", "-poll", "2"});
        if (h.waitForLog("Connected to Aurora", 20s))
            replayRss = peakRss(h, 20s);
        // Waited for only after the memory samples are taken, so up to 60 s of extra running does
        // not stretch the 20 s window compared with the demo run.
        bool counted = h.waitForLog("cannot be used", 60s);
        std::printf("replay reported its unusable lines: %s\n", counted ? "yes" : "no");
    }
    std::printf("peak RSS over 20 s: demo run %ld kB, replay of %llu MB at speed 20 %ld kB (difference %+ld kB)\n",
                demoRss, static_cast<unsigned long long>(mb), replayRss, replayRss - demoRss);
    if (keep) {
        // The file has to leave the temporary directory before dir is destroyed. A file already at
        // the destination is replaced.
        fs::path kept = fs::temp_directory_path() / "replay-bench.log";
        fs::rename(file, kept);
        std::printf("kept %s\n", kept.c_str());
    }
}
