// platform/backends/http/ThreadedLeaderboardWorker.cpp
#include "platform/backends/http/ThreadedLeaderboardWorker.h"

#include <thread>
#include <utility>

// Carries out a game's leaderboard requests on a background thread, so that the caller waits for
// neither file nor network. Requests are queued as small functions under a mutex; Run takes them
// out, applies them to the protocol, sends what the protocol wants sent and puts the answers where
// TakeAnswers collects them. The mutex guards the queue, the answers and the flags, while the
// protocol and the connection belong to the worker's thread alone once it runs. Stop asks for the
// end and waits up to a deadline. TopTen stands apart: it makes one exchange on the caller's own
// thread.
std::shared_ptr<LeaderboardWorker> LeaderboardWorker::Start(HttpLeaderboardOptions options) {
    return ThreadedLeaderboardWorker::Start(std::move(options));
}

std::optional<std::vector<LeaderboardRow>>
LeaderboardWorker::TopTen(const HttpLeaderboardOptions& options, const std::string& board,
                          const std::function<void(const std::string&)>& log) {
    ServiceConnection connection(options.url, options.caFile, options.timeout);
    return LeaderboardProtocol::TopTenOf(options,
                                         connection.Exchange(LeaderboardProtocol::TopTenRequest(board)), log);
}

std::shared_ptr<ThreadedLeaderboardWorker> ThreadedLeaderboardWorker::Start(HttpLeaderboardOptions options) {
    std::shared_ptr<ThreadedLeaderboardWorker> worker(new ThreadedLeaderboardWorker(std::move(options)));
    // The thread holds its own share of the object, so the worker lives until Run returns even if
    // the caller lets go earlier. Letting go does not end it; only Stop does.
    std::thread([worker] { worker->Run(); }).detach();
    return worker;
}

// Members are initialised in the order the class declares them, so `connection` has to stand
// before `protocol` there: it reads the options that `protocol` then takes over.
ThreadedLeaderboardWorker::ThreadedLeaderboardWorker(HttpLeaderboardOptions options)
    : connection(options.url, options.caFile, options.timeout), protocol(std::move(options)) {}

ThreadedLeaderboardWorker::~ThreadedLeaderboardWorker() = default;

// Returns at once; the function runs later on the worker's thread, in the order handed over. It
// must therefore capture by value, as the callers below do, since their arguments may be gone by
// then.
void ThreadedLeaderboardWorker::Hand(Ask ask) {
    {
        const std::lock_guard lock(mutex);
        asked.push_back(std::move(ask));
    }
    wake.notify_all();
}

void ThreadedLeaderboardWorker::SignIn() {
    Hand([](LeaderboardProtocol& p, Clock::time_point now) { p.SignIn(now); });
}

void ThreadedLeaderboardWorker::LookUp(std::uint64_t request, const std::string& board) {
    Hand([request, board](LeaderboardProtocol& p, Clock::time_point) { p.LookUp(request, board); });
}

void ThreadedLeaderboardWorker::Report(const std::string& board, std::int64_t score) {
    Hand([board, score](LeaderboardProtocol& p, Clock::time_point) { p.Report(board, score); });
}

void ThreadedLeaderboardWorker::FetchScreen(const std::string& board) {
    Hand([board](LeaderboardProtocol& p, Clock::time_point) { p.FetchScreen(board); });
}

std::vector<LeaderboardWorker::Answer> ThreadedLeaderboardWorker::TakeAnswers() {
    const std::lock_guard lock(mutex);
    // Leaves an empty list behind, so each answer is handed out once.
    return std::exchange(answers, {});
}

void ThreadedLeaderboardWorker::AwaitSignIn(Clock::time_point deadline) {
    std::unique_lock lock(mutex);
    // `ended` is part of the condition so that nobody waits for a sign-in from a worker that has
    // finished. The caller is not told which of the two happened, or whether the deadline passed.
    endedChanged.wait_until(lock, deadline, [this] { return signInSettled || ended; });
}

// False means the worker was still busy at the deadline. Its thread then goes on by itself and
// still finishes what it is doing.
bool ThreadedLeaderboardWorker::Stop(Clock::time_point deadline) {
    std::unique_lock lock(mutex);
    stopping = true;
    wake.notify_all();
    return endedChanged.wait_until(lock, deadline, [this] { return ended; });
}

// To be called with the mutex held and from the worker's thread: the first for `answers`, the
// second for `protocol`.
void ThreadedLeaderboardWorker::PostAnswers() {
    for (Answer& answer : protocol.TakeAnswers()) {
        answers.push_back(std::move(answer));
    }
}

// The protocol and its files are touched only here, without the lock, so the main thread never
// waits for a file or the network.
void ThreadedLeaderboardWorker::Run() {
    std::unique_lock lock(mutex);
    bool stopGiven = false;
    while (true) {
        // what the game asked (a report is kept on disk before anything else, even on the way out)
        if (!asked.empty()) {
            // Taken out as a whole, so the game can queue more while these run unlocked. Starting
            // over afterwards picks up such late ones before a stop is looked at.
            const std::vector<Ask> taken = std::exchange(asked, {});
            lock.unlock();
            for (const Ask& ask : taken) {
                ask(protocol, Clock::now());
            }
            lock.lock();
            PostAnswers();
            continue;
        }
        // `stopGiven` is the worker's own note that the protocol has been told, so this happens
        // once although `stopping` stays set.
        if (stopping && !stopGiven) {
            stopGiven = true;
            protocol.Stop();
            PostAnswers();
        }
        if (stopGiven && protocol.Ended()) {
            break;
        }
        lock.unlock();
        const std::optional<ServiceRequest> request = protocol.Next(Clock::now());
        if (request) {
            const ServiceReply reply = connection.Exchange(*request);
            protocol.Answered(reply, Clock::now());
        }
        lock.lock();
        PostAnswers();
        // Copied into a flag under the mutex because AwaitSignIn runs on another thread and may
        // not ask the protocol itself.
        if (request && !signInSettled && protocol.SignInSettled()) {
            signInSettled = true;
            endedChanged.notify_all();
        }
        // A notification sent while the lock was off found nobody waiting. Whatever it announced
        // has to be looked for here, or the worker would sleep on it.
        if (request || !asked.empty() || (stopping && !stopGiven)) {
            continue;
        }
        if (stopGiven) {
            break; // nothing more can be sent
        }
        // Neither wait needs a condition: the loop examines everything again after any wake-up, a
        // spurious one included.
        if (const std::optional<Clock::time_point> at = protocol.WakeAt()) {
            wake.wait_until(lock, *at);
        } else {
            wake.wait(lock);
        }
    }
    ended = true;
    endedChanged.notify_all();
}
