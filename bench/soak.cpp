// bench/soak.cpp: the real program left running against a scripted Aurora that
// misbehaves now and then (drops the connection, stalls past the reply timeout,
// answers garbage), with 200 relevant aircraft, 100 event-stream clients (some of
// them slow readers) and a steady stream of strip commands. Prints what each side
// saw; asserts nothing.
//
//   build/bench/soak [-minutes 10] [-clients 100] [-slow 20] [-cmd-ms 200]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/aurora_peer.h"
#include "support/halyard_process.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int pollSeconds = 2;
// Three poll intervals, 6 s at the present setting; changing pollSeconds moves the limit with it.
constexpr auto wedgeAfter = std::chrono::seconds(3 * pollSeconds);
// A fault ends the peer's health; the poll gets this long to find its feet again
// before a quiet stream counts as a wedge.
constexpr auto recoveryGrace = 4s;

// The defaults apply to any option not given on the command line. cmdEveryMs is the pause after a
// command has been answered, not a fixed rate.
struct Options {
    double minutes = 10;
    int clients = 100;
    int slow = 20;
    int cmdEveryMs = 200;
};

// Reads the arguments as pairs of name and value. A last name without a value is ignored, an
// unknown name is skipped together with its value, and a value that is not a number becomes 0.
Options readOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i];
        double v = std::atof(argv[i + 1]);
        if (k == "-minutes")
            o.minutes = v;
        else if (k == "-clients")
            o.clients = static_cast<int>(v);
        else if (k == "-slow")
            o.slow = static_cast<int>(v);
        else if (k == "-cmd-ms")
            o.cmdEveryMs = static_cast<int>(v);
    }
    // Slow clients are a subset of all clients, so "-clients 10" with the default 20 slow ones
    // makes all ten slow.
    o.slow = std::min(o.slow, o.clients);
    return o;
}

// Takes the first word of each line as the key and throws the rest of the line away, so a value is
// never mistaken for a key. Gives -1 when the status cannot be read.
long rssKb(int pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (f >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            f >> kb;
            return kb;
        }
        std::string rest;
        std::getline(f, rest);
    }
    return -1;
}

// Index 0 gives EZY100 and index 1 gives BAW101. Both the sky and the command stream use this, so
// commands name aircraft that the peer reports.
std::string callsign(int i) { return (i % 2 ? "BAW" : "EZY") + std::to_string(100 + i); }

// 200 aircraft of EGLL: even ones depart (some still on the stand), odd ones arrive.
std::map<std::string, std::string> skyReplies(int n)
{
    std::map<std::string, std::string> r;
    std::string tr = "#TR";
    for (int i = 0; i < n; ++i) {
        std::string cs = callsign(i);
        bool dep = i % 2 == 0;
        // Every fourth aircraft is on the ground: of 200, 50 stand, 50 are departures in the air
        // and 100 arrive.
        bool ground = dep && i % 4 == 0;
        tr += ";" + cs + "|x";
        r["#FP;" + cs] = "#FP;" + cs + (dep ? ";EGLL;KJFK;" : ";LFPG;EGLL;") +
                         "EGKK;1230;A320;M;I;S;SDE3FGHIRWY/LB1;F350;N0450;0300;0140;CPT UL9 STU DCT;RMK/TCAS;";
        r["#TRPOS;" + cs] = "#TRPOS;" + cs + ";270;268;" + (ground ? "0" : "FL045") + ";" + (ground ? "0" : "250") +
                            ";51.47;-0.45;" + std::to_string(2201 + i % 500) + ";2201;CPT;350;;EGLL_TWR;;0;0;0;B" +
                            std::to_string(i % 40) + ";" + (ground ? "0" : "1") + ";;0;512";
    }
    r["#TR"] = tr + ";";
    r["#ATIS"] = "#ATIS;EGLL;K;27R;27L";
    r["#CTRLRWY"] = "#CTRLRWY;EGLL;27R;27L";
    r["#CONN"] = "#CONN;EGLL_TWR";
    // Keyed by the bare command, unlike the plans and positions. The peer script finds it for
    // "#METAR;EGLL" by falling back to the text before the first semicolon.
    r["#METAR"] = "#METAR;EGLL 151220Z 27010KT 9999 FEW030 15/09 Q1013 NOSIG";
    r["#ATCT"] = "#ATCT;EGLL_TWR:18730;EGLL_GND:21905;LON_S_CTR:129430";
    return r;
}

