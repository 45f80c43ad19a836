// updater/listing.h: reading the release service's listing of releases. Pure; any
// thread.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace updater {

struct Asset {
    std::string name;
    std::string url; // browser_download_url
};

struct Release {
    std::string tag; // tag_name
    bool draft = false;
    std::string body;
    std::vector<Asset> assets;
};

struct Listing {
    std::vector<Release> releases; // in listing order, newest first
    // False when the text is not a list of release objects: not JSON (a listing
    // cut short included), or a member of the wrong type. What could be read of
    // the wrong-shaped parts is still listed.
    bool wellFormed = true;
};

// Only tag_name, draft, body and assets (name, browser_download_url) are read; a
// member that is absent or null reads as empty, every other member is ignored.
Listing readListing(std::string_view text);

} // namespace updater
