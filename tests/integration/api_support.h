// tests/integration/api_support.h: replies for the scripted Aurora peer that a
// test can change while the program runs, and small HTTP helpers for the /api
// endpoints.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/aurora_peer.h"
#include "support/halyard_process.h"

// Exact lines first, then heads; a line with neither gets silence (a reply of ""
// is silence too). "#TR" answers an empty traffic list unless a test says
// otherwise, so a running poll finds nothing to ask about.
class Replies {
public:
    void line(const std::string& command, const std::string& reply)
    {
        std::lock_guard l(m_);
        exact_[command] = reply;
    }
    void head(const std::string& head, const std::string& reply)
    {
        std::lock_guard l(m_);
        heads_[head] = reply;
    }
    // Answers the next such line with this reply, then falls back to the others.
    void once(const std::string& command, const std::string& reply)
    {
        std::lock_guard l(m_);
        once_[command] = reply;
    }
    void clear()
    {
        std::lock_guard l(m_);
        exact_.clear();
        heads_.clear();
        once_.clear();
        // The poll's own questions get quick answers, so no request waits behind
        // a poll that is timing out.
        heads_["#TR"] = "#TR;";
        heads_["#ATIS"] = "#ATIS;A;EGLL;27L;27R;6000;70";
        heads_["#CTRLRWY"] = "#CTRLRWY;EGLL;27R;27L";
        heads_["#CONN"] = "#CONN;EGLL_TWR";
        heads_["#METAR"] = "#METAR;EGLL 151020Z 27010KT 9999 FEW030 12/08 Q1013";
    }
    void attach(AuroraPeer& peer)
    {
        clear();
        peer.script([this](const std::string& l) { return reply(l); });
    }

private:
    std::optional<std::string> reply(const std::string& l)
    {
        std::lock_guard lock(m_);
        if (auto it = once_.find(l); it != once_.end()) {
            std::string r = it->second + "\r\n";
            once_.erase(it);
            return r;
        }
        if (auto it = exact_.find(l); it != exact_.end())
            return it->second.empty() ? std::nullopt : std::optional(it->second + "\r\n");
        if (auto it = heads_.find(l.substr(0, l.find(';'))); it != heads_.end())
            return it->second.empty() ? std::nullopt : std::optional(aboutAsked(l, it->second) + "\r\n");
        return std::nullopt;
    }
    // A head reply written for the stand-in callsign "X" ("#TRPOS;X;...") speaks
    // of the aircraft that was asked about, as Aurora's would.
    static std::string aboutAsked(const std::string& command, const std::string& reply)
    {
        auto semi = command.find(';');
        auto at = reply.find(';');
        if (semi == std::string::npos || at == std::string::npos)
            return reply;
        auto end = reply.find(';', at + 1);
        if (reply.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1) != "X")
            return reply;
        std::string cs = command.substr(semi + 1, command.find(';', semi + 1) - semi - 1);
        return reply.substr(0, at + 1) + cs + (end == std::string::npos ? "" : reply.substr(end));
    }
    std::mutex m_;
    std::map<std::string, std::string> exact_, heads_, once_;
};

// Lines the peer received after the first `from` of them.
inline std::vector<std::string> linesSince(const AuroraPeer& peer, size_t from)
{
    auto all = peer.lines();
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
}

// Lines of the strip commands and of the lookups' own commands (the poll never sends these).
inline bool isActionLine(const std::string& l)
{
    static const char* heads[] = {"#LBALT", "#LBWP", "#LBSQK", "#TRAS", "#TRSQK", "#TRRE", "#TRTR"};
    std::string h = l.substr(0, l.find(';'));
    for (const char* x : heads)
        if (h == x)
            return true;
    return false;
}

struct ApiReply {
    int status = 0;
    std::string body;
    nlohmann::ordered_json json;
};

// Requests may queue behind a poll and a 2.5 s silence or two.
inline std::unique_ptr<httplib::Client> patientClient(int port)
{
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
    c->set_read_timeout(std::chrono::seconds(20));
    return c;
}

inline ApiReply toReply(const httplib::Result& r)
{
    ApiReply out;
    if (!r)
        return out;
    out.status = r->status;
    out.body = r->body;
    out.json = nlohmann::ordered_json::parse(r->body, nullptr, false);
    return out;
}

inline ApiReply postCmd(httplib::Client& c, const std::string& body, httplib::Headers headers = {{"X-Strips", "1"}})
{
    return toReply(c.Post("/api/cmd", headers, body, "application/json"));
}

// One program on a scripted peer, shared by every test of a suite; each test starts
// with no scripted replies. A suite may hide environment() to give the program
// test settings.
template<typename Suite>
class ProgramOnPeer : public ::testing::Test {
protected:
    static std::map<std::string, std::string> environment() { return {}; }

    static void SetUpTestSuite()
    {
        peer = new AuroraPeer();
        replies = new Replies();
        replies->attach(*peer);
        HalyardProcess::Options o;
        o.args = {"-nobrowser", "-airport", "EGLL", "-aurora-port", std::to_string(peer->port())};
        o.env = Suite::environment();
        h = new HalyardProcess(o);
        ASSERT_TRUE(h->waitReady());
        ASSERT_TRUE(h->waitForLog("Connected to Aurora"));
    }
    static void TearDownTestSuite()
    {
        delete h;
        delete peer;
        delete replies;
    }
    void SetUp() override { replies->clear(); }

    inline static AuroraPeer* peer = nullptr;
    inline static Replies* replies = nullptr;
    inline static HalyardProcess* h = nullptr;
};
