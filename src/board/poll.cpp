#include "board/poll.h"

namespace board {

// Not built yet.
void pollLoop() {}

} // namespace board
