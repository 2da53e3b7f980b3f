// tests/support/GuardedRun.cpp
#include "support/GuardedRun.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/Cli.h"

namespace fs = std::filesystem;

namespace {
// Starts the pullstar binary in a child process confined to one directory and watches it until it
// exits or passes a limit. Run forks, the child sets its environment and becomes the binary by way
// of the shell, and the parent polls its state and peak memory every few milliseconds. The outcome
// and the captured streams are then gathered into a GuardedResult. Runs of one object share the
// directory, so what one leaves there the next one finds.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The resident peak so far, from /proc (0 once the process is gone).
long PeakKilobytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // atol skips the blanks after the label and stops at the unit: "VmHWM:   10240 kB"
            // gives 10240.
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}
} // namespace

// Settled when this file is compiled, so it tells how the test program was built, not how the
// binary it starts was.
bool GuardedRun::UnderSanitizers() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// An unoptimised build plays four to five times slower, more on a loaded machine.
bool GuardedRun::Unoptimised() {
#if defined(__OPTIMIZE__)
    return false;
#else
    return true;
#endif
}

GuardedRun::GuardedRun(const std::string& label) : GuardedRun(At{}, MakeTempDir(label)) {}

GuardedRun GuardedRun::In(const std::string& dir) {
    return GuardedRun(At{}, dir);
}

// The empty At tag tells this constructor from the public one, whose string is a label rather than
// a path.
GuardedRun::GuardedRun(At, const std::string& where) : dir(where) {
    for (const char* sub : {"home", "data-home", "tmp"}) {
        fs::create_directories(fs::path(dir) / sub);
    }
}

GuardedResult GuardedRun::Run(const std::vector<std::string>& args) {
    std::string quoted;
    for (const std::string& arg : args) {
        quoted += " '";
        for (const char c : arg) {
            // A quote inside an argument closes the quoted part, adds an escaped quote and opens a
            // new part: it's becomes 'it'\''s'.
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        quoted += "'";
    }
    return Run(quoted);
}

GuardedResult GuardedRun::Run(const std::string& args, void (*whileRunning)(int, const std::string&)) {
    const auto limit = std::chrono::seconds(UnderSanitizers() ? 60 : Unoptimised() ? 20 : 5);
    // 300 * 1024 is 307200 kB, the unit of VmHWM; zero turns the memory check off.
    const long memoryLimit = UnderSanitizers() ? 0 : 300 * 1024;
    // the run's own redirections come last, so "> /dev/full" among ARGS wins over the capture
    const std::string command =
        "exec " + std::string(PULLSTAR_BINARY) + " </dev/null >" + dir + "/.out 2>" + dir + "/.err " + args;
    // The command starts with exec, so the shell is replaced by the binary and this pid is the
    // binary's own for the memory reading, the signal and the exit code.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        if (::chdir(dir.c_str()) != 0) {
            ::_exit(127);
        }
        ::setenv("HOME", (dir + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir + "/data-home").c_str(), 1);
        ::setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    GuardedResult result;
    if (whileRunning) {
        whileRunning(pid, dir);
    }
    // The clock starts after whileRunning returns, so the time that callback takes does not count
    // towards the limit.
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        result.peakKilobytes = std::max(result.peakKilobytes, PeakKilobytes(pid));
        if (std::chrono::steady_clock::now() - start > limit ||
            (memoryLimit > 0 && result.peakKilobytes > memoryLimit)) {
            // The child leads its own process group, so the negative pid also reaches processes it
            // started there. The blocking wait then reaps it and fills in the status, leaving
            // exitCode at -1 and signal at SIGKILL.
            result.killedByGuard = true;
            ::kill(-pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The kernel's own figure, in kilobytes on Linux, covers a peak that fell between two polls.
    result.peakKilobytes = std::max(result.peakKilobytes, usage.ru_maxrss);
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    result.out = Slurp(dir + "/.out");
    result.err = Slurp(dir + "/.err");
    // The capture files go away so that a test listing the directory finds only what the run
    // itself left.
    fs::remove(dir + "/.out");
    fs::remove(dir + "/.err");
    return result;
}
