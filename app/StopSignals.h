// app/StopSignals.h — Ctrl-C and SIGTERM end a run as a normal quit does: the signal is only
// noted, and the run stops at the end of the frame in progress, so the quit hooks run and the
// log, dumps, summaries and recording are all written.
#pragma once
#include <csignal>

class StopSignals {
public:
    // Catches SIGINT and SIGTERM until destroyed.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that asked the run to stop, or 0.
    static int Caught();
    // The exit code of a run that a signal stopped (128 + the signal, as shells report it), or
    // `code` when none did.
    static int ExitCode(int code);

private:
    struct sigaction oldInterrupt {};
    struct sigaction oldTerminate {};
};
