// tests/support/OnlineService.cpp
#include "support/OnlineService.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/Cli.h"
#include "support/LeaderboardDatabase.h"

namespace {

// Starts the binary with `arguments`, stdin from /dev/null, stdout and stderr into `logPath`.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& logPath) {
    // The argument list is built in full before the fork: when other threads are running, the
    // child may only make async-signal-safe calls until execv, which rules out allocating. `all`
    // owns the text that argv points into, so it must not change once the pointers are taken.
    std::vector<std::string> all = {PULLSTAR_LEADERBOARD_BINARY};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        // Both output streams share this one descriptor, and O_APPEND puts each write at the end
        // of what the log already holds.
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(in, 0);
        ::dup2(log, 1);
        ::dup2(log, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // A failed execv is not reported here: the child ends with 127, which callers see as its exit
    // code.
    return child;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Turns a waitpid status into an exit code from 0 to 255, or -1 when a signal ended the process.
int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

OnlineService::OnlineService(const LeaderboardDatabase& database, std::vector<std::string> options) {
    // services may be started from several threads at once, each with a log of its own
    static std::atomic<int> started = 0;
    // The process id keeps test processes that share a directory apart, and the counter keeps
    // services of one process apart, as in service-4120-0.log and service-4120-1.log.
    logPath = database.Directory() + "/service-" + std::to_string(::getpid()) + "-" +
              std::to_string(started++) + ".log";
    std::vector<std::string> arguments = {"--database", database.ConnectionString()};
    // Only an argument that is exactly "--listen" counts as a choice of address. Port 0 lets the
    // system pick a free port, which is then read back from the start line.
    if (std::find(options.begin(), options.end(), "--listen") == options.end())
        arguments.insert(arguments.end(), {"--listen", "127.0.0.1:0"});
    arguments.insert(arguments.end(), options.begin(), options.end());
    pid = Spawn(arguments, logPath);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        // The log is looked at before the process, so a start line that was written counts as
        // started even if the service has ended since.
        if (ReadListeningUrl(Log()))
            return;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // waitpid has reaped the child, so its id may be given to another process and must not
            // be signalled again.
            pid = -1;
            throw std::runtime_error("pullstar-leaderboard exited (" + std::to_string(ExitCodeOf(status)) +
                                     ") instead of starting: " + Log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The destructor does not run when the constructor throws, so the child has to be ended and
    // reaped here.
    Kill();
    throw std::runtime_error("pullstar-leaderboard did not start within 60 s: " + Log());
}

// The service's start line: "... listening on http://127.0.0.1:PORT ..."
bool OnlineService::ReadListeningUrl(const std::string& log) {
    const std::string marker = "listening on ";
    const size_t start = log.find(marker);
    if (start == std::string::npos)
        return false;
    const size_t first = start + marker.size();
    const size_t end = log.find_first_of(" \n", first);
    // The log may be read in the middle of a write. Without a space or newline after the address,
    // a port such as 8080 could be taken as 80, so the caller polls again.
    if (end == std::string::npos)
        return false;
    const std::string found = log.substr(first, end - first);
    // The last colon is the one before the port; the first belongs to "http:".
    const size_t colon = found.rfind(':');
    if (found.rfind("http", 0) != 0 || colon == std::string::npos || colon + 1 == found.size())
        return false;
    url = found;
    port = std::stoi(found.substr(colon + 1));
    return true;
}

OnlineService::~OnlineService() {
    if (pid > 0)
        Stop();
}

int OnlineService::Stop() {
    if (pid <= 0)
        return -1;
    ::kill(pid, SIGTERM);
    // answers in flight end within the service's own timeouts of a few seconds; a service that
    // does not stop within a minute is killed, so the test fails instead of hanging
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    // With WNOHANG, 0 means the child still runs; its own id means it has ended and been reaped.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(pid, SIGKILL);
            return Wait();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = -1;
    return ExitCodeOf(status);
}

void OnlineService::Kill() {
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    Wait();
}

// Blocks until the child is gone. Callers check that pid is positive first, because waitpid on -1
// would take any child of the test process.
int OnlineService::Wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return ExitCodeOf(status);
}

std::string OnlineService::Log() const {
    return Slurp(logPath);
}

// Waits without a time limit, so the arguments must make the service end by itself. The log is
// read before its directory is removed.
std::pair<int, std::string> OnlineService::RunToEnd(const std::vector<std::string>& arguments) {
    const std::string dir = MakeTempDir("service");
    const std::string path = dir + "/log";
    const pid_t child = Spawn(arguments, path);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::pair<int, std::string> result{ExitCodeOf(status), Slurp(path)};
    std::filesystem::remove_all(dir);
    return result;
}
