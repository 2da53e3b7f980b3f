// tests/services/PrivateFileTest.cpp — two games on one data directory: the account and the
// outbox are read, changed and written back by both, and neither may lose what the other wrote.
// Each game is a process of its own (a fork), as two launches of the game would be.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/backends/http/PrivateFile.h"
#include "platform/backends/http/ScoreOutbox.h"
#include "services/ServicesTestSupport.h"

namespace {

constexpr int kChangesEach = 200;

// Runs `change(i)` for i in [0, kChangesEach) here and, at the same time, in a forked process;
// whether the other process ended cleanly.
bool InTwoProcessesAtOnce(const std::function<void(int, bool)>& change) {
    const pid_t other = ::fork();
    if (other == 0) {
        for (int i = 0; i < kChangesEach; ++i) {
            change(i, true);
        }
        ::_exit(0);
    }
    for (int i = 0; i < kChangesEach; ++i) {
        change(i, false);
    }
    int status = 0;
    return other > 0 && ::waitpid(other, &status, 0) == other && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

TEST(PrivateFileTest, ChangesFromTwoProcessesAreMadeOneAtATimeAndNoneIsLost) {
    TempDirectory dir;
    const PrivateFile file(dir.Path() / "counter.json");
    ASSERT_TRUE(InTwoProcessesAtOnce([&](int, bool) {
        file.Locked([&] {
            std::string problem;
            const std::optional<std::string> before = file.Read(problem);
            const int count = before ? std::stoi(*before) : 0;
            file.Write(std::to_string(count + 1), problem);
        });
    }));
    std::string problem;
    EXPECT_EQ(file.Read(problem).value_or("none"), std::to_string(2 * kChangesEach)) << problem;
}

TEST(PrivateFileTest, TwoGamesReportingAtOnceKeepEachOthersUnsentScores) {
    TempDirectory dir;
    const ScoreOutbox outbox(dir.Path());
    // a board of its own for every report, so that any score lost stays lost
    const auto board = [](int i, bool other) { return (other ? "Theirs_" : "Ours_") + std::to_string(i); };
    ASSERT_TRUE(InTwoProcessesAtOnce([&](int i, bool other) {
        std::string problem;
        outbox.Add("https://a:443", {board(i, other), i}, problem);
    }));
    std::string problem;
    std::vector<UnsentScore> expected;
    for (int i = 0; i < kChangesEach; ++i) {
        expected.push_back({board(i, false), i});
        expected.push_back({board(i, true), i});
    }
    EXPECT_THAT(outbox.Unsent("https://a:443", problem), ::testing::UnorderedElementsAreArray(expected));
    EXPECT_EQ(problem, "");
}

} // namespace
