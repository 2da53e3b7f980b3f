// What a run writes besides its log: a state dump is made only when a dump file was asked for,
// at the chosen frames and at the end of a run that ended normally.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "app/RunOutputs.h"
#include "platform/backends/bullet/BulletBackend.h"
#include "platform/engine/EngineHost.h"
#include "support/Cli.h"

namespace {

struct DumpCase {
    const char* name;
    bool dumpFile;
    std::vector<long long> dumpFrames;
    int runExit;                        // how the run ended
    std::vector<std::string> described; // what was turned into dump lines, in order
};

void PrintTo(const DumpCase& c, std::ostream* out) {
    *out << c.name;
}

class RunOutputsDumps : public ::testing::TestWithParam<DumpCase> {};

TEST_P(RunOutputsDumps, DescribeTheSceneOnlyForALineTheyWrite) {
    const DumpCase& c = GetParam();
    EngineHost engine{MakeBulletBackend()};
    RunOptions options;
    const std::string file = MakeTempDir("dumps") + "/dump.jsonl";
    if (c.dumpFile) {
        options.dumpFile = file;
    }
    options.dumpFrames = c.dumpFrames;
    std::vector<std::string> described;
    long long frame = 0;
    RunOutputs outputs(engine, options, [&](Engine&) {
        described.push_back(frame < 0 ? "end" : "frame " + std::to_string(frame));
        return described.back();
    });
    ASSERT_FALSE(outputs.Open());
    for (frame = 1; frame <= 3; ++frame) {
        outputs.BeforeFrame(frame, std::nullopt);
        outputs.AfterFrame(frame, nullptr);
    }
    frame = -1;
    EXPECT_EQ(outputs.Finish(c.runExit), c.runExit);
    EXPECT_EQ(described, c.described);
    if (c.dumpFile) {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.described) << "every description is one line of the file";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunOutputsDumps,
    ::testing::Values(
        // a never-opened dump file once counted as open: every run described its end state
        DumpCase{"NoDumpFile", false, {}, 0, {}}, DumpCase{"NoDumpFileButDumpFrames", false, {1, 2}, 0, {}},
        DumpCase{"EndOnly", true, {}, 0, {"end"}},
        DumpCase{"ChosenFramesThenTheEnd", true, {2, 3, 7}, 0, {"frame 2", "frame 3", "end"}},
        DumpCase{"AFailedRunHasNoEnd", true, {1}, 2, {"frame 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
