// engine/start.h: starting the core: the demo server in demo mode (or the replay
// server when a recording is to be played: settings' replayFile), then the Aurora
// connection loop and the poll loop, each on a thread of its own for the life of
// the process. Shared by the command line and the launcher's start.
#pragma once

namespace engine {

// Starts the core once; callers make sure it runs at most once per process.
void startCore();

} // namespace engine
