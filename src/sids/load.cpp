#include "sids/load.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>

#include "base/settings.h"
#include "base/web_files.h"
#include "platform/system.h"
#include "sids/aurora_scan.h"
#include "sids/catalogue.h"

namespace sids {

namespace fs = std::filesystem;

namespace {

void mergeBuiltIn(Catalogue& c, const char* name)
{
    if (auto bytes = base::webFile(name))
        sidMergeJSON(c, *bytes);
}

// The user's file goes first so that its entries win every name they share.
void mergeUserFile(Catalogue& c, const fs::path& configDir)
{
    if (configDir.empty())
        return;
    fs::path p = configDir / userFileName;
    std::error_code ec;
    fs::file_status st = fs::status(p, ec);
    if (st.type() == fs::file_type::not_found) {
        // Write errors are ignored: the help text is a courtesy.
        if (std::FILE* f = platform::createTruncated(p, 0644)) {
            std::fputs(userFileHelp, f);
            std::fclose(f);
        }
        return;
    }
    if (ec)
        return;
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return;
    sidMergeJSON(c, text.str());
}

} // namespace

std::string buildSids(const fs::path& configDir)
{
    Catalogue c;
    mergeUserFile(c, configDir);
    mergeBuiltIn(c, "web/sids.json");
    if (!sidScanAurora(c))
        mergeBuiltIn(c, "web/sids_snapshot.json");
    return sidEncode(c);
}

const std::string& loadSids()
{
    static std::once_flag once;
    static std::string bytes;
    std::call_once(once, [] { bytes = buildSids(base::settings().configDir); });
    return bytes;
}

} // namespace sids
