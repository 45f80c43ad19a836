// The State encoder fed arbitrary strip texts and numbers: its output must always
// be JSON the page can parse.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "board/state.h"
#include "fuzz_checks.h"

namespace {

board::OptionalList someList(FuzzedDataProvider& in)
{
    if (in.ConsumeBool())
        return std::nullopt;
    std::vector<std::string> v(in.ConsumeIntegralInRange<int>(0, 3));
    for (auto& s : v)
        s = in.ConsumeRandomLengthString(16);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    auto text = [&] { return in.ConsumeRandomLengthString(24); };
    board::State s;
    s.airport = text();
    s.connected = in.ConsumeBool();
    s.auroraErr = text();
    s.auroraPort = in.ConsumeIntegral<int>();
    s.time = in.ConsumeIntegral<std::int64_t>();
    s.atis = text();
    s.qnh = in.ConsumeIntegral<int>();
    s.metar = text();
    s.depRwys = someList(in);
    s.arrRwys = someList(in);
    s.station = text();
    s.version = text();
    s.lan = someList(in);
    s.positions = someList(in);
    if (in.ConsumeBool())
        s.strips.emplace();
    while (s.strips && in.remaining_bytes() > 0 && s.strips->size() < 8) {
        board::Strip st;
        for (std::string* f : {&st.cs, &st.kind, &st.type, &st.wake, &st.fr, &st.icao, &st.sq, &st.stand, &st.alt,
                               &st.assr, &st.cfl, &st.route, &st.fprem, &st.eobt, &st.cruise, &st.asm_, &st.nxt, &st.wp})
            *f = text();
        st.airborne = in.ConsumeBool();
        st.spd = in.ConsumeFloatingPoint<double>();
        st.hdg = in.ConsumeFloatingPoint<double>();
        st.trk = in.ConsumeFloatingPoint<double>();
        fuzzcheck::parsesAsJson(board::encodeStrip(st));
        s.strips->push_back(std::move(st));
    }
    fuzzcheck::parsesAsJson(board::encodeState(s));
    return 0;
}
