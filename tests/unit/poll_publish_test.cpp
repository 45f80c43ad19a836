// What the poll publishes beside the strips: the page links of a board shared to
// the LAN are gathered before the State lock is taken, since finding them opens
// a socket and walks the interfaces while every page's read would wait.
#include <gtest/gtest.h>

#include "board/poll.h"
#include "board/state.h"

TEST(PollPublish, PageLinksAreGatheredOutsideTheStateLock)
{
    // The State is process-wide: leave it as found for the tests after this one.
    const board::State before = board::readState();
    board::AirportData d;
    d.metar = "EGLL 121250Z 27010KT 9999 FEW040 12/05 Q0998 NOSIG";
    d.qnh = 998;
    base::Settings s = base::settings();
    s.lan = true;
    s.pagePort = 8787;

    int asked = 0;
    bool lockedWhileAsked = false;
    board::publishAirportData(d, s, [&](int port) {
        ++asked;
        lockedWhileAsked = board::stateWriteLocked();
        return std::vector<std::string>{"http://192.168.1.20:" + std::to_string(port)};
    });
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(lockedWhileAsked);
    auto state = board::readState();
    EXPECT_EQ(state.lan, (std::vector<std::string>{"http://192.168.1.20:8787"}));
    EXPECT_EQ(state.qnh, 998);
    EXPECT_EQ(state.metar, d.metar);

    // Not shared: nobody asks, and the links stay as they were.
    s.lan = false;
    board::publishAirportData(d, s, [&](int) {
        ++asked;
        return std::vector<std::string>{};
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(board::readState().lan, (std::vector<std::string>{"http://192.168.1.20:8787"}));
    *board::writeState() = before;
}

TEST(PollPublish, TheLockCheckSeesAWriter)
{
    EXPECT_FALSE(board::stateWriteLocked());
    auto w = board::writeState();
    EXPECT_TRUE(board::stateWriteLocked());
}