enum class Fault { none, stall, garbage };

// Shared by the chaos thread, which sets it, the peer script, which acts on it, and the watcher,
// which judges by it. The two atomics are read without the lock, while m guards lastFaultEnd. The
// three counts are written by the chaos thread alone and read only after it is joined, so they
// need neither.
struct Chaos {
    std::atomic<Fault> fault{Fault::none};
    std::atomic<int> stallsLeft{0};
    std::mutex m;
    Clock::time_point lastFaultEnd = Clock::now();
    int drops = 0, stalls = 0, garbageBursts = 0;

    void markEnd()
    {
        std::lock_guard l(m);
        lastFaultEnd = Clock::now();
    }
    Clock::time_point healthySince()
    {
        std::lock_guard l(m);
        return lastFaultEnd;
    }
};

// --- event clients -----------------------------------------------------------

struct ClientStats {
    // Each client thread fills its own record while the watcher reads it, hence the atomics. slow
    // is a plain bool because it is set before the thread starts and not changed afterwards.
    std::atomic<long> events{0};
    std::atomic<long> bytes{0};
    // A steady-clock tick count, turned back into a time point by the watcher; 0 means that no
    // event has arrived yet.
    std::atomic<long long> lastEventNs{0};
    std::atomic<int> reconnects{0};
    bool slow = false;
};

