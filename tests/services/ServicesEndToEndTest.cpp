// tests/services/ServicesEndToEndTest.cpp — the pullstar binary on a data directory: whole games
// that leave their count and scores behind, the settings tools, and a damaged settings file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "services/ServicesTestSupport.h"
#include "support/Cli.h"

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Runs the pullstar binary as a separate process on a temporary data directory and judges it by
// exit code, output lines and the files it leaves. State passes from one run to the next through
// that directory alone, so a test plays a scripted game first and then starts the settings tools
// on the same directory to see what was stored. The order of the calls is therefore part of what
// is tested. Each test gets a fixture of its own, and so a directory of its own.
int CountOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

class ServicesEndToEnd : public ::testing::Test {
protected:
    // One game by script: play is pressed, no star is placed, the ball flies off the map and
    // falls, the game ends and the scene reloads; the run then ends normally.
    CliResult PlayOneGame(const std::string& extra = "") {
        // The seed and the frame count are fixed, so repeated calls differ only in `extra` and in
        // what earlier runs left in the directory. `extra` goes last on the command line.
        return RunPullstar("--headless --frames 600 --seed 3 --data-dir " + dir.Path().string() +
                           " --input " + playScript + " " + extra);
    }
    CliResult Tool(const std::string& args) {
        return RunPullstar("--data-dir " + dir.Path().string() + " " + args);
    }
    // Starts one more process to read the settings back. A bad exit code is recorded as a failure
    // but does not stop the caller, which still gets whatever lines were printed.
    std::vector<std::string> Settings() {
        const CliResult shown = Tool("--show-settings");
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        return Lines(shown.out);
    }
    // The start line is printed once per scene load: 2 means the first load plus the reload after
    // the game ended. A failed ASSERT leaves only this helper, so the calling test goes on.
    static void ExpectOneFinishedGame(const CliResult& run) {
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> log = Lines(run.out);
        EXPECT_EQ(CountOf(log, "GameManager start called"), 2) << "the game ended and the scene reloaded";
        EXPECT_EQ(CountOf(log, "Running routine"), 1);
    }

    TempDirectory dir;
    const std::string playScript = WriteTempFile("play.txt", "10 press PlayButton\n");
};

TEST_F(ServicesEndToEnd, TwoGamesOnOneDataDirectoryAreCountedAndTheUserIsRankedOnceWithTheBest) {
    const CliResult first = PlayOneGame("--player tester --set tutorial=0");
    ExpectOneFinishedGame(first);
    const std::vector<std::string> afterFirst = Settings();
    EXPECT_THAT(afterFirst, Contains("tutorial=0")) << "--set with a run writes before the game and plays";

    // tutorial=0 is not given again: this run has to find it in the directory, where the first run
    // wrote it.
    const CliResult second = PlayOneGame("--player tester");
    ExpectOneFinishedGame(second);
    EXPECT_THAT(Lines(second.out), Contains(StartsWith("Your score is: ")))
        << "the first game's score came back";

    // each run's final score is the last one stored
    const auto scoreIn = [](const std::vector<std::string>& settings) {
        // "highscore=" is 10 characters long, so substr(10) of "highscore=42" leaves "42" for
        // stoi. A missing line gives -1, which no stored score is expected to be.
        const auto line = std::find_if(settings.begin(), settings.end(),
                                       [](const std::string& l) { return l.starts_with("highscore="); });
        return line == settings.end() ? -1 : std::stoi(line->substr(10));
    };
    const std::vector<std::string> afterSecond = Settings();
    // The second game may score lower than the first, so the board is compared with the larger of
    // the two. With 7 and then 4, the only line allowed is "1 tester 7"; ElementsAre also fails if
    // the user is listed twice.
    const int best = std::max(scoreIn(afterFirst), scoreIn(afterSecond));
    ASSERT_GE(best, 0);
    EXPECT_THAT(afterSecond, Contains("playcount=2"));

    const CliResult board = Tool("--show-leaderboard");
    EXPECT_EQ(board.exitCode, 0);
    EXPECT_THAT(Lines(board.out), ElementsAre("1 tester " + std::to_string(best)));
}

TEST_F(ServicesEndToEnd, ARunOnASettingsFileOfRandomBytesSetsItAsideAndPlays) {
    // The fixed seed makes the same noise on every run, so a failure can be repeated.
    std::mt19937 bytes(7);
    std::string noise(8192, '\0');
    std::generate(noise.begin(), noise.end(), [&] { return static_cast<char>(bytes()); });
    WriteFile(dir / "settings.db", noise);

    const CliResult run = PlayOneGame("--set tutorial=0"); // no hint to wait on
    ExpectOneFinishedGame(run);
    const std::vector<std::string> log = Lines(run.out);
    const auto renamed = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.find("set aside as") != std::string::npos;
    });
    // ASSERT rather than EXPECT, because the iterator is dereferenced next.
    ASSERT_NE(renamed, log.end()) << run.out;
    EXPECT_THAT(*renamed, AllOf(HasSubstr((dir / "settings.db").string()), HasSubstr("settings.damaged-")));
    // Both sides are positions in the log: a rename line at index 2 and a first start line at
    // index 5 pass. std::find stops at the first of the two start lines.
    EXPECT_LT(renamed - log.begin(),
              std::find(log.begin(), log.end(), "GameManager start called") - log.begin())
        << "before the game starts";

    std::vector<std::string> names = dir.Names();
    const auto aside = std::find_if(names.begin(), names.end(), [](const std::string& name) {
        return name.starts_with("settings.damaged-");
    });
    ASSERT_NE(aside, names.end());
    // A comparison of the whole content, so a truncated or partly rewritten copy fails too.
    EXPECT_EQ(ReadFile(dir / *aside), noise) << "the old file is kept as it was";
    EXPECT_THAT(Settings(),
                ElementsAre("explosions=1", "highscore=0", "playcount=1", "tutorial=0", "volume=1.0"))
        << "fresh defaults, the setting given, and the game counted and scored";
}

