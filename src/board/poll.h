// board/poll.h: the poll loop that builds the State from Aurora's answers.
#pragma once

namespace board {

// One pass every poll interval, each ending with a broadcast; never returns.
void pollLoop();

} // namespace board
