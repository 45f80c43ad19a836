// The framing of the link's byte stream, fed in chunks of varying size; the lines
// it yields must never hold a line feed nor end in a carriage return.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "aurora/framing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    aurora::LineFramer framer(4096);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::size_t step = 1;
    while (!rest.empty()) {
        std::size_t n = step < rest.size() ? step : rest.size();
        bool ok = framer.feed(rest.substr(0, n), [](std::string_view line) {
            if (line.empty() || line.find('\n') != std::string_view::npos || line.back() == '\r')
                __builtin_trap();
        });
        if (!ok)
            break;
        rest.remove_prefix(n);
        step = step * 3 % 97 + 1;
    }
    return 0;
}
