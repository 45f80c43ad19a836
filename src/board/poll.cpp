#include "board/poll.h"

#include <map>
#include <set>
#include <thread>

#include "aurora/link.h"
#include "aurora/messages.h"
#include "logs/log.h"
#include "base/settings.h"
#include "board/amend.h"
#include "board/events.h"
#include "board/positions.h"
#include "board/poll_rules.h"
#include "board/state.h"
#include "platform/net.h"

namespace board {

namespace {

constexpr const char* unexpectedPositionMsg = "Unexpected #TRPOS reply for %s - see aurora-raw.log";

// Touched only by the poll thread, so they need no lock. They live for the
// process: a callsign that comes back an hour later finds its history.
std::map<std::string, FpEntry> planCache;
std::set<std::string> warned;
std::map<std::string, ArrivalMemory> arrivals;
AirportData airportData;
std::optional<base::SteadyTime> slowPartBegan;
std::chrono::seconds landedKeep{1800}; // replaced from the settings when the loop starts

// The plan entry of cs, fetched again when due. No answer is not an answer: a
// cached plan then stays as it was, and without one there is nothing (nullptr).
const FpEntry* planFor(const std::string& cs, base::SteadyTime pass, const base::Settings& s)
{
    auto it = planCache.find(cs);
    if (it != planCache.end() && !planExpired(&it->second, pass))
        return &it->second;
    auto answer = aurora::ask(aurora::cmd::flightPlan(cs));
    if (!answer)
        return it == planCache.end() ? nullptr : &it->second;
    return &(planCache[cs] = makeEntry(aurora::readFlightPlan(*answer), pass, s.airport, s.all));
}

// What one callsign gives in a pass: a strip, no strip, or no answer from Aurora
// (then the aircraft's last strip is carried over).
struct Outcome {
    enum Kind { NoStrip, Built, NoAnswer } kind = NoStrip;
    Strip strip;
};

Outcome stripFor(const std::string& cs, base::SteadyTime pass, const base::Settings& s)
{
    const FpEntry* entry = planFor(cs, pass, s);
    if (!entry)
        return {Outcome::NoAnswer, {}};
    if (!entry->rel)
        return {};
    // Safe to hold: within one pass an entry is fetched at most once, and map
    // insertions for other callsigns leave it where it is.
    const aurora::FlightPlan& plan = *entry->plan;

    auto answer = aurora::ask(aurora::cmd::position(cs));
    if (!answer)
        return {Outcome::NoAnswer, {}};
    auto pos = aurora::readPosition(*answer);
    if (!pos) {
        if (warned.insert(cs).second)
            logs::logf(unexpectedPositionMsg, cs);
        return {};
    }
    bool departure = isDeparture(plan, s.airport, s.all);
    if (!departure && !keepArrival(arrivals[cs], !pos->airborne, base::steadyNow(), landedKeep))
        return {};
    return {Outcome::Built, buildStrip(cs, plan, *pos, departure)};
}

// The strips of the State as they stand, by callsign, for carrying over.
std::map<std::string, Strip> currentStrips()
{
    std::map<std::string, Strip> out;
    auto state = readState();
    if (state.strips)
        for (auto& strip : *state.strips)
            out.emplace(strip.cs, std::move(strip));
    return out;
}

void pollTraffic(const base::Settings& s)
{
    std::string reply = aurora::ask(aurora::cmd::traffic()).valueOr("");
    if (!aurora::isSuccess(reply))
        return; // no list this time: the strips of the last one stay
    auto callsigns = aurora::trafficCallsigns(reply, maxCallsignsPerPass);
    reply = std::string(); // a list of thousands need not stay around for the pass
    auto pass = base::steadyNow();
    // Amendments made from here on are newer than anything this pass reads.
    std::uint64_t passStamp = amendmentStamp();
    auto previous = currentStrips();
    std::vector<Strip> strips;
    std::vector<std::uint64_t> readStamps; // when each strip's position was read
    std::size_t n = std::min(callsigns.size(), maxCallsignsPerPass);
    strips.reserve(n);
    readStamps.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t readStamp = amendmentStamp();
        auto o = stripFor(callsigns[i], pass, s);
        if (o.kind == Outcome::Built) {
            strips.push_back(std::move(o.strip));
            readStamps.push_back(readStamp);
        } else if (o.kind == Outcome::NoAnswer) {
            if (auto it = previous.find(callsigns[i]); it != previous.end()) {
                strips.push_back(it->second);
                readStamps.push_back(passStamp);
            }
        }
    }
    // A pass cut short by a lost link is no picture of the traffic: the strips of
    // the last whole pass stay while Aurora is away.
    if (!aurora::isConnected())
        return;
    auto w = writeState();
    keepAmendments(strips, readStamps, passStamp);
    w->strips = std::move(strips);
    w->time = base::nowMs();
}

void pollSlowPart(const base::Settings& s)
{
    auto now = base::steadyNow();
    if (slowPartBegan && now - *slowPartBegan <= slowPartEvery)
        return;
    slowPartBegan = now;
    applyAtis(airportData, aurora::ask(aurora::cmd::atis()).valueOr(""), s.airport);
    applyRunways(airportData, aurora::ask(aurora::cmd::ctrlRwy(), aurora::heads::ctrlRwy).valueOr(""), s.airport);
    applyStation(airportData, aurora::ask(aurora::cmd::conn(), aurora::heads::conn).valueOr(""));
    applyMetar(airportData, aurora::ask(aurora::cmd::metar(s.airport)).valueOr(""));
}

} // namespace

void publishAirportData(const AirportData& d, const base::Settings& s, const PageLinks& pageLinks)
{
    // Gathered before the lock: the page links open a socket and walk the
    // interfaces, and every page's read waits while the State is written.
    auto positions = getPositions();
    OptionalList lan;
    if (s.lan)
        lan = pageLinks(s.pagePort);
    auto w = writeState();
    w->metar = d.metar;
    w->atis = d.atis;
    w->qnh = d.qnh;
    w->depRwys = d.depRwys;
    w->arrRwys = d.arrRwys;
    w->station = d.station;
    w->version = base::versionText;
    w->positions = std::move(positions);
    if (lan)
        w->lan = std::move(lan);
}

void poll()
{
    auto s = base::settings();
    bool up = aurora::isConnected();
    {
        auto w = writeState();
        w->connected = up;
        w->auroraErr = aurora::auroraErr();
        w->auroraPort = s.auroraPort;
    }
    if (up) {
        pollTraffic(s);
        pollSlowPart(s);
        publishAirportData(airportData, s, platform::lanPageLinks);
    }
    broadcast();
}

void pollLoop()
{
    auto s = base::settings();
    landedKeep = std::chrono::seconds(s.landedKeepSeconds);
    writeState()->airport = s.airport;

    Millis period = std::chrono::seconds(std::max(s.pollSeconds, base::minPollSeconds));
    auto start = base::steadyNow();
    poll();
    std::int64_t next = 1;
    for (;;) {
        sleepPast(start + next * period, base::steadyNow, [](base::SteadyTime t) { std::this_thread::sleep_until(t); });
        next = nextTickAfter(start, period, base::steadyNow());
        poll();
    }
}

} // namespace board
