#include <gtest/gtest.h>

#include "aurora/link.h"

using namespace aurora;

TEST(LinkRules, ReplyMatching)
{
    const std::vector<std::string> fp{"#FP"};
    EXPECT_TRUE(replyMatches("#FP;BAW1;EGLL", fp));
    EXPECT_TRUE(replyMatches("#FP", fp));
    EXPECT_FALSE(replyMatches("#FPX;BAW1", fp));
    EXPECT_FALSE(replyMatches("#TR;BAW1", fp));
    EXPECT_TRUE(replyMatches("@ERR unknown command", fp));
    EXPECT_TRUE(replyMatches("$anything", fp));
    EXPECT_FALSE(replyMatches("", fp));
    const std::vector<std::string> rwy{"#CTRLRWY", "#CTRL"};
    EXPECT_TRUE(replyMatches("#CTRL;EGLL;27L", rwy));
    EXPECT_TRUE(replyMatches("#CTRLRWY;EGLL;27L", rwy));
}

TEST(LinkRules, Addresses)
{
    EXPECT_EQ(addressesFor("127.0.0.1"), (std::vector<std::string>{"127.0.0.1", "[::1]"}));
    EXPECT_EQ(addressesFor("localhost"), std::vector<std::string>{"localhost"});
    EXPECT_EQ(addressesFor("[::1]"), std::vector<std::string>{"[::1]"});
}

TEST(LinkRules, FailureLogRateLimit)
{
    auto t0 = base::steadyNow();
    using std::chrono::seconds;
    EXPECT_TRUE(shouldLogFailure(true, std::nullopt, t0));
    EXPECT_TRUE(shouldLogFailure(true, t0, t0 + seconds(3))); // after a connected period: at once
    EXPECT_FALSE(shouldLogFailure(false, t0, t0 + seconds(3)));
    EXPECT_FALSE(shouldLogFailure(false, t0, t0 + seconds(30)));
    EXPECT_TRUE(shouldLogFailure(false, t0, t0 + seconds(31)));
}

TEST(LinkRules, RepliesBelongToTheirCommand)
{
    struct Case {
        const char* line;
        const char* command;
        std::vector<std::string> extra;
        bool taken;
    };
    const Case cases[] = {
        {"#FP;BBB2;EGLL;LFPG", "#FP;BBB2", {}, true},
        {"#FP;AAA1;EGLL;LFPG", "#FP;BBB2", {}, false}, // a late reply about another aircraft
        {"#FP; bbb2 ;EGLL", "#FP;BBB2", {}, true},     // trimmed, any case
        {"#FP", "#FP;BBB2", {}, true},                 // bare: no plan, and names no aircraft
        {"#LBALT", "#LBALT;BBB2;7000", {}, true},      // a label command echoed bare
        {"#FPX", "#FP;BBB2", {}, false},               // another head, bare or not
        {"@ERR unknown command", "#FP;BBB2", {}, true},
        {"#TRPATHL;BBB2;X", "#TRPATHA;BBB2", {"#TRPATHL"}, true},
        {"#TRPATHL;AAA1;X", "#TRPATHA;BBB2", {"#TRPATHL"}, false},
        {"#CTRL;EGLL;27L;27R;", "#CTRLRWY", {"#CTRL"}, true},
        {"#CTRL;EGLL;27L;27R;", "#CONN", {"#CTRL"}, false},
        {"#CTRL;EGLL_TWR", "#CONN", {"#CTRL"}, true},
        {"#CTRL;EGLL_TWR", "#CTRLRWY", {"#CTRL"}, false},
        {"#ATIS;K;EGLL", "#ATIS", {}, true},
        {"#TR;A;B", "#TR", {}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aurora::isReplyTo(c.line, c.command, c.extra), c.taken) << c.line << " for " << c.command;
}
