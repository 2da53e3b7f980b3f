// Files a user hands the game that no reader expects, as fuzzing found them: each is refused with
// exit code 2 and one line that names the file, never a crash.
#include <gtest/gtest.h>

#include <string>

#include "support/Cli.h"

namespace {

struct BadFile {
    const char* name;
    const char* option; // how the file is handed over
    const char* content;
    const char* says; // part of the one line
};

void PrintTo(const BadFile& file, std::ostream* out) {
    *out << file.name;
}

class OutsideFaultsFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(OutsideFaultsFiles, AreRefusedWithOneLineAndExitCodeTwo) {
    const BadFile& bad = GetParam();
    const std::string file = WriteTempFile(std::string(bad.name) + ".txt", bad.content);
    const CliResult run =
        RunPullstar("--headless --frames 3 --seed 1 " + std::string(bad.option) + " " + file);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(bad.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("json.exception"), std::string::npos) << "the JSON library's own code: " << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Found, OutsideFaultsFiles,
    ::testing::Values(
        // a number too large for a double once threw past the scene loader and ended the process
        BadFile{"SceneNumberTooLarge", "--scene",
                R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})", "not valid JSON"},
        BadFile{"SceneNumberTooLargeAsAKey", "--scene", R"({"": 1111e11111})", "not valid JSON"},
        BadFile{"InputFrameTooLarge", "--input", "99999999999999999999 back\n", "frame number"},
        BadFile{"InputEndlessPixels", "--input", "10 tap 1e999 5\n", "tap needs two numbers"},
        BadFile{"RecordingNumberTooLarge", "--replay", R"({"pullstarRecording": 1e999})",
                "not a readable recording"},
        BadFile{"SceneCutShort", "--scene", R"({"objects": [)", "not valid JSON: parse error at line 1"},
        BadFile{"RecordingCutShort", "--replay", R"({"pullstarRecording": 1, "version": )",
                "not a readable recording: parse error at line 1"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
