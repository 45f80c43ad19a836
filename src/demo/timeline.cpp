#include "demo/timeline.h"

#include <array>

namespace demo {

namespace {

// What changes over time; everything else is fixed per aircraft.
struct Motion {
    std::string alt, spd;
    bool onGround = true;
    std::string hdg = "270", trk = "270";
};

struct Script {
    const char* name;
    bool departsAirport;  // departure = the airport (else `from`)
    const char* from;
    const char* to;       // nullptr: the alternate aerodrome
    bool arrivesAirport;  // destination = the airport (else `to`)
    const char* type;
    const char* wake;
    const char* rules;
    const char* squawk;
    const char* stand;
    Motion (*move)(DemoMs t);
};

Motion standing() { return {"0", "0", true}; }
Motion flying(const char* alt) { return {alt, "180", false}; }

Motion baw123(DemoMs t) { return t < baw123TakeOffMs ? standing() : flying("1500"); }
Motion ezy45ab(DemoMs t)
{
    Motion m = standing();
    if (t > ezyPushAfterMs && t < ezyTaxiMs) {
        m.trk = "90"; // tail first, away from the stand
        m.spd = "4";
    } else if (t >= ezyTaxiMs) {
        m.spd = "14";
    }
    return m;
}
Motion vir12(DemoMs) { return standing(); }
Motion ryr668(DemoMs t) { return t <= ryr668LandedAfterMs ? flying("3000") : standing(); }
Motion dlh7xy(DemoMs) { return flying("5000"); }
Motion gwazm(DemoMs) { return flying("2500"); }

// The order is the order of the traffic list.
const std::array<Script, 6> scripts{{
    {"BAW123", true, "", nullptr, false, "A320", "M", "I", "4301", "A23", baw123},
    {"EZY45AB", true, "", "LEBL", false, "A20N", "M", "I", "2000", "31", ezy45ab},
    {"VIR12", true, "", "KJFK", false, "B789", "H", "I", "1234", "D12", vir12},
    {"RYR668", false, "EIDW", "", true, "B738", "M", "I", "3621", "B32", ryr668},
    {"DLH7XY", false, "EDDF", "", true, "A321", "M", "I", "2341", "", dlh7xy},
    {"GWAZM", false, "EGSS", "EGGW", false, "DA40", "L", "V", "7000", "", gwazm},
}};

std::string joinFields(const std::vector<std::string>& fields)
{
    std::string out;
    for (const auto& f : fields) {
        out += f;
        out += ';';
    }
    return out;
}

std::string planText(const Script& s, std::string_view airport)
{
    std::string dep = s.departsAirport ? std::string(airport) : s.from;
    std::string dest = s.arrivesAirport ? std::string(airport) : s.to ? std::string(s.to) : alternateFor(airport);
    return joinFields({dep, dest, alternateFor(airport), "1200", s.type, s.wake, s.rules, "S",
                       "SDE3FGHIRWY/LB1", "F350", "N0450", "0300", "0140", "ASMOV DCT LAMDI DCT MARUM",
                       "RMK/MOCK"});
}

// Fields 7 to 12 are left empty: labels and track ownership are filled in when a
// reply is built, from what the board has sent.
std::string positionText(const Script& s, DemoMs t)
{
    Motion m = s.move(t);
    return joinFields({m.hdg, m.trk, m.alt, m.spd, "51.47", "-0.45", s.squawk, "", "", "", "", "", "",
                       m.onGround ? "1" : "0", "0", "0", "", "1", "", "0", s.stand});
}

} // namespace

std::string alternateFor(std::string_view airport) { return airport == "EGLL" ? "EGKK" : "EGLL"; }

std::string ownStationFor(std::string_view airport) { return std::string(airport) + "_TWR"; }

const std::vector<std::string>& demoCallsigns()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& s : scripts)
            v.emplace_back(s.name);
        return v;
    }();
    return names;
}

std::vector<DemoAircraft> demoTraffic(std::string_view airport, DemoMs t)
{
    std::vector<DemoAircraft> out;
    out.reserve(scripts.size());
    for (const auto& s : scripts)
        out.push_back({s.name, planText(s, airport), positionText(s, t)});
    return out;
}

} // namespace demo
