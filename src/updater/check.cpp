#include "updater/check.h"

#include "base/clock.h"
#include "base/settings.h"
#include "platform/executable.h"
#include "updater/fetch.h"
#include "updater/listing.h"
#include "updater/source.h"
#include "updater/version.h"

namespace updater {

namespace {

constexpr const char* noPublicReleases = "No public releases found yet";
constexpr const char* unreachable = "Could not reach GitHub (";
constexpr const char* unexpectedReply = "Unexpected reply from GitHub";
constexpr const char* noReleases = "No releases found yet";

std::string cutNotes(const std::string& body)
{
    if (body.size() <= notesLimitBytes)
        return body;
    return body.substr(0, notesLimitBytes) + "...";
}

void takeRelease(const Release& rel, UpdInfo& r)
{
    std::string_view tag = rel.tag;
    if (!tag.empty() && tag.front() == 'v')
        tag.remove_prefix(1);
    r.latest = tag;
    r.notes = cutNotes(rel.body);
    for (const auto& a : rel.assets) {
        if (a.name == platform::programAssetName())
            r.url = a.url;
        else if (a.name == platform::checksumAssetName())
            r.shaURL = a.url;
    }
}

} // namespace

UpdInfo recordFromReply(const base::Result<std::string>& reply, std::string_view current, std::int64_t now)
{
    UpdInfo r;
    r.current = current;
    r.checked = now;
    r.canApply = true;
    if (!reply) {
        const std::string& why = reply.error();
        r.err = why.find("404") != std::string::npos ? noPublicReleases : unreachable + why + ")";
    } else {
        Listing listing = readListing(*reply);
        if (!listing.wellFormed)
            r.err = unexpectedReply;
        // Pre-releases count; only drafts are passed over, and only the first
        // other release is looked at.
        for (const auto& rel : listing.releases) {
            if (rel.draft)
                continue;
            takeRelease(rel, r);
            break;
        }
    }
    r.newer = r.err.empty() && !r.url.empty() && newerVer(r.latest, r.current);
    if (r.err.empty() && r.latest.empty())
        r.err = noReleases;
    return r;
}

UpdInfo checkUpdate()
{
    std::int64_t started = base::nowMs() / 1000;
    auto reply = httpGet(releaseListAddress(), listingLimitBytes);
    UpdInfo r = recordFromReply(reply, base::versionText, started);
    storeRecord(r);
    return r;
}

} // namespace updater
