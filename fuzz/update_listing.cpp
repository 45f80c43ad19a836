// The updater's readers: the release listing (through the record it gives), a
// checksum file and a download address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "updater/apply.h"
#include "updater/check.h"
#include "updater/listing.h"
#include "updater/record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    (void)updater::readListing(text);
    auto info = updater::recordFromReply(base::Result<std::string>(text), "1.2.0", 1'700'000'000);
    fuzzcheck::parsesAsJson(updater::toJSON(info).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    std::string word = updater::checksumWord(text);
    for (char c : word)
        fuzzcheck::require(!(c >= 'A' && c <= 'Z') && c != ' ' && c != '\n' && c != '\t' && c != '\r');
    (void)updater::downloadHostAllowed(text, "");
    (void)updater::downloadHostAllowed(text, "http://127.0.0.1:8899");
    return 0;
}
