// Faults the fuzz targets found, kept as plain cases.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sids/catalogue.h"
#include "sids/sid_file.h"

// Two first waypoints that differ only in bytes that are not UTF-8 used to become
// two equal keys of one served object, so one of them was lost on the page.
TEST(FuzzFindings, SidKeysThatAreNotUtf8StayDistinctInTheServedCatalogue)
{
    sids::Catalogue c;
    sids::sidParse(c, "EGLL;27L;ALPHA1;C\xCE;\nA;B;6000\nEGLL;27L;BRAVO1;C\xC6;\nA;B;6000\n");
    std::string served = sids::sidEncode(c);
    auto doc = nlohmann::json::parse(served, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << served;
    const auto& wps = doc["EGLL"]["27L"];
    ASSERT_EQ(wps.size(), 1u) << served;
    EXPECT_EQ(wps.begin().value(), (nlohmann::json{"ALPHA1|60", "BRAVO1|60"}));
    // What is served reads back to the same catalogue.
    sids::Catalogue again;
    sids::sidMergeJSON(again, served);
    EXPECT_EQ(sids::sidEncode(again), served);
}