// Returns a connected socket that the caller must close, or -1 with nothing left open.
int connectTo(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // Without this one-second limit a reader on a quiet stream would sit in recv and not notice
    // the stop flag, and the final join would hang.
    timeval tv{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// The outer loop opens a stream and the inner one reads it until it ends or stop is set, so a
// stream cut by the server is opened again. Events are counted by their marker and are not parsed.
void eventClient(int port, ClientStats& st, const std::atomic<bool>& stop, std::mt19937 rng)
{
    const std::string marker = "data: {";
    std::string req = "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    std::vector<char> buf(st.slow ? 4096 : 65536);
    while (!stop) {
        int fd = connectTo(port);
        if (fd < 0) {
            // Keeps a refused connection from turning the outer loop into a busy spin. Failed
            // attempts are not counted as reconnects.
            std::this_thread::sleep_for(500ms);
            continue;
        }
        if (st.slow) {
            // A small kernel buffer, together with the 4096-byte reads and long sleeps below,
            // makes unsent data back up on the server's side soon instead of being soaked up here.
            int small = 8192;
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        (void)!::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
        std::string carry;
        while (!stop) {
            ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
            // A return of 0 means the server closed the stream. A receive timeout or an
            // interrupted call is no failure: it falls through to the continue below, which looks
            // at stop again.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                break;
            if (n < 0)
                continue;
            st.bytes += n;
            std::string text = carry + std::string(buf.data(), static_cast<size_t>(n));
            for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
                ++st.events;
                st.lastEventNs = Clock::now().time_since_epoch().count();
            }
            // Keeps the last six characters, one fewer than the marker. A marker split between two
            // reads, such as "data:" and then " {", is found whole next time, and one already
            // counted cannot fit in the carry and be counted twice.
            carry = text.size() >= marker.size() - 1 ? text.substr(text.size() - (marker.size() - 1)) : text;
            if (st.slow)
                std::this_thread::sleep_for(std::chrono::milliseconds(2000 + rng() % 4000));
        }
        ::close(fd);
        // Closing because the soak is over is not a stream that ended early.
        if (!stop)
            ++st.reconnects;
    }
}

// --- commands ------------------------------------------------------------------

struct CmdStats {
    // ok counts commands the board accepted, notOk those answered with status 200 but without a
    // true "ok", refused those answered with status 400 and an error text, and httpErrors
    // everything else. m guards only the map of messages.
    std::atomic<long> ok{0}, notOk{0}, refused{0}, httpErrors{0};
    std::mutex m;
    std::map<std::string, long> errors;
};

// Sends one command at a time and waits for its answer, so the real interval is everyMs plus the
// time of the request. The fixed seed gives the same sequence of commands on each run.
void commandStream(int port, int everyMs, CmdStats& st, const std::atomic<bool>& stop, int aircraft)
{
    std::mt19937 rng(7);
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(20s);
    c.set_connection_timeout(5s);
    // The two arrays are read with the same index, so "alt" goes with 7000 and "transfer" with
    // EGLL_GND. An added operation needs a value at the same place and a larger divisor than 7 in
    // the draw below.
    const char* ops[] = {"alt", "wp", "sqk", "transfer", "release", "assume", "reqssr"};
    const char* values[] = {"7000", "CPT", "4521", "EGLL_GND", "", "", ""};
    while (!stop) {
        int k = static_cast<int>(rng() % 7);
        nlohmann::json body{{"op", ops[k]}, {"cs", callsign(static_cast<int>(rng() % aircraft))}, {"value", values[k]}};
        // Now and then a value the board must refuse.
        if (rng() % 10 == 0)
            body["value"] = "X;Y\r\n";
        auto res = c.Post("/api/cmd", {{"X-Strips", "1"}}, body.dump(), "application/json");
        // With exceptions turned off, a body that is not JSON gives a discarded value, which is
        // not an object. A 400 with such a body is therefore counted as an HTTP error and not as a
        // refusal.
        auto refusal = res && res->status == 400 ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
        if (refusal.is_object() && refusal.contains("error")) {
            ++st.refused;
            std::lock_guard l(st.m);
            ++st.errors["refused: " + refusal.value("error", std::string("?"))];
        } else if (!res || res->status != 200) {
            ++st.httpErrors;
            std::lock_guard l(st.m);
            ++st.errors[res ? "HTTP " + std::to_string(res->status) : httplib::to_string(res.error())];
        } else {
            auto j = nlohmann::json::parse(res->body, nullptr, false);
            bool ok = j.is_object() && j.value("ok", false);
            (ok ? st.ok : st.notOk)++;
            if (!ok) {
                std::lock_guard l(st.m);
                ++st.errors[j.is_object() ? j.value("error", std::string("?")) : std::string("not json")];
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
    }
}

// Builds 1 to 300 random bytes as one reply. A newline among them would split it into several
// lines and put replies out of step with commands, so it becomes a semicolon; other control bytes
// stay in.
std::string garbageLine(std::mt19937& rng)
{
    std::string g;
    int n = 1 + static_cast<int>(rng() % 300);
    for (int i = 0; i < n; ++i) {
        char ch = static_cast<char>(rng() % 256);
        g += ch == '\n' ? ';' : ch;
    }
    return g + "\r\n";
}

} // namespace

int main(int argc, char** argv)
{
    Options opt = readOptions(argc, argv);
    const int aircraft = 200;
    auto replies = skyReplies(aircraft);
    Chaos chaos;
    std::mt19937 peerRng(11);
    std::mutex peerRngLock;

    // Declared after everything its script captures by reference, so it is destroyed before the
    // replies, the fault state and the generator.
    AuroraPeer peer;
    peer.script([&](const std::string& line) -> std::optional<std::string> {
        // The count is touched only during a stall, and each line received uses up one. With
        // stallsLeft at 2, two lines are met with 3 s of silence and the third is answered
        // normally, although the fault is still set to stall.
        if (chaos.fault == Fault::stall && chaos.stallsLeft.fetch_sub(1) > 0) {
            std::this_thread::sleep_for(3000ms);
            return std::nullopt;
        }
        if (chaos.fault == Fault::garbage) {
            // The generator is not safe to share between threads, so each draw is made under the
            // lock.
            std::lock_guard l(peerRngLock);
            return garbageLine(peerRng);
        }
        // Tries the whole line first, which finds plans and positions by callsign, then only the
        // command name before the first semicolon.
        auto it = replies.find(line);
        if (it == replies.end())
            it = replies.find(line.substr(0, line.find(';')));
        if (it != replies.end())
            return it->second + "\r\n";
        // Strip commands: Aurora echoes the command with its value.
        if (line.rfind("#TR", 0) == 0 || line.rfind("#LB", 0) == 0)
            return line + (std::count(line.begin(), line.end(), ';') < 2 ? ";OK" : "") + "\r\n";
        return std::string("@ERR unknown command\r\n");
    });

    HalyardProcess h({"-nobrowser", "-airport", "EGLL", "-poll", std::to_string(pollSeconds), "-aurora-port",
                      std::to_string(peer.port())});
    // Ready means more than answering HTTP here: a position request at the peer shows that polling
    // over the link has begun.
    if (!h.waitReady(20s) || !peer.waitForLine("#TRPOS", 30s)) {
        std::fprintf(stderr, "soak: the program did not come up\n%s\n", h.output().c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2 * pollSeconds));

    std::atomic<bool> stop{false};
    // Sized once and never grown: the records hold atomics, which cannot be moved, and the threads
    // keep references to them.
    std::vector<ClientStats> clients(static_cast<size_t>(opt.clients));
    std::vector<std::thread> threads;
    for (int i = 0; i < opt.clients; ++i) {
        // The first opt.slow clients are the slow ones. The flag must be set before the thread
        // starts, as the thread picks its buffer size by it.
        clients[static_cast<size_t>(i)].slow = i < opt.slow;
        threads.emplace_back(eventClient, h.port(), std::ref(clients[static_cast<size_t>(i)]), std::cref(stop),
                             std::mt19937(static_cast<unsigned>(100 + i)));
    }
    std::this_thread::sleep_for(std::chrono::seconds(3 * pollSeconds));
    // Taken after the clients have had three poll intervals to connect, so the starting figure
    // already includes the cost of serving them.
    long rssStart = rssKb(h.pid());
    // Subtracted at the end, so the first connection is not reported as a reconnection.
    int connectionsAtStart = peer.connections();
    CmdStats cmds;
    threads.emplace_back(commandStream, h.port(), opt.cmdEveryMs, std::ref(cmds), std::cref(stop), aircraft);

    // Faults, one every 20-50 s: drop, stall (a few replies of silence), or 3 s of garbage.
    std::thread chaosThread([&] {
        std::mt19937 rng(3);
        while (!stop) {
            auto wait = std::chrono::seconds(20 + rng() % 31);
            // Sleeps in slices of 200 ms, so the end of the soak does not wait out a pause of up
            // to 50 s.
            for (auto until = Clock::now() + wait; Clock::now() < until && !stop;)
                std::this_thread::sleep_for(200ms);
            if (stop)
                break;
            switch (rng() % 3) {
            case 0:
                ++chaos.drops;
                // A drop is over at once: fault stays at none, and only the markEnd below tells
                // the watcher to allow time for recovery.
                peer.dropConnection();
                break;
            case 1:
                ++chaos.stalls;
                // The count is set before the fault, so the script cannot see a stall with the
                // leftover count of an earlier one.
                chaos.stallsLeft = 1 + static_cast<int>(rng() % 3);
                chaos.fault = Fault::stall;
                // Covers the longest case, three silences of 3 s in a row, before the fault is
                // lifted.
                std::this_thread::sleep_for(10s);
                break;
            default:
                ++chaos.garbageBursts;
                chaos.fault = Fault::garbage;
                std::this_thread::sleep_for(3s);
                break;
            }
            chaos.fault = Fault::none;
            chaos.markEnd();
        }
    });

    // The watcher: the freshest event any quick client holds must not fall more than
    // three poll intervals behind while the peer is healthy.
    int wedges = 0;
    double worstGap = 0;
    bool inWedge = false;
    // Goes through a floating-point duration, so a fraction such as "-minutes 0.5" gives 30 s.
    auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(opt.minutes * 60));
    long nextReport = 60;
    auto began = Clock::now();
    while (Clock::now() < end) {
        std::this_thread::sleep_for(500ms);
        long long freshest = 0;
        // Slow clients are left out because they lag by design, and one quick client with a recent
        // event is enough to show that the stream is alive.
        for (const auto& c : clients)
            if (!c.slow)
                freshest = std::max(freshest, c.lastEventNs.load());
        auto now = Clock::now();
        // Quiet is measured from the later of the last event and the end of the last fault plus
        // the grace. If the last event came at 92 s and a fault ended at 100 s, counting starts at
        // 104 s, and a wedge is declared only after 110 s. During the grace the gap is negative
        // and leaves worstGap alone.
        auto since = std::max(Clock::time_point(Clock::duration(freshest)), chaos.healthySince() + recoveryGrace);
        bool healthy = chaos.fault == Fault::none;
        double gap = std::chrono::duration<double>(now - since).count();
        // Nothing is judged during a stall or garbage burst, or before a quick client has its
        // first event. With only slow clients, freshest stays 0 and no wedge is ever reported.
        if (healthy && freshest > 0) {
            worstGap = std::max(worstGap, gap);
            // inWedge makes one long silence count once; it is cleared only when the gap is back
            // within the limit.
            if (now - since > wedgeAfter && !inWedge) {
                ++wedges;
                inWedge = true;
                std::printf("  wedge at %.0f s: no event for %.1f s on a healthy peer\n",
                            std::chrono::duration<double>(now - began).count(), gap);
            } else if (now - since <= wedgeAfter) {
                inWedge = false;
            }
        }
        if (std::chrono::duration<double>(now - began).count() >= nextReport) {
            std::printf("  %3ld s: rss %ld kB, link connections %d, commands ok %ld\n", nextReport, rssKb(h.pid()),
                        peer.connections(), cmds.ok.load());
            std::fflush(stdout);
            nextReport += 60;
        }
        if (!h.running()) {
            std::printf("  the program ended early\n");
            break;
        }
    }
    // Read while the clients are still connected, to match the starting figure; once stop is set
    // their streams close.
    long rssEnd = rssKb(h.pid());
    bool alive = h.running();
    stop = true;
    // Joined before the fault counts are printed. It may take up to 10 s if a stall has just
    // begun.
    chaosThread.join();
    for (auto& t : threads)
        t.join();

    // Takes a copy so that sorting leaves the caller's list alone. For an even number of values
    // the median is the upper of the middle two, and an empty group, such as no slow clients,
    // gives "-".
    auto summary = [](std::vector<long> v) {
        std::sort(v.begin(), v.end());
        char b[96];
        if (v.empty())
            return std::string("-");
        std::snprintf(b, sizeof b, "min %ld / median %ld / max %ld", v.front(), v[v.size() / 2], v.back());
        return std::string(b);
    };
    std::vector<long> quick, slow;
    int neverServed = 0, clientReconnects = 0;
    for (const auto& c : clients) {
        (c.slow ? slow : quick).push_back(c.events.load());
        neverServed += c.events == 0;
        clientReconnects += c.reconnects;
    }
    // Measured after the joins, so it can run somewhat over the requested minutes.
    double minutes = std::chrono::duration<double>(Clock::now() - began).count() / 60;
    std::printf("soak: %.1f min, %d aircraft, poll %d s, %d event clients (%d slow), a command every %d ms\n", minutes,
                aircraft, pollSeconds, opt.clients, opt.slow, opt.cmdEveryMs);
    std::printf("events per quick client: %s\n", summary(quick).c_str());
    std::printf("events per slow client:  %s\n", summary(slow).c_str());
    std::printf("clients never served: %d; event streams that ended early: %d\n", neverServed, clientReconnects);
    std::printf("commands: ok %ld, not ok %ld, refused (400) %ld, HTTP errors %ld\n", cmds.ok.load(),
                cmds.notOk.load(), cmds.refused.load(), cmds.httpErrors.load());
    for (const auto& [e, n] : cmds.errors)
        std::printf("    %6ld  %s\n", n, e.c_str());
    std::printf("faults: %d drops, %d stalls, %d garbage bursts; link reconnections %d\n", chaos.drops, chaos.stalls,
                chaos.garbageBursts, peer.connections() - connectionsAtStart);
    std::printf("resident memory: start %ld kB, end %ld kB\n", rssStart, rssEnd);
    std::printf("wedges: %d (longest quiet stretch on a healthy peer %.1f s, limit %lld s); program %s\n", wedges,
                worstGap, static_cast<long long>(wedgeAfter.count()), alive ? "still running" : "ENDED");
    return 0;
}
