// platform/backends/http/HttpLeaderboard.cpp
#include "platform/backends/http/HttpLeaderboard.h"

#include <algorithm>
#include <chrono>

HttpLeaderboard::HttpLeaderboard(HttpLeaderboardOptions o, LogSink l)
    : options(std::move(o)), log(std::move(l)),
      worker(LeaderboardWorker::Start(options)), screen{options.shownBoard, {}, std::nullopt} {}

HttpLeaderboard::~HttpLeaderboard() {
    // what is in flight gets its timeout, the last try at what is unsent another, and a little
    // for the outbox to be written
    const auto deadline =
        std::chrono::steady_clock::now() + 2 * options.timeout + std::chrono::milliseconds(500);
    worker->Stop(deadline);
    for (LeaderboardWorker::Answer& answer : worker->TakeAnswers()) {
        if (answer.kind == LeaderboardWorker::Answer::Kind::Line) {
            log(answer.line);
        }
    }
}

void HttpLeaderboard::InitialiseRuntime() {
    if (runtimeInitialised) {
        return;
    }
    runtimeInitialised = true;
    signInAskedAt = held.Frame();
    worker->SignIn();
}

void HttpLeaderboard::AwaitSignIn() {
    if (!runtimeInitialised || signedIn) {
        return;
    }
    // a known token checked and found forgotten, then a registration: two exchanges at most
    worker->AwaitSignIn(std::chrono::steady_clock::now() + 2 * options.timeout +
                        std::chrono::milliseconds(500));
}

void HttpLeaderboard::LoadLocalUserScore(const std::string& board, const Handled& owner,
                                         ScoreCallback callback) {
    // signed out it cannot be served, and is never answered; the game asks again at the sign-in
    if (!signedIn) {
        return;
    }
    const std::uint64_t id = ++nextRequest;
    lookUps.push_back({id, board, owner.Id(), std::move(callback)});
    askedAt.emplace_back(id, held.Frame());
    worker->LookUp(id, board);
}

void HttpLeaderboard::ReportScore(std::int64_t score, const std::string& board) {
    if (!signedIn) {
        return;
    }
    worker->Report(board, score);
}

void HttpLeaderboard::ShowLeaderboardUI() {
    if (!signedIn) {
        return;
    }
    // it opens on the rows last fetched, and shows the fresh ones when they come
    overlayOpen = true;
    screenAskedAt = held.Frame();
    worker->FetchScreen(options.shownBoard);
}

void HttpLeaderboard::Update(std::int64_t realTicks) {
    held.Tick(realTicks);
    using Kind = LeaderboardWorker::Answer::Kind;
    for (LeaderboardWorker::Answer& answer : worker->TakeAnswers()) {
        long long asked = 0; // a log line is due at once, in its turn
        if (answer.kind == Kind::SignedIn) {
            asked = signInAskedAt;
        } else if (answer.kind == Kind::Screen) {
            asked = screenAskedAt;
        } else if (answer.kind == Kind::Score || answer.kind == Kind::Dropped) {
            const auto found = std::find_if(askedAt.begin(), askedAt.end(),
                                            [&](const auto& entry) { return entry.first == answer.request; });
            asked = found == askedAt.end() ? 0 : found->second;
        }
        held.Hold(std::move(answer), asked);
    }
    for (LeaderboardWorker::Answer& answer : held.TakeDue()) {
        Deliver(answer);
    }
}

void HttpLeaderboard::Deliver(LeaderboardWorker::Answer& answer) {
    using Kind = LeaderboardWorker::Answer::Kind;
    switch (answer.kind) {
    case Kind::Line:
        log(answer.line);
        return;
    case Kind::SignedIn:
        signedIn = true;
        signInSucceeded.Raise();
        return;
    case Kind::Screen:
        screen = std::move(answer.screen);
        return;
    case Kind::Score:
    case Kind::Dropped: {
        std::erase_if(askedAt, [&](const auto& entry) { return entry.first == answer.request; });
        const auto found = std::find_if(lookUps.begin(), lookUps.end(),
                                        [&](const LookUp& lookUp) { return lookUp.id == answer.request; });
        if (found == lookUps.end()) {
            return;
        }
        const LookUp lookUp = std::move(*found);
        lookUps.erase(found);
        if (answer.kind == Kind::Score && Handled::Resolve(lookUp.owner)) {
            lookUp.callback(lookUp.board, answer.record);
        }
        return;
    }
    }
}

std::optional<std::vector<LeaderboardRow>>
HttpLeaderboard::TopTen(const HttpLeaderboardOptions& options, const std::string& board, const LogSink& log) {
    return LeaderboardWorker::TopTen(options, board, log);
}
