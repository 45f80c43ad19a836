// Demo traffic end to end: the real program with -mock plays its six aircraft
// through its own Aurora link, poll and event stream. Each program gets a demo
// port of its own (HYD_DEMO_PORT), so these tests run beside anything else.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "support/halyard_process.h"
#include "support/helpers.h"

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

// Every State the program sends on /events, in order, from a background reader
// that reconnects until the stream is served.
class EventLog {
public:
    explicit EventLog(int port) : port_(port), reader_([this] { run(); }) {}
    ~EventLog()
    {
        {
            std::lock_guard<std::mutex> g(m_);
            stop_ = true;
            if (client_)
                client_->stop();
        }
        reader_.join();
    }

    // The first State from the cursor on that satisfies pred; the cursor moves past
    // it, so a later wait only sees later States.
    std::optional<json> waitFor(const std::function<bool(const json&)>& pred, std::chrono::seconds timeout)
    {
        std::unique_lock<std::mutex> lk(m_);
        auto until = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            for (; cursor_ < states_.size(); ++cursor_)
                if (pred(states_[cursor_]))
                    return states_[cursor_++];
            if (cv_.wait_until(lk, until) == std::cv_status::timeout && cursor_ == states_.size())
                return std::nullopt;
        }
    }

private:
    void run()
    {
        for (;;) {
            auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
            c->set_connection_timeout(2, 0);
            c->set_read_timeout(30, 0); // pings come after 15 quiet seconds
            httplib::Client* raw = c.get();
            {
                std::lock_guard<std::mutex> g(m_);
                if (stop_)
                    return;
                client_ = std::move(c);
            }
            std::string pending;
            raw->Get("/events", [&](const char* data, size_t len) {
                pending.append(data, len);
                for (size_t end; (end = pending.find("\n\n")) != std::string::npos;) {
                    std::string event = pending.substr(0, end);
                    pending.erase(0, end + 2);
                    if (event.rfind("data: ", 0) != 0)
                        continue;
                    json state = json::parse(event.substr(6), nullptr, false);
                    std::lock_guard<std::mutex> g(m_);
                    if (!state.is_discarded())
                        states_.push_back(std::move(state));
                    cv_.notify_all();
                }
                std::lock_guard<std::mutex> g(m_);
                return !stop_;
            });
            {
                std::lock_guard<std::mutex> g(m_);
                if (stop_)
                    return;
            }
            // Not yet served, or the stream ended: a short pause before the next
            // try, so a refused connection does not spin.
            std::this_thread::sleep_for(50ms);
        }
    }

    int port_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<json> states_;
    size_t cursor_ = 0;
    bool stop_ = false;
    std::unique_ptr<httplib::Client> client_;
    std::thread reader_;
};

// A State in which the aircraft's strip satisfies pred.
std::function<bool(const json&)> whenStrip(const std::string& cs, std::function<bool(const json&)> pred)
{
    return [cs, pred](const json& state) {
        const json* s = stripOf(state, cs);
        return s && pred(*s);
    };
}

