// The same seed and the same input on the same stored state give the same run, to the byte: three
// runs of the binary, each on a fresh copy of one data directory, write identical logs, state
// dumps and bot summaries, and leave identical settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Cli.h"

namespace {

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct RunOutput {
    CliResult result;
    std::string dump;
    std::string log;
    std::string summary;
    std::string settings;
};

TEST(Determinism, ThreeRunsOfOneSeedOnCopiesOfOneDataDirectoryAreByteIdentical) {
    const std::filesystem::path root = MakeTempDir("determinism");
    // the data directory a player would have: an earlier game counted, scored and stored
    const std::filesystem::path original = root / "original";
    const CliResult earlier = RunPullstar(
        "--headless --autoplay --games 1 --seed 5 --player tester --data-dir " + original.string());
    ASSERT_EQ(earlier.exitCode, 0) << earlier.err;
    ASSERT_TRUE(std::filesystem::exists(original / "settings.db"));

    std::vector<RunOutput> runs;
    for (int i = 0; i < 3; ++i) {
        const std::filesystem::path dir = root / ("run" + std::to_string(i));
        std::filesystem::create_directories(dir);
        std::filesystem::copy(original, dir / "data", std::filesystem::copy_options::recursive);
        RunOutput run;
        run.result = RunPullstar(
            "--headless --autoplay --games 2 --frames 2400 --seed 13 --player tester --data-dir " +
            (dir / "data").string() + " --dump " + (dir / "dump.jsonl").string() +
            " --dump-frame 150 --dump-frame 900 --dump-frame 1800 --log " + (dir / "log.txt").string() +
            " --summary " + (dir / "summary.jsonl").string());
        ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
        run.dump = Slurp(dir / "dump.jsonl");
        run.log = Slurp(dir / "log.txt");
        run.summary = Slurp(dir / "summary.jsonl");
        run.settings = RunPullstar("--show-settings --data-dir " + (dir / "data").string()).out;
        runs.push_back(run);
    }
    ASSERT_FALSE(runs[0].result.out.empty());
    ASSERT_NE(runs[0].dump.find("\"frame\":1800"), std::string::npos) << "the run reached its last dump";
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE("run " + std::to_string(i) + " against run 0");
        EXPECT_TRUE(runs[i].result.out == runs[0].result.out) << "the logs differ";
        EXPECT_TRUE(runs[i].log == runs[0].log) << "the log files differ";
        EXPECT_TRUE(runs[i].dump == runs[0].dump) << "the dumps differ";
        EXPECT_EQ(runs[i].summary, runs[0].summary);
        EXPECT_EQ(runs[i].settings, runs[0].settings);
        EXPECT_EQ(runs[i].result.err, runs[0].result.err);
    }
    std::filesystem::remove_all(root);
}

} // namespace
