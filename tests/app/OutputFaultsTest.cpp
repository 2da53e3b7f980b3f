// Command lines an unlucky user or an attacker types: full devices, missing directories, files
// that are not files, numbers outside an option's domain, a Ctrl-C. Each runs the binary under a
// guard and must end by itself with its exit code and its one message, without a crash, leaving
// nothing behind outside its own directory and no file it was not asked to change changed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "support/Cli.h"
#include "support/GuardedRun.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// stderr without the lines a run prints besides its messages (the bot's reports and its note
// about the temporary data directory)
std::vector<std::string> Messages(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("game ", 0) != 0 && line.find("temporary data directory") == std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

struct Fault {
    const char* name;
    const char* args; // after "--headless --offline --data-dir data" (and "--seed 1" unless it has one)
    int exitCode;
    const char* says; // the one message holds this ("" : no message at all)
    void (*prepare)(const std::string& dir) = nullptr;
    const char* keeps = nullptr;  // a file of the directory that must stay as prepare() left it
    bool storeAlsoSpeaks = false; // the store's own line comes before the message
};

void PrintTo(const Fault& f, std::ostream* out) {
    *out << f.name;
}

void Fifo(const std::string& dir) {
    ::mkfifo((dir + "/pipe").c_str(), 0600);
}
void OldRecording(const std::string& dir) {
    std::ofstream(dir + "/rec.json") << "the recording of an earlier run\n";
}
void AFileWhereADirectoryShouldBe(const std::string& dir) {
    std::ofstream(dir + "/file") << "not a directory\n";
}

class OutputFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(OutputFaults, EndWithTheirExitCodeAndOneMessage) {
    const Fault& fault = GetParam();
    GuardedRun run(std::string("faults-") + fault.name);
    if (fault.prepare) {
        fault.prepare(run.Dir());
    }
    const std::string kept = fault.keeps ? Slurp(run.Dir() + "/" + fault.keeps) : "";
    const std::string args = fault.args;
    const std::string seed = args.find("--seed") == std::string::npos ? "--seed 1 " : "";
    const GuardedResult result = run.Run("--headless --offline --data-dir data " + seed + args);
    ASSERT_FALSE(result.killedByGuard)
        << "still running past the guard's limit, peak " << result.peakKilobytes << " kB";
    ASSERT_EQ(result.signal, 0) << "ended by signal " << result.signal << ": " << result.err;
    EXPECT_EQ(result.exitCode, fault.exitCode) << result.err;
    std::vector<std::string> messages = Messages(result.err);
    if (fault.storeAlsoSpeaks && !messages.empty()) {
        messages.erase(messages.begin());
    }
    if (*fault.says == '\0') {
        EXPECT_TRUE(messages.empty()) << result.err;
    } else {
        ASSERT_EQ(messages.size(), 1u) << result.err;
        EXPECT_NE(messages[0].find(fault.says), std::string::npos) << result.err;
    }
    if (fault.exitCode == 2) {
        EXPECT_TRUE(result.out.empty()) << "refused before the first frame";
    }
    if (fault.keeps) {
        EXPECT_EQ(Slurp(run.Dir() + "/" + fault.keeps), kept) << fault.keeps << " was changed";
    }
    EXPECT_TRUE(fs::is_empty(run.Dir() + "/tmp")) << "a temporary file or directory was left behind";
    for (const auto& entry : fs::directory_iterator(run.Dir())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << "a half-written file was left: " << entry.path();
    }
}

const Fault kFaults[] = {
    // writes that once failed in silence with exit code 0
    Fault{"LogOntoAFullDevice", "--frames 30 --log /dev/full", 1, "cannot write the log file /dev/full"},
    Fault{"StdoutOntoAFullDevice", "--frames 30 > /dev/full", 1, "cannot write the log to stdout"},
    Fault{"DumpOntoAFullDevice", "--frames 30 --dump /dev/full", 1, "cannot write the dump file /dev/full"},
    Fault{"SummaryOntoAFullDevice", "--autoplay --games 1 --seed 16 --set explosions=0 --summary /dev/full",
          1, "cannot write the summary file /dev/full"},
    Fault{"RecordingOntoAFullDevice", "--frames 30 --record /dev/full", 1,
          "cannot write the recording /dev/full"},
#ifdef PULLSTAR_HAS_WINDOW // pictures are drawn by the window backends
    Fault{"PictureOntoAFullDevice", "--autoplay --frames 600 --path-png /dev/full", 1,
          "cannot write the picture /dev/full"},
#endif
    // a run cut short leaves the earlier recording as it was
    Fault{"RecordingOfARunCutShort", "--frames 30 --record rec.json > /dev/full", 1,
          "cannot write the log to stdout", OldRecording, "rec.json"},
    // a bad output path once played the whole game first
    Fault{"RecordingIntoAMissingDirectory", "--frames 30 --record missing/rec.json", 2,
          "cannot write the recording missing/rec.json: No such file or directory"},
    Fault{"LogIntoADirectory", "--frames 30 --log .", 2, "it is a directory"},
    Fault{"DumpIntoAPipeNobodyReads", "--frames 30 --dump pipe", 2, "no process reads this pipe", Fifo},
    // files that are not files, once read for ever or taken as empty
    Fault{"InputFromDevZero", "--frames 30 --input /dev/zero", 2, "/dev/zero: not a regular file (a device)"},
    Fault{"InputFromDevUrandom", "--frames 30 --input /dev/urandom", 2, "not a regular file (a device)"},
    Fault{"InputFromADirectory", "--frames 30 --input .", 2, "not a regular file (a directory)"},
    Fault{"InputFromAPipe", "--frames 30 --input pipe", 2, "not a regular file (a FIFO)", Fifo},
    Fault{"ReplayOfDevZero", "--replay /dev/zero", 2, "not a regular file (a device)"},
    // numbers outside their options' domains, once clamped, taken or told in a 309-digit range
    Fault{"NegativeFrames", "--frames -5", 2, "--frames: must be 0 or more"},
    Fault{"FramesNotANumber", "--frames abc", 2, "--frames: \"abc\" is not a whole number"},
    Fault{"FramesTooLarge", "--frames 9223372036854775808", 2,
          "--frames: must be at most 9223372036854775807"},
    Fault{"NegativeSeed", "--seed -1", 2, "--seed: must be from 0 to 18446744073709551615"},
    Fault{"SeedTooLarge", "--seed 18446744073709551616", 2, "--seed: must be from 0 to 18446744073709551615"},
    Fault{"AdDelayNotANumber", "--frames 3 --ad-delay nan", 2, "--ad-delay: must be a number of seconds"},
    Fault{"NegativeDumpFrame", "--frames 3 --dump d.jsonl --dump-frame -5", 2,
          "--dump-frame: must be 1 or more"},
    Fault{"GamesWithoutTheBot", "--games 3", 2, "--games requires --autoplay"},
    Fault{"SetOfAnUnknownKey", "--frames 3 --set colour=3", 2,
          "unknown key 'colour' (the game keeps volume, explosions, tutorial, playcount, highscore)"},
    // what only a window does is refused without one, never ignored in silence
    Fault{"ScreenshotWithoutAWindow", "--frames 3 --screenshot s.png", 2, "--headless excludes --screenshot"},
    Fault{"FullscreenWithoutAWindow", "--frames 3 --fullscreen", 2, "--headless excludes --fullscreen"},
    Fault{"FontWithoutAWindow", "--frames 3 --font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 2,
          "--headless excludes --font"},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, OutputFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The settings tools, run without a game.
struct Tool {
    const char* name;
    const char* args;
    int exitCode;
    const char* says;
    void (*prepare)(const std::string& dir) = nullptr;
    bool storeAlsoSpeaks = false;
};

void PrintTo(const Tool& t, std::ostream* out) {
    *out << t.name;
}

class SettingsTools : public ::testing::TestWithParam<Tool> {};

TEST_P(SettingsTools, SayWhetherTheyDidTheirJob) {
    const Tool& tool = GetParam();
    GuardedRun run(std::string("tools-") + tool.name);
    if (tool.prepare) {
        tool.prepare(run.Dir());
    }
    const GuardedResult result = run.Run(tool.args);
    ASSERT_FALSE(result.killedByGuard);
    EXPECT_EQ(result.exitCode, tool.exitCode) << result.err;
    std::vector<std::string> messages = Messages(result.err);
    if (tool.storeAlsoSpeaks && !messages.empty()) {
        messages.erase(messages.begin());
    }
    if (*tool.says == '\0') {
        EXPECT_TRUE(messages.empty()) << result.err;
    } else {
        ASSERT_EQ(messages.size(), 1u) << result.err;
        EXPECT_NE(messages[0].find(tool.says), std::string::npos) << result.err;
    }
    // the listings only read: no data directory is made, in the data home or where asked
    if (std::string(tool.args).find("--set") == std::string::npos) {
        EXPECT_FALSE(fs::exists(run.Dir() + "/new")) << "a listing made the data directory";
        EXPECT_TRUE(fs::is_empty(run.Dir() + "/data-home")) << "a listing made the default data directory";
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, SettingsTools,
    ::testing::Values(
        // a --set that stored nothing once exited 0
        Tool{"SetOnADataDirectoryThatCannotBeMade", "--data-dir file/data --set volume=0.5", 1,
             "--set: the settings could not be stored in file/data", AFileWhereADirectoryShouldBe, true},
        Tool{"ListingsOfADirectoryNotThere", "--data-dir new --show-settings --show-leaderboard", 0, ""},
        Tool{"ListingsOfTheDefaultDirectory", "--show-settings --show-leaderboard", 0, ""},
        Tool{"ListingOntoAFullDevice", "--data-dir new --show-settings > /dev/full", 0, ""},
        Tool{"SetThenListOntoAFullDevice", "--data-dir data --set volume=0.5 --show-settings > /dev/full", 1,
             "cannot write to stdout"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl-C or SIGTERM in the middle of a run: once frame 10 has been dumped.
void InterruptOnceItLogs(int pid, const std::string& dir, int signal) {
    const auto start = std::chrono::steady_clock::now();
    const auto dumped = [&dir] {
        std::error_code missing;
        const auto size = fs::file_size(dir + "/d.jsonl", missing);
        return !missing && size > 0;
    };
    while (!dumped() && std::chrono::steady_clock::now() - start < std::chrono::seconds(4)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, signal);
}

TEST(OutputFaultsSignals, AStoppedRunWritesEverythingItWasAskedForAsANormalQuitDoes) {
    for (const int signal : {SIGINT, SIGTERM}) {
        GuardedRun run(std::string("signal-") + std::to_string(signal));
        static int sent;
        sent = signal;
        const GuardedResult result =
            run.Run("--headless --seed 4 --offline --autoplay --data-dir data --log g.log --dump d.jsonl "
                    "--dump-frame 10 "
                    "--summary s.jsonl --record rec.json",
                    [](int pid, const std::string& dir) { InterruptOnceItLogs(pid, dir, sent); });
        ASSERT_FALSE(result.killedByGuard);
        EXPECT_EQ(result.signal, 0) << "it ended by itself";
        EXPECT_EQ(result.exitCode, 128 + signal) << result.err;
        EXPECT_NE(result.err.find(signal == SIGINT ? "stopped by SIGINT" : "stopped by SIGTERM"),
                  std::string::npos)
            << result.err;
        ASSERT_FALSE(result.out.empty());
        EXPECT_EQ(Slurp(run.Dir() + "/g.log"), result.out) << "the log file holds the whole log";
        const std::string dumps = Slurp(run.Dir() + "/d.jsonl");
        EXPECT_EQ(std::count(dumps.begin(), dumps.end(), '\n'), 2) << "frame 10's dump, then the final one";
        // the recording is whole: it replays to the same log
        const GuardedResult replayed = run.Run("--headless --replay rec.json");
        EXPECT_EQ(replayed.exitCode, 0) << replayed.err;
        EXPECT_EQ(replayed.out, result.out);
    }
}

} // namespace

namespace {
// The README's bot example and the no-display demo once counted the bot's games as the player's.
TEST(BotRuns, WithoutADataDirectoryLeaveThePlayersOwnStoreAlone) {
    GuardedRun run("bot-store");
    const GuardedResult result = run.Run("--headless --autoplay --games 1 --seed 16 --set explosions=0");
    ASSERT_FALSE(result.killedByGuard);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("the bot plays on a temporary data directory"), std::string::npos)
        << result.err;
    EXPECT_TRUE(fs::is_empty(run.Dir() + "/data-home")) << "the default data directory was used";
    EXPECT_TRUE(fs::is_empty(run.Dir() + "/tmp")) << "the temporary store was not removed";
}

// Everything a headless run writes, the window run writes too (summaries and pictures through the
// same code as the headless run's; a whole game is too long for a real-time test).
TEST(WindowRuns, WriteTheSameOutputsAsHeadlessOnes) {
#ifndef PULLSTAR_HAS_WINDOW
    GTEST_SKIP() << "this build has no window";
#endif
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "needs a display (the tests run under Xvfb in CI)";
    }
    const std::string dir = MakeTempDir("window-outputs");
    const CliResult result =
        RunPullstar("--autoplay --frames 60 --seed 16 --offline --data-dir " + dir + "/data --dump " + dir +
                    "/d.jsonl --dump-frame 5 --stats --record " + dir + "/rec.json --log " + dir + "/g.log");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string dumps = Slurp(dir + "/d.jsonl");
    EXPECT_EQ(std::count(dumps.begin(), dumps.end(), '\n'), 2) << "frame 5's dump and the final one";
    EXPECT_EQ(Slurp(dir + "/g.log"), result.out);
    EXPECT_NE(result.err.find("ms per frame"), std::string::npos) << result.err;
    const CliResult refused = RunPullstar("--replay " + dir + "/rec.json");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("--replay runs without a window"), std::string::npos) << refused.err;
}
} // namespace
