// tests/fakes/FakeLeaderboard.h — a leaderboard client a test scripts: when the user signs in,
// what the board holds, how late look-ups are answered (or never), and a record of every call.
//
// It keeps the rules the game may count on from any client: answers and the sign-in notification
// come from Update(), never from the call that asked; a callback never reaches an owner that is
// gone; a board keeps each user's best.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/LeaderboardClient.h"

class FakeLeaderboard final : public LeaderboardClient {
public:
    // --- the script ---
    // The user's score per board; a board missing here answers "no record".
    std::map<std::string, std::int64_t> scores;
    // A look-up is answered by the n-th Update after it was asked (1: the very next one);
    // nothing: never answered, as a service that cannot serve it.
    std::optional<int> answerAfterUpdates = 1;
    // After InitialiseRuntime the user is signed in by the n-th Update; nothing: only SignIn().
    std::optional<int> signInAfterUpdates;
    bool signedIn = false;
    // What the leaderboard screen shows when opened.
    LeaderboardScreen screen{"HighScore", {}, std::nullopt};

    // Signs the user in; the notification is raised by the next Update.
    void SignIn() { signInIn = 1; }
    // Answers every waiting look-up now, from `scores` (a late answer on the test's cue).
    void AnswerAll() {
        std::vector<LookUp> all = std::move(lookUps);
        lookUps.clear();
        for (LookUp& lookUp : all) {
            Deliver(lookUp);
        }
    }
    int WaitingLookUps() const { return static_cast<int>(lookUps.size()); }

    // --- what was asked ---
    struct Report {
        std::int64_t score;
        std::string board;
        bool operator==(const Report&) const = default;
    };
    std::vector<Report> reported; // every ReportScore, signed in or not
    // "InitialiseRuntime", "LoadLocalUserScore HighScore", "ReportScore 42 HighScore",
    // "ShowLeaderboardUI", in order.
    std::vector<std::string> calls;

    // --- LeaderboardClient ---
    bool IsRuntimeInitialised() const override { return runtimeInitialised; }
    void InitialiseRuntime() override {
        calls.push_back("InitialiseRuntime");
        runtimeInitialised = true;
        if (signInAfterUpdates) {
            signInIn = *signInAfterUpdates;
        }
    }
    bool IsInitialised() const override { return signedIn; }
    void LoadLocalUserScore(const std::string& board, const Handled& owner, ScoreCallback callback) override {
        calls.push_back("LoadLocalUserScore " + board);
        lookUps.push_back({board, owner.Id(), std::move(callback), answerAfterUpdates});
    }
    void ReportScore(std::int64_t score, const std::string& board) override {
        calls.push_back("ReportScore " + std::to_string(score) + " " + board);
        reported.push_back({score, board});
        if (signedIn) {
            const auto [entry, added] = scores.try_emplace(board, score);
            if (!added && score > entry->second) {
                entry->second = score;
            }
        }
    }
    void ShowLeaderboardUI() override {
        calls.push_back("ShowLeaderboardUI");
        overlayOpen = signedIn;
    }
    void Update(std::int64_t) override {
        if (signInIn && --*signInIn <= 0) {
            signInIn.reset();
            signedIn = true;
            signInSucceeded.Raise();
        }
        std::vector<LookUp> due;
        std::vector<LookUp> waiting;
        for (LookUp& lookUp : lookUps) {
            const bool isDue = lookUp.updatesLeft && --*lookUp.updatesLeft <= 0;
            (isDue ? due : waiting).push_back(std::move(lookUp));
        }
        lookUps = std::move(waiting);
        for (LookUp& lookUp : due) {
            Deliver(lookUp);
        }
    }
    bool OverlayOpen() const override { return overlayOpen; }
    void OverlayPress() override { overlayOpen = false; }
    void OverlayBack() override { overlayOpen = false; }
    LeaderboardScreen OverlayContent() const override { return screen; }

private:
    struct LookUp {
        std::string board;
        HandleId owner;
        ScoreCallback callback;
        std::optional<int> updatesLeft;
    };

    void Deliver(LookUp& lookUp) {
        if (!Handled::Resolve(lookUp.owner)) {
            return;
        }
        const auto score = scores.find(lookUp.board);
        lookUp.callback(lookUp.board, score == scores.end()
                                          ? std::nullopt
                                          : std::optional<ScoreRecord>(ScoreRecord{score->second}));
    }

    bool runtimeInitialised = false;
    std::optional<int> signInIn;
    std::vector<LookUp> lookUps;
    bool overlayOpen = false;
};
