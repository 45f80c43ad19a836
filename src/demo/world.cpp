#include "demo/world.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "aurora/messages.h"
#include "base/text.h"

namespace demo {

namespace {

// Where the board's own route lookups lead in demo traffic.
constexpr const char* demoRouteFields = "ASMOV2W 27L;-;EGLL;-;ASMOV;1210;LAMDI;1215;MARUM;1220;";
constexpr const char* demoMetarBody = " 121220Z 24008KT 200V280 9999 FEW015 BKN025 14/09 Q1012";

struct Command {
    std::string line; // without its line ending
    std::vector<std::string> parts;
    std::string head;
    std::string arg() const { return parts.size() > 1 ? parts[1] : std::string(); }
    std::string value() const { return parts.size() > 2 ? parts[2] : std::string(); }
};

Command readCommand(std::string_view raw)
{
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n'))
        raw.remove_suffix(1);
    Command c;
    c.line = std::string(raw);
    c.parts = base::split(raw, ';');
    c.head = aurora::headOf(raw);
    return c;
}

std::optional<DemoAircraft> findAircraft(const World& w, const std::string& cs, DemoMs t)
{
    const auto& names = demoCallsigns();
    if (std::find(names.begin(), names.end(), cs) == names.end())
        return std::nullopt;
    for (auto& ac : demoTraffic(w.airport, t))
        if (ac.name == cs)
            return ac;
    return std::nullopt;
}

std::string trafficReply()
{
    std::string out = "#TR;";
    for (const auto& cs : demoCallsigns())
        out += cs + ";";
    return out;
}

std::string controllersReply(const World& w, const std::string& head)
{
    const std::string& a = w.airport;
    return head + ";" + a + "_APP:19730;" + a + "_N_APP:34975;LON_SC_CTR:32050;" + a + "_GND:21900;";
}

std::string positionReply(World& w, const DemoAircraft& ac, DemoMs t)
{
    std::vector<std::string> f = base::split(ac.position, ';');
    f.resize(std::max(f.size(), demoPositionFields + 1));
    const Labels& lb = w.labels[ac.name];
    f[7] = lb.sqk;
    f[8] = lb.wp;
    f[9] = lb.alt;
    auto x = w.transfers.find(ac.name);
    bool accepted = x != w.transfers.end() && t - x->second.at > transferAcceptMs;
    bool pending = x != w.transfers.end() && !accepted;
    if (accepted)
        f[11] = x->second.to;
    else
        f[11] = w.released.count(ac.name) ? "" : w.station;
    f[12] = pending ? x->second.to : "";
    std::string out = "#TRPOS;" + ac.name + ";";
    for (size_t i = 0; i < f.size(); ++i) {
        if (i)
            out += ';';
        out += f[i];
    }
    return out;
}

std::string squawkReply(const World& w, const std::string& cs, unsigned draw)
{
    if (w.released.count(cs))
        return "@ERR;#TRSQK;" + cs + ";Traffic not assumed.";
    char code[8];
    std::snprintf(code, sizeof code, "4%03o", draw % squawkDraws);
    return "#TRSQK;" + cs + ";" + code;
}

} // namespace

World makeWorld(std::string_view airport)
{
    World w;
    w.airport = std::string(airport);
    w.station = ownStationFor(airport);
    w.released = {"RYR668"};
    return w;
}

std::string replyTo(World& w, std::string_view raw, const LineContext& ctx)
{
    Command c = readCommand(raw);
    const std::string& h = c.head;
    std::string cs = c.arg();
    auto ac = findAircraft(w, cs, ctx.t);

    if (h == "#TR")
        return trafficReply();
    if (h == "#FP" && ac)
        return "#FP;" + cs + ";" + ac->plan;
    if (h == "#TRPOS" && ac)
        return positionReply(w, *ac, ctx.t);
    if (h == "#ATCT" || h == "#ATC")
        return controllersReply(w, h);
    if (h == "#TRTR" && ac) {
        w.transfers[cs] = Transfer{c.value(), ctx.t};
        return c.line;
    }
    if (h == "#CONN")
        return "#CTRL;" + w.station;
    if (h == "#ATIS")
        return "#ATIS;D;" + w.airport + ";27R;27L;6000;70;";
    if (h == "#CTRLRWY")
        return "#CTRL;" + w.airport + ";27L;27R;";
    if (h == "#METAR")
        return "#METAR;" + w.airport + demoMetarBody;
    if (h == "#LBALT" && ac) {
        w.labels[cs].alt = c.value();
        return c.line;
    }
    if (h == "#LBWP" && ac) {
        w.labels[cs].wp = c.value();
        return c.line;
    }
    if (h == "#LBSQK" && ac) {
        if (ctx.storeSquawkLabels)
            w.labels[cs].sqk = c.value();
        return c.line;
    }
    if (h == "#TRAS" && ac) {
        w.released.erase(cs);
        return c.line;
    }
    if (h == "#TRRE" && ac) {
        w.released.insert(cs);
        return c.line;
    }
    if (h == "#TRSQK" && ac)
        return squawkReply(w, cs, ctx.squawkDraw);
    if (h == "#TRPATHA" && ac)
        return "#TRPATHL;" + cs + ";" + demoRouteFields;
    return unknownCommand;
}

} // namespace demo
