// bench/board_bench.cpp: what the live board costs.
//  (a) one poll pass with 200 relevant aircraft against a peer that answers at
//      once on loopback, as a ratio to the same exchanges made by a bare client,
//      on a quiet machine and with every core busy;
//  (b) from broadcast to the last of 100 /events clients holding the event, and
//      the memory of the real program serving 100 boards;
//  (c) the resident memory of the real program idling on demo traffic.
// Prints the figures; asserts nothing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "aurora/link.h"
#include "base/settings.h"
#include "board/events.h"
#include "board/poll.h"
#include "board/state.h"
#include "core/routes.h"
#include "http/event_streams.h"
#include "http/listener.h"
#include "support/aurora_peer.h"
#include "support/halyard_process.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Replies for a sky of `n` aircraft, all departing from EGLL, keyed by the whole line.
std::map<std::string, std::string> skyReplies(int n, const std::string& prefix)
{
    std::map<std::string, std::string> r;
    std::string tr = "#TR";
    for (int i = 0; i < n; ++i) {
        std::string cs = prefix + std::to_string(i);
        tr += ";" + cs + "|x";
        r["#FP;" + cs] = "#FP;" + cs + ";EGLL;KJFK;EGKK;1230;B77W;H;I;S;SDE3FGHIRWY/LB1;F350;N0480;0300;0140;"
                                       "CPT UL9 STU DCT;RMK/TCAS;";
        r["#TRPOS;" + cs] = "#TRPOS;" + cs + ";270;268;FL045;250;51.47;-0.45;2201;2201;CPT;350;;EGLL_TWR;;0;0;0;;1;;0;512";
    }
    r["#TR"] = tr + ";";
    r["#ATIS"] = "#ATIS;K;EGLL;27R;27L;6000;70";
    r["#CTRLRWY"] = "#CTRLRWY;EGLL;27L;27R";
    r["#CONN"] = "#CONN;EGLL_TWR";
    r["#METAR;EGLL"] = "#METAR;EGLL 121250Z 27010KT 9999 FEW040 12/05 Q0998 NOSIG";
    return r;
}

void serveSky(AuroraPeer& peer, std::shared_ptr<const std::map<std::string, std::string>> replies)
{
    peer.script([replies](const std::string& line) -> std::optional<std::string> {
        auto it = replies->find(line);
        return (it == replies->end() ? std::string("@ERR unknown command") : it->second) + "\r\n";
    });
}

// The floor: one blocking socket, one line out, one line back, nothing else.
class LineClient {
public:
    explicit LineClient(int port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~LineClient() { ::close(fd_); }
    bool ok() const { return ok_; }
    std::string ask(const std::string& line)
    {
        std::string out = line + "\r\n";
        (void)!::send(fd_, out.data(), out.size(), MSG_NOSIGNAL);
        for (;;) {
            auto nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::string r = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return r;
            }
            char chunk[65536];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0)
                return "";
            buf_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_ = -1;
    bool ok_ = false;
    std::string buf_;
};

struct Memory {
    long rssKb = -1, hwmKb = -1;
};
Memory memoryOf(int pid)
{
    Memory m;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:")
            in >> m.rssKb;
        else if (key == "VmHWM:")
            in >> m.hwmKb;
    }
    return m;
}

int connectEvents(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    std::string req = "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    (void)!::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    return fd;
}

// 100 readers that note when each first sees `"time":<target>,` in its stream.
class Boards {
public:
    Boards(int port, int n) : seen_(n)
    {
        for (int i = 0; i < n; ++i) {
            int fd = connectEvents(port);
            fds_.push_back(fd);
            threads_.emplace_back([this, fd, i] { read(fd, i); });
        }
    }
    ~Boards()
    {
        for (int fd : fds_)
            ::shutdown(fd, SHUT_RDWR);
        for (auto& t : threads_)
            t.join();
        for (int fd : fds_)
            ::close(fd);
    }
    void expect(std::int64_t target)
    {
        std::lock_guard lock(m_);
        target_ = target;
        for (auto& s : seen_)
            s.reset();
    }
    // The time the last reader saw the target, once all have.
    std::optional<Clock::time_point> waitAll(std::chrono::milliseconds timeout)
    {
        auto until = Clock::now() + timeout;
        while (Clock::now() < until) {
            {
                std::lock_guard lock(m_);
                if (std::all_of(seen_.begin(), seen_.end(), [](auto& s) { return s.has_value(); }))
                    return *std::max_element(seen_.begin(), seen_.end());
            }
            std::this_thread::sleep_for(50us);
        }
        return std::nullopt;
    }

private:
    void read(int fd, int i)
    {
        std::string tail;
        char chunk[65536];
        for (;;) {
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            auto at = Clock::now();
            tail.append(chunk, static_cast<std::size_t>(n));
            std::lock_guard lock(m_);
            if (target_ && !seen_[i] && tail.find("\"time\":" + std::to_string(target_) + ",") != std::string::npos)
                seen_[i] = at;
            if (tail.size() > 64)
                tail.erase(0, tail.size() - 64);
        }
    }

