#include "launcher/windows.h"

namespace launcher {

// Not built yet.
void openLauncher() {}
void openBoard() {}
void openURLFallbackOrApp(const std::string&) {}

} // namespace launcher
