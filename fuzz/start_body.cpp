// The body of POST /launcher/start: its leading object and the start request.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_checks.h"
#include "launcher/start.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view body(reinterpret_cast<const char*>(data), size);
    if (auto obj = launcher::leadingObject(body, launcher::startBodyLimit)) {
        fuzzcheck::require(obj->size() <= launcher::startBodyLimit && obj->size() <= body.size());
        fuzzcheck::require(obj->data() >= body.data() && obj->data() + obj->size() <= body.data() + body.size());
        // A brace matcher, not a validator: the JSON reader judges what it found.
        fuzzcheck::require(!obj->empty() && obj->front() == '{');
    }
    if (auto r = launcher::parseStartRequest(body))
        for (const auto& p : launcher::canonicalPositions(r->positions))
            fuzzcheck::require(p == "GMP" || p == "GMC" || p == "AIR" || p == "APC");
    return 0;
}
