#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logs/kept_logs.h"

using logs::KeptLog;

TEST(KeptLogs, NamedAfterTheirStart)
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 18;
    t.tm_hour = 9;
    t.tm_min = 40;
    t.tm_sec = 12;
    EXPECT_EQ(logs::keptLogName(t), "aurora-raw-20261218-094012.log");
    for (const char* good : {"aurora-raw-20261218-094012.log", "aurora-raw-20261218-094012-2.log"})
        EXPECT_TRUE(logs::isKeptLogName(good)) << good;
    for (const char* bad : {"aurora-raw.log", "aurora-raw-20261218-0940.log", "aurora-raw-20261218x094012.log",
                            "aurora-raw-20261218-094012.txt", "aurora-raw-20261218-094012-.log",
                            "aurora-raw-20261218-094012-a.log", "../aurora-raw-20261218-094012.log", "halyard.log"})
        EXPECT_FALSE(logs::isKeptLogName(bad)) << bad;
}

// The newest five, or as many of the newest as fit in the byte budget, whichever
// are fewer; the oldest go first, whatever order the folder lists them in.
TEST(KeptLogs, PruneKeepsTheNewestWithinBothLimits)
{
    const std::uint64_t MB = 1 << 20;
    auto name = [](int n) { return "aurora-raw-202612" + std::to_string(10 + n) + "-090000.log"; };
    struct Case {
        const char* what;
        std::vector<KeptLog> logs;
        std::vector<std::string> deleted; // oldest first
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"five small stay", {{name(1), MB}, {name(2), MB}, {name(3), MB}, {name(4), MB}, {name(5), MB}}, {}},
        {"the sixth oldest goes",
         {{name(3), MB}, {name(6), MB}, {name(1), MB}, {name(2), MB}, {name(5), MB}, {name(4), MB}},
         {name(1)}},
        {"bytes before count",
         {{name(1), 10 * MB}, {name(2), 100 * MB}, {name(3), 90 * MB}, {name(4), 20 * MB}},
         {name(1), name(2)}},
        {"exactly the budget stays", {{name(1), 100 * MB}, {name(2), 100 * MB}}, {}},
        {"an older small one does not slip past a big one",
         {{name(1), MB}, {name(2), 150 * MB}, {name(3), 60 * MB}},
         {name(1), name(2)}},
        {"a newest one over the budget goes too", {{name(1), MB}, {name(2), 201 * MB}}, {name(1), name(2)}},
        {"a second run in the same second is the newer",
         {{"aurora-raw-20261218-090000-2.log", 150 * MB}, {"aurora-raw-20261218-090000.log", 60 * MB}},
         {"aurora-raw-20261218-090000.log"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logs::keptLogsToDelete(c.logs), c.deleted) << c.what;
}
