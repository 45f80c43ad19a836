// sids/catalogue.h: the SID catalogue: airport -> runway -> first waypoint ->
// entries "NAME|CLIMB". Pure values and functions; the one built catalogue of the
// process lives in load.cpp behind a run-once lock.
//
//   sids::Catalogue c;
//   sids::sidAdd(c, "egss", "22", "CLN", "CLN2E|60");
//   std::string json = sids::sidEncode(c);
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sids {

using Entries = std::vector<std::string>;           // in the order added
using Waypoints = std::map<std::string, Entries>;    // first waypoint -> entries
using Runways = std::map<std::string, Waypoints>;    // runway -> ...
using Catalogue = std::map<std::string, Runways>;    // airport -> ...

// Adds one entry, trimmed and upper-cased, unless a key or the name is empty or
// the list already holds an entry of the same name (the first one stays).
void sidAdd(Catalogue& c, std::string_view airport, std::string_view runway, std::string_view firstWaypoint,
            std::string_view entry);

// Adds every entry of one JSON source (user file, built-in tables). Members that
// do not have the airport/runway/waypoint nesting are skipped; bytes that are not
// a JSON object add nothing.
void sidMergeJSON(Catalogue& c, std::string_view bytes);

// The served form: nested objects with sorted keys, arrays in list order; {} when empty.
std::string sidEncode(const Catalogue& c);

} // namespace sids
