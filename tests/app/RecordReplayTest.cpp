// Recording a run and replaying it: the same log and the same final state, and a clear refusal
// for a recording that does not fit this build or scene.
#include <gtest/gtest.h>

#include <fstream>

#include "support/Cli.h"
#include "support/TestWorld.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RecordReplay, ABotGameReplaysToTheSameLogAndFinalDumpTwice) {
    const std::string dir = MakeTempDir("record");
    const CliResult recorded = RunPullstar("--headless --autoplay --frames 900 --seed 11 --data-dir " + dir +
                                           "/data --record " + dir + "/rec.json --dump " + dir + "/d0.jsonl");
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    ASSERT_FALSE(recorded.out.empty());
    for (int i = 1; i <= 2; ++i) {
        const std::string dump = dir + "/d" + std::to_string(i) + ".jsonl";
        const CliResult replayed = RunPullstar("--headless --replay " + dir + "/rec.json --dump " + dump);
        ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
        EXPECT_EQ(replayed.out, recorded.out) << "replay " << i;
        EXPECT_EQ(std::hash<std::string>{}(Slurp(dump)), std::hash<std::string>{}(Slurp(dir + "/d0.jsonl")))
            << "replay " << i << " ended in another state";
    }
}

TEST(RecordReplay, ARecordingOfAnotherSceneOrVersionIsRefused) {
    const std::string dir = MakeTempDir("refuse");
    const std::string scene = WriteTempFile("tiny.json", R"({"objects": [{"name": "A"}]})");
    ASSERT_EQ(RunPullstar("--headless --frames 5 --seed 1 --scene " + scene + " --data-dir " + dir +
                          "/data --record " + dir + "/rec.json")
                  .exitCode,
              0);
    const std::string other = WriteTempFile("tiny.json", R"({"objects": [{"name": "B"}]})");
    const CliResult wrongScene =
        RunPullstar("--headless --scene " + other + " --replay " + dir + "/rec.json");
    EXPECT_EQ(wrongScene.exitCode, 2);
    EXPECT_NE(wrongScene.err.find("the recording was made with another scene file"), std::string::npos)
        << wrongScene.err;

    std::string text = Slurp(dir + "/rec.json");
    const std::size_t at = text.find("\"version\":\"");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 11, "9.");
    std::ofstream(dir + "/old.json") << text;
    const CliResult wrongVersion =
        RunPullstar("--headless --scene " + scene + " --replay " + dir + "/old.json");
    EXPECT_EQ(wrongVersion.exitCode, 2);
    EXPECT_NE(wrongVersion.err.find("the recording was made by pullstar 9."), std::string::npos)
        << wrongVersion.err;

    std::ofstream(dir + "/junk.json") << "not json";
    const CliResult junk = RunPullstar("--headless --replay " + dir + "/junk.json");
    EXPECT_EQ(junk.exitCode, 2);
    EXPECT_NE(junk.err.find("not a readable recording"), std::string::npos) << junk.err;
}
} // namespace

namespace {
TEST(RecordReplay, AWindowedRunReplaysHeadlessWithItsOwnFrameTimes) {
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "needs a display (the tests run under Xvfb in CI)";
    }
    const std::string dir = MakeTempDir("windowed");
    const CliResult recorded = RunPullstar("--autoplay --frames 240 --seed 5 --data-dir " + dir +
                                           "/data --record " + dir + "/w.json");
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    const std::string text = Slurp(dir + "/w.json");
    EXPECT_NE(text.find("\"frameTicks\":["), std::string::npos);
    const CliResult replayed = RunPullstar("--headless --replay " + dir + "/w.json");
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out);
}
} // namespace
