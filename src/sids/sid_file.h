// sids/sid_file.h: reading one Aurora SID file. Pure.
//
// A file is a run of blocks: a header line "EGLL;27L;BPK7F;BPK;..." and the route
// lines of that SID; the last route line that ends in a 3-5 digit altitude gives
// the initial climb.
#pragma once
#include <string_view>

#include "sids/catalogue.h"

namespace sids {

// Adds every SID of the file's text to the catalogue.
void sidParse(Catalogue& c, std::string_view text);

} // namespace sids
