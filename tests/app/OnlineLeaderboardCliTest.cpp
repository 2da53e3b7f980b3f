// tests/app/OnlineLeaderboardCliTest.cpp — the game with --leaderboard-url, run as a player runs
// it, against a service in the test's process on loopback: a plain http:// URL to another machine
// refused before any connection (run without a network, so nothing could leave anyway), the
// service's top ten printed, a recorded run replayed without the service, and a bot's game that
// plays exactly as it does on the embedded board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "support/Cli.h"
#include "support/FakeLeaderboardService.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Runs the game with a leaderboard URL and judges it by its exit code, its output and the files it
// leaves in a temporary directory. The service is a FakeLeaderboardService inside the test,
// reached through the URL on the command line, so it has to outlive any run that talks to it.
// Refused URLs are tried in a separate network namespace instead. Runs are compared by their text,
// after dropping log lines whose timing depends on the service where the two sides use different
// boards.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces make the end-of-stream iterator. A file that cannot be opened reads as an
    // empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

// The game's log without the lines that follow the leaderboard's answers, which come on the
// wall clock rather than on frames.
std::vector<std::string> WithoutLeaderboardLines(const std::string& log) {
    std::vector<std::string> kept;
    for (const std::string& line : Lines(log)) {
        // Two of these lines are fixed and compared whole; the other three are matched by their
        // beginning, because more text may follow it.
        const bool answerLine = line == "User logged in successfully." ||
                                line.rfind("You don't have any score reported to leaderboard", 0) == 0 ||
                                line.rfind("Your score is: ", 0) == 0 || line == "On high score changed" ||
                                line.rfind("StorageHandler: GSHHighScoreChangeHanlder called with:", 0) == 0;
        if (!answerLine) {
            kept.push_back(line);
        }
    }
    return kept;
}

bool NetworkNamespacesWork() {
    // Tries it out with a command that does nothing: unshare may be missing or lack the privilege,
    // and either gives a nonzero status.
    return std::system("unshare -n true >/dev/null 2>&1") == 0;
}

