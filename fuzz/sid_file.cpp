// One Aurora SID file read into the catalogue; the catalogue's JSON must parse and
// read back to the same catalogue.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_checks.h"
#include "sids/catalogue.h"
#include "sids/sid_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    sids::Catalogue c;
    sids::sidParse(c, text);
    std::string json = sids::sidEncode(c);
    fuzzcheck::parsesAsJson(json);
    sids::Catalogue again;
    sids::sidMergeJSON(again, json);
    fuzzcheck::require(sids::sidEncode(again) == json);
    return 0;
}
