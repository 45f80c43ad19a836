#include "launcher/lan.h"

namespace launcher {

// Not built yet.
std::vector<std::string> lanAddrs() { return {}; }

} // namespace launcher
