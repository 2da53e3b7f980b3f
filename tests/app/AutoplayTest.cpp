// The bot plays whole games through the same input a player has, and says how each ended.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "support/Cli.h"

namespace {

// Runs one headless bot game with a fixed seed in a fresh directory and checks what it leaves in
// three places: the closing line on stderr, the summary file and the log on stdout.
TEST(Autoplay, PlaysAGameAndWritesItsSummary) {
    const std::string dir = MakeTempDir("autoplay");
    const CliResult r =
        RunPullstar("--headless --autoplay --games 1 --seed 7 --data-dir " + dir + "/data --summary " + dir + "/s.jsonl");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("game 1 (seed 7): score "), std::string::npos) << r.err;
    std::ifstream in(dir + "/s.jsonl");
    std::vector<nlohmann::json> lines;
    // One JSON value per line; a malformed or empty line makes parse throw, which fails the test.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    // Fatal, because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json& game = lines[0];
    for (const char* field : {"seed", "game", "score", "goals", "map", "starsPlaced", "hazardsMet", "frames", "ending"}) {
        EXPECT_TRUE(game.contains(field)) << field;
    }
    EXPECT_EQ(game["seed"], 7);
    EXPECT_EQ(game["game"], 1);
    EXPECT_GT(game["starsPlaced"].get<int>(), 0) << "the bot steers with stars";
    EXPECT_GT(game["goals"].get<int>(), 0) << "and takes goals with them";
    const std::string ending = game["ending"];
    // Accepts each listed ending, so the test doesn't depend on how this seed's game happens to
    // finish.
    EXPECT_TRUE(ending == "lives" || ending == "stillness" || ending == "fall" || ending == "ball destroyed" ||
                ending == "no free place" || ending == "back key")
        << ending;
    EXPECT_NE(r.out.find("GameManager start called"), std::string::npos) << "stdout carries the game's log";
}
} // namespace
