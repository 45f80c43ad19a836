// The demo server's answers: a fresh world fed the input's lines in turn. A reply
// is one line: it must never carry a line break of its own.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "demo/world.h"
#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    demo::World w = demo::makeWorld(in.ConsumeBool() ? "EGLL" : in.ConsumeRandomLengthString(8));
    demo::DemoMs t = 0;
    while (in.remaining_bytes() > 0) {
        t += in.ConsumeIntegralInRange<demo::DemoMs>(0, 120'000);
        demo::LineContext ctx{.t = t, .storeSquawkLabels = in.ConsumeBool(),
                              .squawkDraw = in.ConsumeIntegralInRange<unsigned>(0, demo::squawkDraws - 1)};
        std::string line = in.ConsumeRandomLengthString(200);
        std::string reply = demo::replyTo(w, line, ctx);
        fuzzcheck::require(reply.find_first_of("\r\n") == std::string::npos);
    }
    return 0;
}
