// updater/cleanup.h: removes what a previous update left beside the executable.
#pragma once

namespace updater {

// Starts the clean-up in the background and returns at once.
void cleanupUpdate();

} // namespace updater
