// launcher/lan.h: the addresses at which other devices on the network reach the board.
#pragma once
#include <string>
#include <vector>

namespace launcher {

// Board addresses for other devices, the default route's source address first.
std::vector<std::string> lanAddrs();

} // namespace launcher
