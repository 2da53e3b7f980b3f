// app/ReplayedLeaderboard.cpp
#include "app/ReplayedLeaderboard.h"

using Entry = LeaderboardTape::Entry;

// Plays a recorded leaderboard back to the game. Each Update raises a count, and Play then applies
// the tape entries marked with that count and that kind of call, in tape order, through one cursor
// that only moves forward. Timing therefore rests on the number of updates, not on ticks.
ReplayedLeaderboard::ReplayedLeaderboard(std::shared_ptr<const LeaderboardTape> t) : tape(std::move(t)) {}

void ReplayedLeaderboard::LoadLocalUserScore(const std::string&, const Handled& owner,
                                             ScoreCallback callback) {
    // Look-ups are numbered from 0 in the order they are asked for, and a taped answer finds its
    // callback by that number alone.
    waiting[lookUps++] = {owner.Id(), std::move(callback)};
}

void ReplayedLeaderboard::Update(std::int64_t) {
    ++updates;
    Play(LeaderboardTape::At::Update);
}

void ReplayedLeaderboard::Play(LeaderboardTape::At at) {
    const std::vector<Entry>& entries = tape->entries;
    // a replay that went another way than its recording skips what it has gone past
    while (next < entries.size() && entries[next].updates < updates && at == LeaderboardTape::At::Update) {
        ++next;
    }
    // An entry of another kind stops the loop, so the tape's order holds: a Show entry at count 5
    // that is never asked for blocks what follows it until the Update that makes the count 6 skips
    // it.
    while (next < entries.size() && entries[next].updates == updates && entries[next].at == at) {
        const Entry& e = entries[next++];
        switch (e.kind) {
        case Entry::Kind::SignedIn:
            signedIn = e.signedIn;
            break;
        case Entry::Kind::SignInRaised:
            signInSucceeded.Raise();
            break;
        case Entry::Kind::Answer:
            if (const auto found = waiting.find(e.lookUp); found != waiting.end()) {
                // The look-up leaves the map before its callback runs, so the callback can start
                // another look-up without disturbing this one.
                const LookUp lookUp = std::move(found->second);
                waiting.erase(found);
                if (Handled::Resolve(lookUp.owner)) {
                    lookUp.callback(e.board, e.score);
                }
            }
            break;
        case Entry::Kind::Overlay:
            overlayOpen = e.overlayOpen;
            screen = e.screen;
            break;
        }
    }
}
