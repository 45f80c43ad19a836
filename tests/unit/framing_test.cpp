#include <gtest/gtest.h>

#include "aurora/framing.h"

namespace {
std::vector<std::string> feedAll(aurora::LineFramer& f, const std::vector<std::string>& chunks, bool* ok = nullptr)
{
    std::vector<std::string> lines;
    bool good = true;
    for (const auto& c : chunks)
        good = f.feed(c, [&](std::string_view l) { lines.emplace_back(l); }) && good;
    if (ok)
        *ok = good;
    return lines;
}
} // namespace

TEST(Framing, LinesAcrossChunksWithMixedEndings)
{
    aurora::LineFramer f(1024);
    auto lines = feedAll(f, {"#TR;A", "B\r", "\n#FP;X\n\r\n\n", "\r\r\n#ATIS\r\r\n", "#METAR;part"});
    EXPECT_EQ(lines, (std::vector<std::string>{"#TR;AB", "#FP;X", "#ATIS"}));
    EXPECT_EQ(f.pending(), std::string("#METAR;part").size());
}

TEST(Framing, OverlongUnfinishedLineIsRefused)
{
    aurora::LineFramer f(10);
    bool ok = true;
    auto lines = feedAll(f, {"#TR;ABC\n", "#TR;ABCDE"}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(lines.size(), 1u);
    feedAll(f, {"FGH"}, &ok);
    EXPECT_FALSE(ok);
}
