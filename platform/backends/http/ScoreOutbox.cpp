// platform/backends/http/ScoreOutbox.cpp
#include "platform/backends/http/ScoreOutbox.h"

#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {
// {"unsent": {"https://host:443": {"HighScore": 120}}}
json ReadUnsent(const PrivateFile& file, std::string& problem) {
    const std::optional<std::string> bytes = file.Read(problem);
    if (!bytes) {
        return json::object();
    }
    // With exceptions off, text that is not JSON gives a discarded value, which is no object; it
    // takes the same way out as valid JSON without an "unsent" object.
    json doc = json::parse(*bytes, nullptr, false);
    if (doc.is_object() && doc.contains("unsent") && doc["unsent"].is_object()) {
        return doc["unsent"];
    }
    const std::filesystem::path aside = file.SetAside();
    problem = file.Path().string() + " is not a list of unsent scores; " +
              (aside.empty() ? "left as it is" : "set aside as " + aside.string());
    return json::object();
}

// Whole numbers only: 120 passes, while 120.5, "120" and null do not. Callers ask this before
// get<std::int64_t>(), which would throw on text or null.
bool IsScore(const json& value) {
    return value.is_number_integer();
}
} // namespace

ScoreOutbox::ScoreOutbox(const std::filesystem::path& dataDirectory) : file(FileIn(dataDirectory)) {}

std::filesystem::path ScoreOutbox::FileIn(const std::filesystem::path& dataDirectory) {
    return dataDirectory / "leaderboard-outbox.json";
}

// Reading, comparing and writing back happen inside one Locked call; with the lock taken for the
// write alone, two games could both read the old list and the later write would drop the other's
// score.
bool ScoreOutbox::Add(const std::string& service, const UnsentScore& score, std::string& problem) const {
    bool kept = false;
    file.Locked([&] {
        json unsent = ReadUnsent(file, problem);
        // On a service not seen before, operator[] adds a null entry, which the next check turns
        // into an object; a value of the wrong type is replaced the same way.
        json& boards = unsent[service];
        if (!boards.is_object()) {
            boards = json::object();
        }
        json& best = boards[score.board];
        // With 120 stored, a report of 90 or 120 counts as kept and the file is not written; 150
        // goes on to replace it. A new board's null is no score, so any first score is stored.
        if (IsScore(best) && best.get<std::int64_t>() >= score.score) {
            kept = true;
            return;
        }
        best = score.score;
        kept = file.Write(json{{"unsent", unsent}}.dump() + "\n", problem);
    });
    return kept;
}

std::vector<UnsentScore> ScoreOutbox::Unsent(const std::string& service, std::string& problem) const {
    std::vector<UnsentScore> scores;
    file.Locked([&] {
        const json unsent = ReadUnsent(file, problem);
        // operator[] on a const json must not be given a missing key, so contains() has to come
        // first.
        if (!unsent.contains(service) || !unsent[service].is_object()) {
            return;
        }
        for (const auto& [board, score] : unsent[service].items()) {
            // An entry that is not a whole number is passed over here but stays in the file.
            if (IsScore(score)) {
                scores.push_back({board, score.get<std::int64_t>()});
            }
        }
    });
    return scores;
}

// True means that nothing is left to do for this score, not that the file changed: an entry
// already gone counts as removed, so the call can be repeated.
bool ScoreOutbox::Remove(const std::string& service, const UnsentScore& score, std::string& problem) const {
    bool removed = false;
    file.Locked([&] {
        json unsent = ReadUnsent(file, problem);
        if (!unsent.contains(service) || !unsent[service].contains(score.board)) {
            removed = true;
            return;
        }
        json& boards = unsent[service];
        // If 120 was sent and 150 was added during the exchange, the 150 stays for the next round.
        // An equal or lower stored score is covered by what the service took, and is erased.
        if (IsScore(boards[score.board]) && boards[score.board].get<std::int64_t>() > score.score) {
            removed = true; // a better one came in meanwhile and is still to go
            return;
        }
        boards.erase(score.board);
        // Leaves no empty object behind for a service with nothing waiting; after the last removal
        // the file holds {"unsent":{}}.
        if (boards.empty()) {
            unsent.erase(service);
        }
        removed = file.Write(json{{"unsent", unsent}}.dump() + "\n", problem);
    });
    return removed;
}
