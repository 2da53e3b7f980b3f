// tests/support/WaitFor.h — waiting for something a test cannot be told of (a line in another
// process's log, a row in the database, a count another thread keeps) by looking again every few
// milliseconds, under a guard far longer than the wait ever takes, so a loaded machine only makes
// the test slower, never wrong.
#pragma once
#include <chrono>
#include <functional>

// Whether `holds` came to be true before `guard` passed.
bool WaitFor(const std::function<bool()>& holds, std::chrono::milliseconds guard = std::chrono::seconds(60));
