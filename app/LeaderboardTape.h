// app/LeaderboardTape.h — what an online leaderboard told a run, in the order and at the frames
// it did, so that a replay tells the game exactly the same without the service.
//
// Each entry is tied to the count of the client's Update() calls so far and to the call it came
// out of (an Update, or the screen being opened or closed): the sign-in state as the game saw it,
// each sign-in notification, each look-up's answer (by the look-up's place in the run's order),
// and the leaderboard screen whenever it changed. No account and no token is ever in it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/LeaderboardClient.h"

class LeaderboardTape {
public:
    enum class At { Update, Show, Press, Back };
    struct Entry {
        enum class Kind { SignedIn, SignInRaised, Answer, Overlay };
        long long updates = 0;
        At at = At::Update;
        Kind kind = Kind::SignedIn;
        bool signedIn = false;            // SignedIn
        std::uint64_t lookUp = 0;         // Answer: the look-up's number, from 0
        std::string board;                // Answer
        std::optional<ScoreRecord> score; // Answer
        bool overlayOpen = false;         // Overlay
        LeaderboardScreen screen;         // Overlay
    };

    std::vector<Entry> entries;

    void Add(Entry entry) { entries.push_back(std::move(entry)); }

    std::string ToJson() const;
    // Throws RecordingError, naming `path`, when the text is not a tape.
    static LeaderboardTape FromJson(const std::string& text, const std::string& path);

    static bool Same(const LeaderboardScreen& a, const LeaderboardScreen& b);
};