TEST_F(ServicesEndToEnd, TheSettingsToolsPrintOnlyWhatWasAskedAndNeverStartTheGame) {
    struct Case {
        std::string args;
        std::vector<std::string> out;
    };
    // The cases share one directory and run in this order, each seeing what the earlier ones
    // wrote. playcount=3 from the fourth shows up in the fifth. volume=1 is stored as an integer
    // and so prints as "1", not "1.0". An empty list demands that no line is printed.
    const std::vector<Case> cases = {
        {"--show-settings", {}},
        {"--show-leaderboard", {}},
        {"--set tutorial=0 --set volume=0.5", {}},
        {"--set playcount=3", {}},
        {"--show-settings", {"playcount=3", "tutorial=0", "volume=0.5"}},
        {"--set volume=1 --show-settings", {"playcount=3", "tutorial=0", "volume=1"}},
        {"--player someone --offline --no-ads --set explosions=0", {}},
        {"--show-settings --show-leaderboard", {"explosions=0", "playcount=3", "tutorial=0", "volume=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliResult result = Tool(c.args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(Lines(result.out), c.out);
    }
}

TEST_F(ServicesEndToEnd, AMalformedSettingIsRefusedAndNothingIsWritten) {
    for (const std::string value : {"volume", "=1", "volume=loud", "volume=1.0.0"}) {
        SCOPED_TRACE(value);
        // The valid tutorial=0 comes before the malformed assignment. Since the settings are still
        // empty after the loop, the whole command line has to be checked before the first value is
        // written.
        const CliResult result = Tool("--set tutorial=0 --set " + value);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_THAT(result.err, HasSubstr("--set"));
    }
    EXPECT_THAT(Settings(), IsEmpty());
}

TEST_F(ServicesEndToEnd, AnOfflineGameReportsNothing) {
    const CliResult run = PlayOneGame("--offline --set tutorial=0");
    ExpectOneFinishedGame(run);
    const std::vector<std::string> log = Lines(run.out);
    EXPECT_THAT(log, Not(Contains("User logged in successfully.")));
    // The line is expected once per scene load, hence 2 for a game and its reload.
    EXPECT_EQ(CountOf(log, "SH high score == -1"), 2) << "nothing to show in either scene";
    EXPECT_THAT(Tool("--show-leaderboard").out, IsEmpty());
    // The play count is a setting, so it is kept even when nothing is reported to the leaderboard.
    EXPECT_THAT(Settings(), Contains("playcount=1"));
}

TEST_F(ServicesEndToEnd, TheFifthGameBringsTheAdvertAndAQuitPutsTheCountBack) {
    struct Case {
        std::string options;
        int pollsBefore; // "Still not initialised" lines before the video; -1: never shown
    };
    for (const Case& c : {Case{"", 3}, Case{"--ad-delay 0.2", 1}, Case{"--no-ads", -1}}) {
        SCOPED_TRACE(c.options);
        // A fresh directory per case keeps the scores and counts of one case out of the next.
        // PlayOneGame is tied to the fixture's directory and to 600 frames, so the command is
        // spelled out here.
        TempDirectory caseDir;
        const CliResult run =
            RunPullstar("--headless --frames 750 --seed 3 --data-dir " + caseDir.Path().string() +
                        " --input " + playScript + " --set playcount=4 --set tutorial=0 " + c.options);
        ExpectOneFinishedGame(run);
        std::vector<std::string> adLines;
        for (const std::string& line : Lines(run.out)) {
            if (line.starts_with("ADS: ")) {
                adLines.push_back(line);
            }
        }
        if (c.pollsBefore < 0) {
            // With no video to end the polling, it has to go on past the 3 polls that the first
            // case allows.
            EXPECT_GT(CountOf(adLines, "ADS: Still not initialised"), 3);
            EXPECT_EQ(CountOf(adLines, "ADS: YAY! Initialised"), 0);
        } else {
            // The vector holds pollsBefore copies of the polling line: 1 gives one poll and then
            // the initialised line. The lists must be equal, so a poll after initialisation fails
            // as well.
            std::vector<std::string> expected(c.pollsBefore, "ADS: Still not initialised");
            expected.push_back("ADS: YAY! Initialised");
            EXPECT_EQ(adLines, expected);
        }
        // The run starts from 4 and the finished game makes it 5; the stored value has to be 4
        // again once the process has ended.
        const CliResult shown = RunPullstar("--data-dir " + caseDir.Path().string() + " --show-settings");
        EXPECT_THAT(Lines(shown.out), Contains("playcount=4")) << "5 at the quit is stored as 4";
    }
}

} // namespace
