// The strip command's request rules: decoding, the value text, and the command
// each operation forms, or the refusal it answers.
#include <gtest/gtest.h>

#include "server/cmd_request.h"

using namespace server;

namespace {

// The command line, or "!" and the refusal.
std::string form(const std::string& body)
{
    // Both stages feed one string, so a table row can name either outcome. Commands begin with
    // "#", which keeps them apart from a "!" refusal; "bad json" is worded here, while the other
    // refusals come from formCommand().
    auto r = decodeCmdRequest(body);
    if (!r)
        return "!bad json";
    auto c = formCommand(*r);
    return c ? *c : "!" + c.error();
}

} // namespace

TEST(CmdRequest, Decoding)
{
    // A numeric value arrives as text, and the unknown member "extra" is ignored whatever its
    // type.
    auto r = decodeCmdRequest(R"({"op":"alt","cs":"baw123","value":35000,"extra":[1]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->op, "alt");
    EXPECT_EQ(r->cs, "BAW123");
    EXPECT_EQ(r->value, "35000");

    // The callsign is upper-cased but not trimmed; the value is both.
    r = decodeCmdRequest(R"({"op":"wp","cs":" baw1","value":"  lam  "})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cs, " BAW1");
    EXPECT_EQ(r->value, "LAM");

    // These cover empty and non-JSON text, text after a complete object, top-level values that
    // aren't objects, an op or cs that isn't a string, and an object without its closing brace.
    for (const char* bad : {"", "not json", "{} x", "[]", "\"op\"", R"({"op":1,"cs":"BAW1"})",
                            R"({"op":"alt","cs":["BAW1"]})", R"({"op":"alt","cs":"BAW1")"})
        EXPECT_FALSE(decodeCmdRequest(bad)) << bad;
}

TEST(CmdRequest, BodyIsCutAt2000Bytes)
{
    // With 2000 spaces in front of it, the closing brace always lands past the cut. Spaces there
    // are legal JSON, so the length alone causes the refusal.
    std::string pad(2000, ' ');
    // Past the cut the object is incomplete, so the request is not JSON.
    EXPECT_FALSE(decodeCmdRequest(R"({"op":"assume","cs":"BAW1")" + pad + "}"));
    std::string body = R"({"op":"assume","cs":"BAW1"})";
    // Padded to exactly 2000 bytes, so "garbage" starts just past the cut and is dropped. If it
    // were kept, the body would fail as "{} x" does in the Decoding test.
    body += std::string(2000 - body.size(), ' ');
    EXPECT_TRUE(decodeCmdRequest(body + "garbage"));
}

TEST(CmdRequest, ValueText)
{
    using nlohmann::json;
    // Fractions are cut toward zero, not rounded: 2.9 gives 2 and -2.5 gives -2. The -0.5 case
    // also makes sure that no "-0" comes out.
    EXPECT_EQ(valueText(json(2.9)), "2");
    EXPECT_EQ(valueText(json(-2.5)), "-2");
    EXPECT_EQ(valueText(json(-0.5)), "0");
    EXPECT_EQ(valueText(json(35000)), "35000");
    EXPECT_EQ(valueText(json(-3)), "-3");
    // Booleans, null and arrays become empty text rather than an error; each operation then
    // decides whether empty is acceptable.
    EXPECT_EQ(valueText(json(true)), "");
    EXPECT_EQ(valueText(json(nullptr)), "");
    EXPECT_EQ(valueText(json::array({1})), "");
    EXPECT_EQ(valueText(json("a;b")), "a;b");
    // A huge number is written out in digits, not with an exponent. Only the start is compared,
    // because the nearest double to 1e300 is not a round number.
    EXPECT_EQ(valueText(json(1e300)).substr(0, 4), "1000");
}

// Altitude numbers pass from -3 to 60000, with -4 and 60001 just outside. A waypoint may have 12
// characters, not 13. An empty value is accepted for alt and wp but refused for sqk, and true
// counts as empty in both cases. Operation names must match exactly, so "ASSUME" and "assume " are
// unknown.
TEST(CmdRequest, EveryOperation)
{
    // Values holding ";" or a line break are refused where the value is sent, since either would
    // change the shape of the line: "350;#TRRE;BAW1" would add fields. The assume row carries such
    // a value too and still succeeds, because its command leaves the value out.
    struct Case {
        const char* body;
        const char* want;
    } cases[] = {
        {R"({"op":"alt","cs":"baw123","value":35000})", "#LBALT;BAW123;35000"},
        {R"({"op":"alt","cs":"BAW1","value":-3})", "#LBALT;BAW1;-3"},
        {R"({"op":"alt","cs":"BAW1","value":"0"})", "#LBALT;BAW1;0"},
        {R"({"op":"alt","cs":"BAW1","value":60000})", "#LBALT;BAW1;60000"},
        {R"({"op":"alt","cs":"BAW1","value":"350A"})", "#LBALT;BAW1;350A"},
        {R"({"op":"alt","cs":"BAW1","value":"vfr"})", "#LBALT;BAW1;VFR"},
        {R"({"op":"alt","cs":"BAW1","value":"t&g"})", "#LBALT;BAW1;T&G"},
        {R"({"op":"alt","cs":"BAW1","value":""})", "#LBALT;BAW1;"},
        {R"({"op":"alt","cs":"BAW1","value":true})", "#LBALT;BAW1;"},
        {R"({"op":"alt","cs":"BAW1"})", "#LBALT;BAW1;"},
        {R"({"op":"alt","cs":"BAW1","value":-4})", "!bad altitude"},
        {R"({"op":"alt","cs":"BAW1","value":60001})", "!bad altitude"},
        {R"({"op":"alt","cs":"BAW1","value":"1000A"})", "!bad altitude"},
        {R"({"op":"alt","cs":"BAW1","value":"350;#TRRE;BAW1"})", "!bad altitude"},
        {R"({"op":"alt","cs":"BAW1","value":"350\r\n#TRRE;BAW1"})", "!bad altitude"},
        {R"({"op":"wp","cs":"BAW1","value":"bpk 7f"})", "#LBWP;BAW1;BPK 7F"},
        {R"({"op":"wp","cs":"BAW1","value":"ABCDEFGHIJKL"})", "#LBWP;BAW1;ABCDEFGHIJKL"},
        {R"({"op":"wp","cs":"BAW1","value":"ABCDEFGHIJKLM"})", "!bad waypoint (12 characters max)"},
        {R"({"op":"wp","cs":"BAW1","value":""})", "#LBWP;BAW1;"},
        {R"({"op":"wp","cs":"BAW1","value":"A;B"})", "!bad waypoint (12 characters max)"},
        {R"({"op":"sqk","cs":"BAW1","value":"4521"})", "#LBSQK;BAW1;4521"},
        {R"({"op":"sqk","cs":"BAW1","value":4521})", "#LBSQK;BAW1;4521"},
        {R"({"op":"sqk","cs":"BAW1","value":"8000"})", "!bad squawk"},
        {R"({"op":"sqk","cs":"BAW1","value":""})", "!bad squawk"},
        {R"({"op":"sqk","cs":"BAW1","value":true})", "!bad squawk"},
        {R"({"op":"assume","cs":"BAW1","value":"ignored;#TRRE"})", "#TRAS;BAW1"},
        {R"({"op":"reqssr","cs":"BAW1"})", "#TRSQK;BAW1"},
        {R"({"op":"release","cs":"BAW1"})", "#TRRE;BAW1"},
        {R"({"op":"transfer","cs":"BAW1","value":"egll_twr"})", "#TRTR;BAW1;EGLL_TWR"},
        {R"({"op":"transfer","cs":"BAW1","value":"E"})", "!bad station"},
        {R"({"op":"transfer","cs":"BAW1","value":"EGLL;TWR"})", "!bad station"},
        {R"({"op":"ASSUME","cs":"BAW1"})", "!unknown op"},
        {R"({"op":"assume ","cs":"BAW1"})", "!unknown op"},
        {R"({"cs":"BAW1"})", "!unknown op"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(form(c.body), c.want) << c.body;
}