// `pullstar ARGS` in a network of its own with only a loopback interface.
CliResult RunPullstarWithoutNetwork(const std::string& dataDir, const std::string& args) {
    // The directory must exist already, since the shell opens both files in it before the game
    // starts.
    const std::string out = dataDir + "/.out";
    const std::string err = dataDir + "/.err";
    // Loopback starts down in a new namespace, so it is brought up first; the semicolon lets the
    // game run even if that fails. The arguments sit inside single quotes and so must not contain
    // one. The redirections are outside them and belong to the outer shell.
    const std::string command = "unshare -n sh -c 'ip link set lo up 2>/dev/null; " +
                                std::string(PULLSTAR_BINARY) + " " + args + "' </dev/null >" + out + " 2>" +
                                err;
    const int status = std::system(command.c_str());
    // A shell that did not exit normally gives -1, which no expected exit code equals.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}

TEST(OnlineLeaderboardCliTest, PlainHttpToAnotherMachineIsRefusedAndTheGamePlaysOnSignedOut) {
    if (!NetworkNamespacesWork()) {
        GTEST_SKIP() << "no network namespaces here (unshare -n)";
    }
    // One URL with a numeric address and one with a host name, so that both forms are refused.
    for (const std::string url : {"http://192.0.2.1:8080", "http://scores.example.org"}) {
        SCOPED_TRACE(url);
        const std::string dir = MakeTempDir("plain-http");
        const CliResult run = RunPullstarWithoutNetwork(
            dir, "--headless --autoplay --games 1 --seed 4 --data-dir " + dir + " --leaderboard-url " + url +
                     " --dump " + dir + "/dump.json --dump-frame 60");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> errors = Lines(run.err);
        // Counting whole lines checks that the refusal is told exactly once, not again at each
        // request of the game.
        EXPECT_EQ(
            std::count(errors.begin(), errors.end(),
                       "pullstar: --leaderboard-url: plain http:// only to a loopback address; use https://"),
            1)
            << run.err;
        EXPECT_THAT(run.err, HasSubstr("game 1 (seed 4)"));
        EXPECT_THAT(run.out, Not(HasSubstr("User logged in successfully.")));
        // In the raw string \n is a backslash and an n, the way JSON writes a line break inside
        // the dumped label.
        EXPECT_THAT(Lines(Slurp(dir + "/dump.json")).front(), HasSubstr(R"(Highscore\nnot loaded)"));
        EXPECT_FALSE(std::filesystem::exists(dir + "/account.json"));
        std::filesystem::remove_all(dir);
    }
}

TEST(OnlineLeaderboardCliTest, ShowLeaderboardPrintsTheServicesTopTen) {
    FakeLeaderboardService service;
    // The scores run from 100 for p1 to 1200 for p12. The top ten therefore goes from p12 down to
    // p3 with 300, and p1 and p2 drop out.
    for (int i = 1; i <= 12; ++i) {
        service.AddPlayer("p" + std::to_string(i), 100 * i);
    }
    const CliResult shown = RunPullstar("--show-leaderboard --leaderboard-url " + service.Url());
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    const std::vector<std::string> lines = Lines(shown.out);
    ASSERT_EQ(lines.size(), 10u) << shown.out;
    EXPECT_EQ(lines.front(), "1 p12 1200");
    EXPECT_EQ(lines.back(), "10 p3 300");

    // Kept before the service stops, so the second run asks the very address where nothing answers
    // any more.
    const int port = service.Port();
    service.Stop();
    const CliResult down =
        RunPullstar("--show-leaderboard --leaderboard-url http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(down.exitCode, 1);
    EXPECT_EQ(down.out, "");
    EXPECT_THAT(down.err, HasSubstr("cannot be reached"));
}

TEST(OnlineLeaderboardCliTest, AReplayOfARunThatUsedTheServiceNeedsNoServiceAndIsByteIdentical) {
    const std::string dir = MakeTempDir("online-replay");
    {
        // The service lives only in this block, so it is gone by the time the replay starts.
        FakeLeaderboardService service;
        service.AddPlayer("someone", 50);
        const CliResult recorded =
            RunPullstar("--headless --autoplay --games 3 --seed 8 --player ann --data-dir " + dir +
                        " --leaderboard-url " + service.Url() + " --record " + dir + "/run.json --log " +
                        dir + "/recorded.log --dump " + dir + "/recorded.dump --dump-frame 400");
        ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
        // Makes sure an answer really arrived during the recorded run; without one, equal logs
        // would prove nothing about replayed answers.
        ASSERT_THAT(Slurp(dir + "/recorded.log"), HasSubstr("Your score is: "));
        EXPECT_THAT(Slurp(dir + "/run.json"), Not(HasSubstr("token-")));
    }
    // Seed, number of games, player and URL are not given again, so what the replay needs of them
    // has to come from run.json. The dump frame is repeated to make the two dumps comparable.
    const CliResult replayed = RunPullstar("--headless --replay " + dir + "/run.json --log " + dir +
                                           "/replayed.log --dump " + dir + "/replayed.dump --dump-frame 400");
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_THAT(replayed.err, Not(HasSubstr("leaderboard:")));
    EXPECT_EQ(Slurp(dir + "/replayed.log"), Slurp(dir + "/recorded.log"));
    EXPECT_EQ(Slurp(dir + "/replayed.dump"), Slurp(dir + "/recorded.dump"));
    std::filesystem::remove_all(dir);
}

TEST(OnlineLeaderboardCliTest, ABotGameAgainstTheServicePlaysAsOnTheEmbeddedBoard) {
    FakeLeaderboardService service;
    // Each run has its own data directory, so that nothing stored by the first, such as a high
    // score, can change the second.
    const std::string online = MakeTempDir("bot-online");
    const std::string embedded = MakeTempDir("bot-embedded");
    const std::string common = "--headless --autoplay --games 4 --seed 21 --player ann";
    const CliResult againstService =
        RunPullstar(common + " --data-dir " + online + " --leaderboard-url " + service.Url());
    const CliResult onEmbedded = RunPullstar(common + " --data-dir " + embedded);
    ASSERT_EQ(againstService.exitCode, 0) << againstService.err;
    ASSERT_EQ(onEmbedded.exitCode, 0) << onEmbedded.err;
    // Answers from the service arrive on the wall clock and may fall between different lines, so
    // they are taken out of both logs before the rest is compared in order.
    EXPECT_EQ(WithoutLeaderboardLines(againstService.out), WithoutLeaderboardLines(onEmbedded.out));
    // the bot's line per game: the same scores, goals, maps, stars and frames
    EXPECT_EQ(againstService.err, onEmbedded.err);
    // These two checks show that the run did sign in and that a score for ann reached the service;
    // otherwise a game that never used it would pass as well.
    EXPECT_THAT(againstService.out, HasSubstr("User logged in successfully."));
    EXPECT_GE(service.Bests("HighScore").count("ann"), 1u);
    std::filesystem::remove_all(online);
    std::filesystem::remove_all(embedded);
}

} // namespace
