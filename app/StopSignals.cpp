// app/StopSignals.cpp
#include "app/StopSignals.h"

#include <cstdio>

namespace {
volatile std::sig_atomic_t caught = 0;

void Note(int signal) {
    caught = signal;
}
} // namespace

StopSignals::StopSignals() {
    // Cleared before the handlers go in, so a signal noted during an earlier run cannot end this
    // one at its first frame.
    caught = 0;
    struct sigaction stop {};
    stop.sa_handler = Note;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART; // reads and writes carry on; the frame loop looks at the flag
    sigaction(SIGINT, &stop, &oldInterrupt);
    sigaction(SIGTERM, &stop, &oldTerminate);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGTERM, &oldTerminate, nullptr);
}

int StopSignals::Caught() {
    return caught;
}

int StopSignals::ExitCode(int code) {
    if (caught == 0) {
        return code;
    }
    std::fprintf(stderr, "pullstar: stopped by %s\n", caught == SIGINT ? "SIGINT" : "SIGTERM");
    // SIGINT is 2 and SIGTERM 15, so a run that would return 0 returns 130 or 143; a failing code
    // such as 2 is kept.
    return code == 0 ? 128 + caught : code;
}
