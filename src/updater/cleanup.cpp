#include "updater/cleanup.h"

namespace updater {

// Not built yet.
void cleanupUpdate() {}

} // namespace updater
