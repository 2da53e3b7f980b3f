// platform/backends/sqlite/LocalLeaderboard.h — the leaderboard client a run uses when no online
// service is configured: every local user's scores in leaderboard.db beside the settings.
//
// It behaves as an online service does, so the game's code runs the same paths: the runtime
// initialises on request and the user is signed in by itself a moment later, from a later
// Update(); look-ups are answered from a later Update() too, never from the request; each user's
// score on a board is the best they reported. The file is handled as the settings store's is
// (damaged: set aside; busy: waited for; unwritable: played on in memory).
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/services/LaterFrameQueue.h"
#include "platform/services/LeaderboardClient.h"

class SqliteDatabase;

struct LocalLeaderboardOptions {
    bool offline = false;                 // never signs in, so the game's signed-out paths can be played
    double signInDelay = 0.5;             // real seconds from the runtime's initialisation to the sign-in
    double answerDelay = 0.0;             // real seconds a look-up takes, beyond the frame it always takes
    std::string shownBoard = "HighScore"; // the board the leaderboard screen shows
    std::chrono::milliseconds busyTimeout{2000};
};

class LocalLeaderboard final : public LeaderboardClient {
public:
    using LogSink = std::function<void(const std::string&)>;

    // `player` is the local user (--player NAME, or the login name); leaderboard.db is opened at
    // sign-in, so an offline run never touches it.
    LocalLeaderboard(std::filesystem::path dataDirectory, std::string player, LogSink log,
                     LocalLeaderboardOptions options = {});
    ~LocalLeaderboard() override;
    LocalLeaderboard(const LocalLeaderboard&) = delete;
    LocalLeaderboard& operator=(const LocalLeaderboard&) = delete;

    // LeaderboardClient
    bool IsRuntimeInitialised() const override { return runtimeInitialised; }
    void InitialiseRuntime() override;
    bool IsInitialised() const override { return signedIn; }
    void LoadLocalUserScore(const std::string& board, const Handled& owner, ScoreCallback callback) override;
    void ReportScore(std::int64_t score, const std::string& board) override;
    void ShowLeaderboardUI() override;
    void Update(std::int64_t realTicks) override;
    bool OverlayOpen() const override { return overlayOpen; }
    void OverlayPress() override { overlayOpen = false; }
    void OverlayBack() override { overlayOpen = false; }
    LeaderboardScreen OverlayContent() const override { return screen; }

    const std::string& Player() const { return player; }
    // The board as it stands: every user's best, ranked (ties: who got there first).
    std::vector<LeaderboardRow> Standings(const std::string& board);

    // The "rank name score" lines of the best ten on `board`, for --show-leaderboard. Only
    // reads: a missing file lists nothing, a damaged one is reported on `log` and left alone.
    static std::vector<std::string> TopTenLines(const std::filesystem::path& dataDirectory,
                                                const std::string& board, const LogSink& log);
    static std::filesystem::path FileIn(const std::filesystem::path& dataDirectory);

private:
    struct LookUp {
        std::string board;
        HandleId owner;
        ScoreCallback callback;
    };
    struct Best {
        std::int64_t score = 0;
        std::int64_t achievedAt = 0;
    };

    void SignIn();
    SqliteDatabase& Database();
    void Flush();
    std::optional<ScoreRecord> RecordOn(const std::string& board);

    std::filesystem::path dataDirectory;
    std::string player;
    LogSink log;
    LocalLeaderboardOptions options;
    std::unique_ptr<SqliteDatabase> database;
    bool runtimeInitialised = false;
    bool signedIn = false;
    LaterFrameQueue<bool> signIn; // the one sign-in, when asked for
    LaterFrameQueue<LookUp> lookUps;
    // This run's best per board, kept until the file has it (and again if the file is replaced).
    std::map<std::string, Best> reported;
    std::set<std::string> unsaved;
    int seenEpoch = 0;
    bool overlayOpen = false;
    LeaderboardScreen screen;
};
