// A SID JSON source (the user's sids.json) merged into the catalogue.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_checks.h"
#include "sids/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    sids::Catalogue c;
    sids::sidMergeJSON(c, bytes);
    std::string json = sids::sidEncode(c);
    fuzzcheck::parsesAsJson(json);
    // Merging the same source twice adds nothing.
    sids::sidMergeJSON(c, bytes);
    fuzzcheck::require(sids::sidEncode(c) == json);
    return 0;
}
