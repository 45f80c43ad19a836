#include "board/poll_rules.h"

namespace board {

bool planConcerns(const aurora::FlightPlan& plan, std::string_view airport, bool all)
{
    return all || plan.dep == airport || plan.dest == airport;
}

FpEntry makeEntry(std::optional<aurora::FlightPlan> plan, base::SteadyTime at, std::string_view airport, bool all)
{
    FpEntry e;
    e.at = at;
    e.rel = plan && planConcerns(*plan, airport, all);
    e.plan = std::move(plan);
    return e;
}

Millis planAgeLimit(const FpEntry& entry)
{
    if (!entry.has())
        return planAgeWithoutPlan;
    return entry.rel ? planAgeRelevant : planAgeOther;
}

bool planExpired(const FpEntry* entry, base::SteadyTime pass)
{
    return !entry || pass - entry->at > planAgeLimit(*entry);
}

bool isDeparture(const aurora::FlightPlan& plan, std::string_view airport, bool all)
{
    if (plan.dep == airport)
        return true;
    return all && plan.dest != airport;
}

bool keepArrival(ArrivalMemory& memory, bool onGround, base::SteadyTime now, std::chrono::seconds keep)
{
    if (!onGround) {
        // A go-around or touch-and-go starts the landing window afresh.
        memory.seenAirborne = true;
        memory.landedAt.reset();
        return true;
    }
    if (!memory.seenAirborne)
        return false;
    if (!memory.landedAt)
        memory.landedAt = now;
    return now - *memory.landedAt <= keep;
}

Strip buildStrip(const std::string& cs, const aurora::FlightPlan& plan, const aurora::Position& pos, bool departure)
{
    Strip s;
    s.cs = cs;
    if (departure)
        s.kind = "dep";
    s.type = plan.type;
    s.wake = plan.wake;
    s.fr = plan.rules;
    s.icao = departure ? plan.dest : plan.dep;
    s.sq = pos.squawk;
    s.stand = pos.stand;
    s.airborne = pos.airborne;
    s.alt = pos.alt;
    s.assr = pos.assr;
    s.cfl = pos.cfl;
    s.route = plan.route;
    s.fprem = plan.remarks;
    s.eobt = plan.eobt;
    s.spd = pos.spd;
    s.hdg = pos.hdg;
    s.trk = pos.trk;
    s.cruise = plan.cruise;
    s.asm_ = pos.asm_;
    s.nxt = pos.nxt;
    s.wp = pos.wp;
    return s;
}

void applyAtis(AirportData& d, std::string_view reply, std::string_view airport)
{
    auto a = aurora::readAtis(reply);
    if (!a || a->icao != airport)
        return;
    d.atis = a->letter;
    d.arrRwys = a->arr;
    d.depRwys = a->dep;
}

void applyRunways(AirportData& d, std::string_view reply, std::string_view airport)
{
    // The controller's own runway setting wins over what the ATIS announces.
    auto r = aurora::parseCtrlRwy(reply, airport);
    if (!r.found)
        return;
    d.depRwys = std::move(r.dep);
    d.arrRwys = std::move(r.arr);
}

void applyStation(AirportData& d, std::string_view reply)
{
    if (auto s = aurora::readStation(reply))
        d.station = *s;
}

void applyMetar(AirportData& d, std::string_view reply)
{
    if (reply.empty())
        return;
    if (auto m = aurora::readMetar(reply))
        d.metar = *m;
    if (auto q = aurora::readQnh(reply))
        d.qnh = *q;
}

std::int64_t nextTickAfter(base::SteadyTime start, Millis period, base::SteadyTime takenAt)
{
    if (takenAt < start || period.count() <= 0)
        return 1;
    return (takenAt - start) / period + 1;
}

void sleepPast(base::SteadyTime deadline, const std::function<base::SteadyTime()>& now,
               const std::function<void(base::SteadyTime)>& sleepUntil)
{
    while (now() < deadline)
        sleepUntil(deadline);
}

} // namespace board
