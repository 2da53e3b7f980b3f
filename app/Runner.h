// app/Runner.h — runs the game headless at a fixed frame of 1/30 s: the scripted input, the
// dumps, the log on stdout and the statistics on stderr.
#pragma once
#include "app/RunOptions.h"

// Returns the process exit code: 0 for a normal end, 2 for bad input (a message on stderr).
int RunHeadless(const RunOptions& options, const std::string& executablePath);