    std::mutex m_;
    std::int64_t target_ = 0;
    std::vector<std::optional<Clock::time_point>> seen_;
    std::vector<int> fds_;
    std::vector<std::thread> threads_;
};

void benchPoll()
{
    // Several skies of 200 aircraft each: a pass over a sky not seen before is a
    // cold pass (every plan fetched), the passes after it are warm.
    constexpr int coldRounds = 7;
    constexpr int warmRounds = 21;
    auto replies = std::make_shared<std::map<std::string, std::string>>();
    std::vector<std::string> traffic;
    // Skies for the quiet rounds, then as many for the rounds on a busy machine.
    for (int r = 0; r < 2 * coldRounds; ++r) {
        auto sky = skyReplies(200, "C" + std::to_string(r) + "X");
        traffic.push_back(sky["#TR"]);
        replies->insert(sky.begin(), sky.end());
    }
    // Last, a sky without plans: Aurora answers "#FP" alone for each.
    const int planlessSky = static_cast<int>(traffic.size());
    {
        auto sky = skyReplies(200, "NOFP");
        for (auto& [line, reply] : sky)
            if (line.rfind("#FP;", 0) == 0)
                reply = "#FP";
        traffic.push_back(sky["#TR"]);
        replies->insert(sky.begin(), sky.end());
    }
    auto round = std::make_shared<std::atomic<int>>(0);
    AuroraPeer link, bare;
    for (AuroraPeer* p : {&link, &bare})
        p->script([replies, round, traffic](const std::string& line) -> std::optional<std::string> {
            if (line == "#TR")
                return traffic[static_cast<std::size_t>(round->load())] + "\r\n";
            auto it = replies->find(line);
            return (it == replies->end() ? std::string("@ERR unknown command") : it->second) + "\r\n";
        });
    base::updateSettings([&](base::Settings& s) {
        s.auroraPort = link.port();
        s.airport = "EGLL";
        s.rawLog = false;
    });
    std::thread(aurora::aConnect).detach();
    for (auto until = Clock::now() + 10s; !aurora::isConnected() && Clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    if (!aurora::isConnected()) {
        std::printf("(a) poll pass: not measured, no link\n");
        return;
    }

    LineClient floor(bare.port());
    // One round: a pass, then the same exchanges by the bare client at once, so
    // both meet the machine in the same state; the ratio is taken per round.
    struct Round {
        double pass, floor;
        std::size_t exchanges;
    };
    auto measure = [&] {
        std::size_t before = link.lines().size();
        auto t = Clock::now();
        board::poll();
        double pass = ms(Clock::now() - t);
        auto all = link.lines();
        std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        t = Clock::now();
        for (const auto& l : lines)
            floor.ask(l);
        return Round{pass, ms(Clock::now() - t), lines.size()};
    };
    auto report = [](const char* what, const std::vector<Round>& rounds) {
        std::vector<double> ratios, passes, floors;
        for (const auto& r : rounds) {
            ratios.push_back(r.pass / r.floor);
            passes.push_back(r.pass);
            floors.push_back(r.floor);
        }
        std::vector<double> sorted = ratios;
        std::sort(sorted.begin(), sorted.end());
        std::printf("    %s pass (%zu exchanges, %zu rounds): median %.2f ms, bare client floor %.2f ms; "
                    "ratio median %.2fx (range %.2f-%.2fx)\n",
                    what, rounds.empty() ? 0 : rounds.back().exchanges, rounds.size(), median(passes), median(floors),
                    median(ratios), sorted.empty() ? 0 : sorted.front(), sorted.empty() ? 0 : sorted.back());
    };

    auto runRounds = [&](int firstSky, std::vector<Round>& cold, std::vector<Round>& warm) {
        for (int r = 0; r < coldRounds; ++r) {
            round->store(firstSky + r);
            cold.push_back(measure());
            // Warm passes over this sky, interleaved with the cold ones.
            for (int w = 0; w < warmRounds / coldRounds; ++w) {
                auto m = measure();
                if (m.exchanges == 201) // a pass that also ran the slower part is not like the others
                    warm.push_back(m);
            }
        }
    };

    std::vector<Round> cold, warm;
    runRounds(0, cold, warm);
    auto strips = board::readState().strips;
    std::printf("(a) poll pass, 200 relevant aircraft, %zu strips built\n", strips ? strips->size() : 0);
    report("cold", cold);
    report("warm", warm);

    // The same on a machine whose every core is taken by another program: the
    // reply wait's brief watch before sleeping must not cost more than it saves.
    std::vector<Round> busyCold, busyWarm;
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    {
        std::atomic<bool> stop{false};
        std::vector<std::thread> hogs;
        for (unsigned i = 0; i < cores; ++i)
            hogs.emplace_back([&stop] {
                volatile std::uint64_t n = 0;
                while (!stop.load(std::memory_order_relaxed))
                    n = n + 1;
            });
        runRounds(coldRounds, busyCold, busyWarm);
        stop = true;
        for (auto& t : hogs)
            t.join();
    }
    std::printf("    every core busy with another thread (%u):\n", cores);
    report("cold", busyCold);
    report("warm", busyWarm);

    round->store(planlessSky);
    auto planless = measure();
    std::printf("    cold pass over 200 aircraft without a plan (answered \"#FP\" alone): %.2f ms, %zu exchanges\n",
                planless.pass, planless.exchanges);
}

void benchBroadcast()
{
    int port = freePort();
    http::useRoutes(core::installRoutes);
    if (!http::serveOn("127.0.0.1:" + std::to_string(port))) {
        std::printf("(b) broadcast: not measured, no page server\n");
        return;
    }
    std::this_thread::sleep_for(200ms);
    std::size_t bytes = board::encodeCurrentState().size();
    Boards boards(port, 100);
    for (auto until = Clock::now() + 10s; http::streamFacts().streams < 100 && Clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    std::vector<double> lat;
    for (int r = 0; r < 30; ++r) {
        std::int64_t target = 4'000'000'000'000 + r;
        boards.expect(target);
        board::writeState()->time = target;
        auto t = Clock::now();
        board::broadcast();
        auto last = boards.waitAll(5s);
        if (last)
            lat.push_back(ms(*last - t));
        std::this_thread::sleep_for(20ms);
    }
    std::sort(lat.begin(), lat.end());
    std::printf("(b) broadcast of a %zu-byte State to %zu clients: to the last client median %.2f ms, worst %.2f ms (%zu/30 rounds)\n",
                bytes, http::streamFacts().streams, median(lat), lat.empty() ? 0.0 : lat.back(), lat.size());
}

void benchServingMemory()
{
    auto replies = std::make_shared<const std::map<std::string, std::string>>(skyReplies(200, "DLH"));
    AuroraPeer peer;
    serveSky(peer, replies);
    HalyardProcess h({"-nobrowser", "-airport", "EGLL", "-aurora-port", std::to_string(peer.port()), "-poll", "2"});
    if (!h.waitReady() || !h.waitForLog("Connected to Aurora")) {
        std::printf("    program memory: not measured, the program did not start\n");
        return;
    }
    std::this_thread::sleep_for(6s);
    Memory idle = memoryOf(h.pid());
    {
        Boards boards(h.port(), 100);
        std::this_thread::sleep_for(10s); // five passes, each sent to all 100
        Memory serving = memoryOf(h.pid());
        std::printf("    the program with 200 strips: %ld kB resident with no board, %ld kB serving 100 boards "
                    "(peak %ld kB)\n",
                    idle.rssKb, serving.rssKb, serving.hwmKb);
    }
}

void benchDemoMemory()
{
    HalyardProcess h({"-mock", "-nobrowser"});
    if (!h.waitReady()) {
        std::printf("(c) idle on demo traffic: not measured, the program did not start\n");
        return;
    }
    auto cli = h.client();
    cli->set_read_timeout(2, 0);
    bool traffic = false;
    for (auto until = Clock::now() + 30s; !traffic && Clock::now() < until;) {
        std::this_thread::sleep_for(1s);
        // No board page stays open: a page-less idle process is what is measured.
        traffic = h.output().find("Connected to Aurora") != std::string::npos;
    }
    if (!traffic) {
        std::printf("(c) idle on demo traffic: not measured, no demo traffic\n");
        return;
    }
    std::this_thread::sleep_for(20s);
    Memory m = memoryOf(h.pid());
    std::printf("(c) idle on demo traffic after 20 s: %ld kB resident (peak %ld kB)\n", m.rssKb, m.hwmKb);
}

} // namespace

// `board_bench` runs every part; `board_bench poll` (or broadcast, memory) one.
int main(int argc, char** argv)
{
    std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "poll")
        benchPoll();
    if (only.empty() || only == "broadcast")
        benchBroadcast();
    if (only.empty() || only == "memory") {
        benchServingMemory();
        benchDemoMemory();
    }
    std::fflush(stdout);
    // The link and the page server run on detached threads for the life of the process.
    std::_Exit(0);
}
