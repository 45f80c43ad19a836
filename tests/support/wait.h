// tests/support/wait.h: waiting for a condition rather than for a fixed time.
// Deadlines are generous on purpose: a suite runs beside other builds on a busy
// machine, and a condition that holds returns at once however long its deadline.
//
//   ASSERT_TRUE(waitUntil([&] { return aurora::isConnected(); }, 10s));
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Asks done() until it says yes or limit has passed; one last ask at the end.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                      std::chrono::milliseconds every = std::chrono::milliseconds(50))
{
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(every);
    }
    return done();
}
