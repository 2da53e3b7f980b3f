// platform/backends/http/ScoreOutbox.h — the scores reported to a leaderboard service that it
// has not confirmed yet, kept in leaderboard-outbox.json in the data directory until it does, so
// that none is lost to a service that is down, a dropped connection, or the game quitting.
//
// A board keeps each player's best, so for each service and board only the best unsent score
// matters and only that one is kept.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backends/http/PrivateFile.h"

struct UnsentScore {
    std::string board;
    std::int64_t score = 0;
    bool operator==(const UnsentScore&) const = default;
};

class ScoreOutbox {
public:
    explicit ScoreOutbox(const std::filesystem::path& dataDirectory);

    // Keeps `score` until Remove; false with `problem` when the file could not take it.
    bool Add(const std::string& service, const UnsentScore& score, std::string& problem) const;
    // What is waiting for `service`, by board.
    std::vector<UnsentScore> Unsent(const std::string& service, std::string& problem) const;
    // The service has taken `score` (or refuses it for good): it goes, unless a better one for
    // the same board came in meanwhile.
    bool Remove(const std::string& service, const UnsentScore& score, std::string& problem) const;

    static std::filesystem::path FileIn(const std::filesystem::path& dataDirectory);

private:
    PrivateFile file;
};
