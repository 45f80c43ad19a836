// The command-line parser, fed arguments cut from arbitrary bytes at NUL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/flags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    auto r = core::parseFlags(args);
    if (r.outcome == core::FlagOutcome::Bad && r.error.empty())
        __builtin_trap(); // a refusal must always say why
    return 0;
}
