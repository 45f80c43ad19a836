// The SID catalogue: adding under the name rule, JSON sources, Aurora SID files,
// the folder scan and the roots it tries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "sids/aurora_scan.h"
#include "sids/catalogue.h"
#include "sids/sid_file.h"

using namespace sids;
namespace fs = std::filesystem;

namespace {

struct TempTree {
    TempTree()
    {
        std::random_device rd;
        path = fs::temp_directory_path() / ("halyard-sids-" + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~TempTree()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void write(const fs::path& rel, const std::string& text) const
    {
        fs::create_directories((path / rel).parent_path());
        std::ofstream(path / rel, std::ios::binary) << text;
    }
    fs::path path;
};

const Entries& at(const Catalogue& c, const char* ap, const char* rwy, const char* wp)
{
    static const Entries none;
    auto a = c.find(ap);
    if (a == c.end())
        return none;
    auto r = a->second.find(rwy);
    if (r == a->second.end())
        return none;
    auto w = r->second.find(wp);
    return w == r->second.end() ? none : w->second;
}

} // namespace

TEST(Sids, AddKeepsTheFirstOfEachName)
{
    Catalogue c;
    sidAdd(c, " egss ", "22", "bky", " bky6r|50 ");
    sidAdd(c, "EGSS", "22", "BKY", "BKY6R|40");
    sidAdd(c, "EGSS", "22", "BKY", "BKY5R|40");
    sidAdd(c, "EGSS", "22", "BKY", "BKY5R");
    EXPECT_EQ(at(c, "EGSS", "22", "BKY"), (Entries{"BKY6R|50", "BKY5R|40"}));
    for (auto [ap, rwy, wp, e] : {std::tuple{"", "22", "BKY", "X|1"}, {"EGSS", " ", "BKY", "X|1"},
                                  {"EGSS", "22", "", "X|1"}, {"EGSS", "22", "BKY", "|50"}, {"EGSS", "22", "BKY", ""}})
        sidAdd(c, ap, rwy, wp, e);
    EXPECT_EQ(c.size(), 1u);
    EXPECT_EQ(at(c, "EGSS", "22", "BKY").size(), 2u);
}

TEST(Sids, JsonSources)
{
    Catalogue c;
    sidMergeJSON(c, R"({
        "_help": "text",
        "egll": {"27L": {"BPK": ["BPK7G|60", 5, "x"], "CPT": ["CPT3G|60", "CPT4G|60"], "DET": "DET2G|60", "MID": 7}},
        "EGLL": {"27L": {"MID": "MID3G|60"}},
        "EGKK": {"26L": "not nested"},
        "EGSS": {"22": {"CLN": " cln2e|60 "}},
        "EGNX": null
    })");
    EXPECT_TRUE(at(c, "EGLL", "27L", "BPK").empty()); // an array with a non-string is skipped
    EXPECT_EQ(at(c, "EGLL", "27L", "CPT"), (Entries{"CPT3G|60", "CPT4G|60"}));
    EXPECT_EQ(at(c, "EGLL", "27L", "DET"), (Entries{"DET2G|60"}));
    // Keys differing only in case feed the same list.
    EXPECT_EQ(at(c, "EGLL", "27L", "MID"), (Entries{"MID3G|60"}));
    EXPECT_FALSE(c.count("EGKK"));
    EXPECT_EQ(at(c, "EGSS", "22", "CLN"), (Entries{"CLN2E|60"}));

