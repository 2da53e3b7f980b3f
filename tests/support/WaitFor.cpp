// tests/support/WaitFor.cpp
#include "support/WaitFor.h"

#include <thread>

bool WaitFor(const std::function<bool()>& holds, std::chrono::milliseconds guard) {
    const auto giveUp = std::chrono::steady_clock::now() + guard;
    while (!holds()) {
        // Asks a last time after the guard has passed, so a condition met during the final sleep
        // still counts.
        if (std::chrono::steady_clock::now() >= giveUp)
            return holds();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
