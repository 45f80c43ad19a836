// The body of POST /api/cmd: decoding, then the Aurora line it becomes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "aurora/messages.h"
#include "fuzz_checks.h"
#include "server/cmd_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view body(reinterpret_cast<const char*>(data), size);
    auto r = server::decodeCmdRequest(body);
    if (!r)
        return 0;
    auto line = server::formCommand(*r);
    // The route refuses a bad callsign before forming the command.
    if (!line || !aurora::isCallsign(r->cs))
        return 0;
    bool withValue = r->op == "wp" || r->op == "alt" || r->op == "sqk" || r->op == "transfer";
    fuzzcheck::oneAuroraLine(*line, withValue ? 3 : 2);
    return 0;
}