    Catalogue d;
    for (const char* bad : {"", "{", "[1,2]", "\"x\"", "null", "{\"EGLL\": {\"27L\": {\"BPK\": \"A|1\"}}} trailing"})
        sidMergeJSON(d, bad);
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(sidEncode(d), "{}");
}

TEST(Sids, EncodingSortsKeysAndKeepsListOrder)
{
    Catalogue c;
    sidAdd(c, "EGSS", "22", "CLN", "CLN9R|60");
    sidAdd(c, "EGSS", "22", "CLN", "CLN2E|60");
    sidAdd(c, "EGLL", "27R", "BPK", "BPK7F|60");
    sidAdd(c, "EGLL", "09R", "BPK", "BPK6J|60");
    EXPECT_EQ(sidEncode(c), R"({"EGLL":{"09R":{"BPK":["BPK6J|60"]},"27R":{"BPK":["BPK7F|60"]}},)"
                            R"("EGSS":{"22":{"CLN":["CLN9R|60","CLN2E|60"]}}})");
}

TEST(Sids, AuroraSidFiles)
{
    Catalogue c;
    sidParse(c, "// comment\r\n"
                "EGLL;27L;BPK7F;BPK;extra;stuff\r\n"
                "CF;D270;6000\r\n"
                "  TF;BPK;5000;  \r\n"
                "//TF;BPK;9000\r\n"
                "TF;BPK\r\n"
                "EGLL;27L;CPT3F;CPT;\n"
                "no climb here\n"
                "EGLL;09R;ULTIB1J; ULTIB ;\n"
                "A;B;450\n"
                "EGLL;09R;MID2J;MID;\n"
                "A;B;123456\n"
                "A;B;1100;;;\n"
                "EGLL;27R;GONE1F;;\n"
                "A;B;6000\n"
                "egll;27R;LOW1F;LOW;\n"
                "EGLL;7R;BAD1F;BAD;\n"
                "EGKK;26L;LAM6M;LAM;\n"
                "A;B;4000");
    EXPECT_EQ(at(c, "EGLL", "27L", "BPK"), (Entries{"BPK7F|50"}));
    EXPECT_EQ(at(c, "EGLL", "27L", "CPT"), (Entries{"CPT3F|"}));
    EXPECT_EQ(at(c, "EGLL", "09R", "ULTIB"), (Entries{"ULTIB1J|"}));
    EXPECT_EQ(at(c, "EGLL", "09R", "MID"), (Entries{"MID2J|11"}));
    EXPECT_EQ(at(c, "EGKK", "26L", "LAM"), (Entries{"LAM6M|40"}));
    // A header with no first waypoint adds nothing; lines that are not headers
    // under it are its route lines, so the next valid header starts clean.
    EXPECT_EQ(c["EGLL"].count("27R"), 0u);
    EXPECT_EQ(c.count("egll"), 0u);
    EXPECT_EQ(c["EGLL"].count("7R"), 0u);
}

TEST(Sids, ScanReadsTheFirstRootWithFiles)
{
    TempTree t;
    // Root a: no Include folder. Root b: only a file that is no SID file.
    // Root c: files at any depth, any case of extension, one too large.
    t.write("a/SectorFiles/other.sid", "EGLL;27L;AAA1A;AAA;\nA;B;6000\n");
    t.write("b/SectorFiles/Include/readme.txt", "EGLL;27L;BBB1B;BBB;\n");
    t.write("c/SectorFiles/Include/UK/EGLL.SID", "EGLL;27L;CPT3G;CPT;\nA;B;6000\n");
    t.write("c/SectorFiles/Include/UK/deep/egkk.Sid", "EGKK;26L;LAM6M;LAM;\nA;B;4000\n");
    t.write("c/SectorFiles/Include/a.sid", "EGLL;27L;CPT9Z;CPT;\n");
    std::string big = "EGSS;22;BIG1R;BIG;\n";
    big.resize(maxSidFileBytes, ' ');
    t.write("c/SectorFiles/Include/big.sid", big);
    std::string almost = "EGSS;22;FIT1R;FIT;\n";
    almost.resize(maxSidFileBytes - 1, ' ');
    t.write("c/SectorFiles/Include/fit.sid", almost);
    t.write("d/SectorFiles/Include/EGPH.sid", "EGPH;24;GOSAM1C;GOSAM;\n");

    Catalogue c;
    EXPECT_TRUE(sidScanRoots(c, {t.path / "missing", t.path / "a", t.path / "b", t.path / "c", t.path / "d"}));
    // Depth first in name order: "UK" sorts before "a", so EGLL.SID comes first.
    EXPECT_EQ(at(c, "EGLL", "27L", "CPT"), (Entries{"CPT3G|60", "CPT9Z|"}));
    EXPECT_EQ(at(c, "EGKK", "26L", "LAM"), (Entries{"LAM6M|40"}));
    EXPECT_TRUE(at(c, "EGSS", "22", "BIG").empty());
    EXPECT_EQ(at(c, "EGSS", "22", "FIT"), (Entries{"FIT1R|"}));
    EXPECT_FALSE(c.count("EGPH")); // later roots are not read

    Catalogue none;
    EXPECT_FALSE(sidScanRoots(none, {t.path / "a", t.path / "b"}));
    EXPECT_TRUE(none.empty());
}

TEST(Sids, Roots)
{
    std::vector<fs::path> install{"C:\\Aurora", "D:\\Aurora"};
    auto r = auroraRootsFrom("/env/aurora", std::string("  /from/file \n"), install);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], fs::path("/env/aurora"));
    EXPECT_EQ(r[1], fs::path("/from/file"));
    EXPECT_EQ(r[2], fs::path("C:\\Aurora"));
    EXPECT_EQ(auroraRootsFrom("", std::string(" \n "), install).size(), 2u);
    EXPECT_EQ(auroraRootsFrom("", std::nullopt, {}).size(), 0u);
}
