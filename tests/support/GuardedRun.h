// tests/support/GuardedRun.h — the pullstar binary run the way an unlucky user runs it, under a
// guard: killed past a time limit (5 s, more unoptimised or under sanitizers) or 300 MB resident (not under
// sanitizers, whose shadow memory would count), in a directory of the test's own that is also
// its home, data home and temporary directory, so nothing outside it is touched.
#pragma once
#include <string>
#include <vector>

struct GuardedResult {
    int exitCode = -1; // -1 when it did not exit by itself
    int signal = 0;    // the signal that ended it, if one did
    bool killedByGuard = false;
    long peakKilobytes = 0; // its peak resident size
    std::string out;        // stdout, unless it was sent elsewhere
    std::string err;
};

class GuardedRun {
public:
    // A fresh directory for the run; Dir() names it.
    explicit GuardedRun(const std::string& label);
    // The run in a directory of the test's own choosing (made if missing), for a test that keeps
    // something beside it.
    static GuardedRun In(const std::string& dir);
    const std::string& Dir() const { return dir; }

    // Runs `pullstar ARGS` in Dir() (ARGS as the shell splits them, so "> /dev/full" works);
    // `whileRunning`, when given, is called with the child's pid once it has started.
    GuardedResult Run(const std::string& args,
                      void (*whileRunning)(int pid, const std::string& dir) = nullptr);
    // The same with each argument passed as it is, never split or expanded.
    GuardedResult Run(const std::vector<std::string>& args);

    static bool UnderSanitizers();
    static bool Unoptimised();

private:
    struct At {};
    GuardedRun(At, const std::string& dir);

    std::string dir;
};