// A second client of the demo server, beside the program's own link.
class DemoLine {
public:
    explicit DemoLine(int demoPort)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(demoPort);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval tv{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~DemoLine() { ::close(fd_); }
    bool ok() const { return ok_; }

    // Sends one command and returns the reply line as received, with its ending.
    std::string ask(const std::string& line)
    {
        std::string out = line + "\r\n";
        if (::send(fd_, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size()))
            return "<send failed>";
        std::string reply;
        char c;
        while (::recv(fd_, &c, 1, 0) == 1) {
            reply += c;
            if (c == '\n')
                break;
        }
        return reply;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

} // namespace

TEST(DemoTraffic, BusyDemoPortIsReportedAndTheLinkTakesItsHolder)
{
    HalyardProcess::Options o;
    o.args = {"-mock", "-nobrowser"};
    o.demoPort = freePort();
    PortHolder holder(o.demoPort);
    ASSERT_TRUE(holder.ok);
    HalyardProcess h(o);
    EXPECT_TRUE(h.waitForLog("Demo traffic could not start: "));
    EXPECT_TRUE(h.waitForLog("Airport EGLL | DEMO traffic"));
    EXPECT_TRUE(h.waitForLog("Connected to Aurora on 127.0.0.1:" + std::to_string(o.demoPort)));
}

TEST(DemoTrafficSlow, SixAircraftPlayTheirScript)
{
    // -all brings in the overflight, so every one of the six reaches the board.
    HalyardProcess h({"-mock", "-all", "-nobrowser", "-poll", "2"});
    ASSERT_TRUE(h.waitReady());
    ASSERT_TRUE(h.waitForLog("Airport EGLL | DEMO traffic"));
    EXPECT_TRUE(h.waitForLog("Connected to Aurora on 127.0.0.1:" + std::to_string(h.demoPort())));
    EventLog events(h.port());

    auto first = events.waitFor([](const json& s) { return s["strips"].is_array() && s["strips"].size() == 6; }, 30s);
    ASSERT_TRUE(first) << h.output();
    std::vector<std::string> order;
    for (const auto& s : (*first)["strips"])
        order.push_back(s["cs"]);
    EXPECT_EQ(order, (std::vector<std::string>{"BAW123", "EZY45AB", "VIR12", "RYR668", "DLH7XY", "GWAZM"}));

    struct Plan { const char* cs; const char* kind; const char* type; const char* wake; const char* fr; const char* icao; const char* sq; const char* stand; const char* asm_; };
    const Plan plans[] = {
        {"BAW123", "dep", "A320", "M", "I", "EGKK", "4301", "A23", "EGLL_TWR"},
        {"EZY45AB", "dep", "A20N", "M", "I", "LEBL", "2000", "31", "EGLL_TWR"},
        {"VIR12", "dep", "B789", "H", "I", "KJFK", "1234", "D12", "EGLL_TWR"},
        {"RYR668", "arr", "B738", "M", "I", "EIDW", "3621", "B32", ""},
        {"DLH7XY", "arr", "A321", "M", "I", "EDDF", "2341", "", "EGLL_TWR"},
        {"GWAZM", "dep", "DA40", "L", "V", "EGGW", "7000", "", "EGLL_TWR"},
    };
    for (const auto& p : plans) {
        const json* s = stripOf(*first, p.cs);
        ASSERT_TRUE(s) << p.cs;
        EXPECT_EQ((*s)["kind"], p.kind) << p.cs;
        EXPECT_EQ((*s)["type"], p.type) << p.cs;
        EXPECT_EQ((*s)["wake"], p.wake) << p.cs;
        EXPECT_EQ((*s)["fr"], p.fr) << p.cs;
        EXPECT_EQ((*s)["icao"], p.icao) << p.cs;
        EXPECT_EQ((*s)["sq"], p.sq) << p.cs;
        EXPECT_EQ((*s)["stand"], p.stand) << p.cs;
        EXPECT_EQ((*s)["asm"], p.asm_) << p.cs;
        EXPECT_EQ((*s)["nxt"], "") << p.cs;
        EXPECT_EQ((*s)["eobt"], "1200") << p.cs;
        EXPECT_EQ((*s)["cruise"], "F350") << p.cs;
        EXPECT_EQ((*s)["route"], "ASMOV DCT LAMDI DCT MARUM") << p.cs;
        EXPECT_EQ((*s)["fprem"], "RMK/MOCK") << p.cs;
        EXPECT_EQ((*s)["hdg"], 270) << p.cs;
    }
    // Early in the script: BAW123 still on its stand, RYR668 still on approach.
    EXPECT_EQ((*stripOf(*first, "BAW123"))["airborne"], false);
    EXPECT_EQ((*stripOf(*first, "RYR668"))["alt"], "3000");
    for (const char* cs : {"RYR668", "DLH7XY", "GWAZM"})
        EXPECT_EQ((*stripOf(*first, cs))["airborne"], true) << cs;
    EXPECT_EQ((*stripOf(*first, "VIR12"))["airborne"], false);

    // The slower part of the poll reads the demo's airport data.
    auto airport = events.waitFor([](const json& s) { return s.value("station", "") != ""; }, 30s);
    ASSERT_TRUE(airport);
    EXPECT_EQ((*airport)["station"], "EGLL_TWR");
    EXPECT_EQ((*airport)["atis"], "D");
    EXPECT_EQ((*airport)["qnh"], 1012);
    EXPECT_EQ((*airport)["depRwys"], json::array({"27L"}));
    EXPECT_EQ((*airport)["arrRwys"], json::array({"27R"}));
    EXPECT_EQ((*airport)["metar"], "EGLL 121220Z 24008KT 200V280 9999 FEW015 BKN025 14/09 Q1012");

    // Labels and transfers sent on a second connection show up on the board: the
    // world is shared and each connection is served on its own.
    DemoLine line(h.demoPort());
    ASSERT_TRUE(line.ok());
    EXPECT_EQ(line.ask("#LBALT;DLH7XY;-2"), "#LBALT;DLH7XY;-2\r\n");
    EXPECT_EQ(line.ask("#LBWP;DLH7XY;lamdi"), "#LBWP;DLH7XY;lamdi\r\n");
    EXPECT_EQ(line.ask("#LBSQK;GWAZM;5123"), "#LBSQK;GWAZM;5123\r\n");
    EXPECT_EQ(line.ask("#TRTR;VIR12;EGLL_APP"), "#TRTR;VIR12;EGLL_APP\r\n");
    EXPECT_EQ(line.ask("#TRPATHL;VIR12"), "@ERR unknown command\r\n");
    EXPECT_TRUE(events.waitFor(whenStrip("DLH7XY", [](const json& s) { return s["cfl"] == "LND" && s["wp"] == "LAMDI"; }), 20s));
    EXPECT_TRUE(events.waitFor(whenStrip("GWAZM", [](const json& s) { return s["assr"] == "5123" && s["sq"] == "7000"; }), 20s));
    EXPECT_TRUE(events.waitFor(whenStrip("VIR12", [](const json& s) { return s["asm"] == "EGLL_TWR" && s["nxt"] == "EGLL_APP"; }), 20s));
    EXPECT_TRUE(events.waitFor(whenStrip("VIR12", [](const json& s) { return s["asm"] == "EGLL_APP" && s["nxt"] == ""; }), 20s));

    // The timeline: BAW123 takes off, RYR668 lands and keeps its strip, EZY45AB
    // pushes back tail first and then taxis.
    auto ground = [](const json& s) { return s["airborne"] == false && s["alt"] == "0" && s["spd"] == 0; };
    EXPECT_TRUE(events.waitFor(whenStrip("BAW123", [](const json& s) {
        return s["airborne"] == true && s["alt"] == "1500" && s["spd"] == 180;
    }), 60s));
    EXPECT_TRUE(events.waitFor(whenStrip("RYR668", ground), 60s));
    EXPECT_TRUE(events.waitFor(whenStrip("EZY45AB", [](const json& s) {
        return s["airborne"] == false && s["trk"] == 90 && s["spd"] == 4;
    }), 60s));
    auto taxi = events.waitFor(whenStrip("EZY45AB", [](const json& s) { return s["trk"] == 270 && s["spd"] == 14; }), 60s);
    ASSERT_TRUE(taxi);
    EXPECT_EQ(stripOf(*taxi, "RYR668") != nullptr, true) << "a landed arrival keeps its strip";
    EXPECT_TRUE(ground(*stripOf(*taxi, "VIR12")));
}

TEST(DemoTraffic, MockNosqkAcknowledgesSquawkLabelsWithoutKeepingThem)
{
    HalyardProcess::Options o;
    o.args = {"-mock", "-nobrowser"};
    o.env["MOCK_NOSQK"] = "1";
    HalyardProcess h(o);
    ASSERT_TRUE(h.waitForLog("Airport EGLL | DEMO traffic"));
    DemoLine line(h.demoPort());
    ASSERT_TRUE(line.ok());
    EXPECT_EQ(line.ask("#LBSQK;BAW123;5123"), "#LBSQK;BAW123;5123\r\n");
    EXPECT_EQ(line.ask("#LBALT;BAW123;080"), "#LBALT;BAW123;080\r\n");
    EXPECT_EQ(line.ask("#TRPOS;BAW123"), "#TRPOS;BAW123;270;270;0;0;51.47;-0.45;4301;;;080;;EGLL_TWR;;1;0;0;;1;;0;A23;\r\n");
    EXPECT_EQ(line.ask("bogus"), "@ERR unknown command\r\n");
}
