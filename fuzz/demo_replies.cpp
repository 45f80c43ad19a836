// The demo server's answers: a fresh world fed the input's lines in turn, each cut
// at its first line feed as the server's framing would. A reply is one line: it
// must never carry a line feed of its own.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "demo/world.h"
#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // The airport is a setting the launcher checked: four letters.
    std::string airport = "EGLL";
    if (in.ConsumeBool())
        for (char& c : airport)
            c = static_cast<char>('A' + in.ConsumeIntegralInRange<int>(0, 25));
    demo::World w = demo::makeWorld(airport);
    demo::DemoMs t = 0;
    while (in.remaining_bytes() > 0) {
        t += in.ConsumeIntegralInRange<demo::DemoMs>(0, 120'000);
        demo::LineContext ctx{.t = t, .storeSquawkLabels = in.ConsumeBool(),
                              .squawkDraw = in.ConsumeIntegralInRange<unsigned>(0, demo::squawkDraws - 1)};
        std::string line = in.ConsumeRandomLengthString(200);
        line = line.substr(0, line.find('\n'));
        std::string reply = demo::replyTo(w, line, ctx);
        fuzzcheck::require(reply.find('\n') == std::string::npos);
    }
    return 0;
}
