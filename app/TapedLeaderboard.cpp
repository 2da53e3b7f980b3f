// app/TapedLeaderboard.cpp
#include "app/TapedLeaderboard.h"

using Entry = LeaderboardTape::Entry;
using At = LeaderboardTape::At;

// The members are initialised in the order the class declares them, so `inner` is already set when
// seenScreen is read from it. That starting screen is not taped, while a client already signed in
// or already open is, at the first Note, since both flags start false.
TapedLeaderboard::TapedLeaderboard(std::unique_ptr<LeaderboardClient> i, std::shared_ptr<LeaderboardTape> t)
    : inner(std::move(i)), tape(std::move(t)), seenScreen(inner->OverlayContent()) {
    inner->signInSucceeded.Subscribe(self, [this] {
        // A changed sign-in state goes on the tape before the notification, and both before the
        // game's own subscribers run, so whatever they cause is taped after them.
        Note(At::Update);
        Entry raised;
        raised.updates = updates;
        raised.kind = Entry::Kind::SignInRaised;
        tape->Add(raised);
        signInSucceeded.Raise();
    });
}

void TapedLeaderboard::LoadLocalUserScore(const std::string& board, const Handled& owner,
                                          ScoreCallback callback) {
    // Taken at the call, from 0, so an answer names its look-up even when answers arrive in
    // another order: the second call's answer carries 1 though it may come first.
    const std::uint64_t number = lookUps++;
    inner->LoadLocalUserScore(board, owner,
                              [this, number, callback](const std::string& b, std::optional<ScoreRecord> s) {
                                  Note(At::Update);
                                  Entry answer;
                                  answer.updates = updates;
                                  answer.kind = Entry::Kind::Answer;
                                  answer.lookUp = number;
                                  answer.board = b;
                                  answer.score = s;
                                  tape->Add(answer);
                                  callback(b, s);
                              });
}

void TapedLeaderboard::ShowLeaderboardUI() {
    inner->ShowLeaderboardUI();
    Note(At::Show);
}

void TapedLeaderboard::Update(std::int64_t realTicks) {
    // Counted before the inner client runs, so an answer or sign-in raised inside the first Update
    // carries 1; one raised before that carries 0.
    ++updates;
    inner->Update(realTicks);
    Note(At::Update);
}

void TapedLeaderboard::OverlayPress() {
    inner->OverlayPress();
    Note(At::Press);
}

void TapedLeaderboard::OverlayBack() {
    inner->OverlayBack();
    Note(At::Back);
}

void TapedLeaderboard::Note(At at) {
    if (inner->IsInitialised() != seenSignedIn) {
        seenSignedIn = inner->IsInitialised();
        Entry state;
        state.updates = updates;
        state.at = at;
        state.kind = Entry::Kind::SignedIn;
        state.signedIn = seenSignedIn;
        tape->Add(state);
    }
    const LeaderboardScreen screen = inner->OverlayContent();
    if (inner->OverlayOpen() != seenOpen || !LeaderboardTape::Same(screen, seenScreen)) {
        seenOpen = inner->OverlayOpen();
        seenScreen = screen;
        Entry overlay;
        overlay.updates = updates;
        overlay.at = at;
        overlay.kind = Entry::Kind::Overlay;
        overlay.overlayOpen = seenOpen;
        overlay.screen = screen;
        tape->Add(overlay);
    }
}
