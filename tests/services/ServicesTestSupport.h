// tests/services/ServicesTestSupport.h — a scratch data directory, a captured log, and a way to
// run part of a test as a user who cannot write where root could.
#pragma once
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/TestWorld.h"

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDirectory {
public:
    TempDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pullstar-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDirectory() {
        std::error_code error;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(path, error);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
    // Every entry's file name, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path;
};

// The lines a service wrote to its log sink.
struct CapturedLog {
    std::vector<std::string> lines;
    std::function<void(const std::string&)> Sink() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs `body` in a child process and expects it to end with no failed assertion; the child's
// failures are printed as usual. `prepare` runs in the child first (drop rights, set limits).
inline void RunInChild(const std::function<void()>& prepare, const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        prepare();
        body();
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are printed above";
}

// Whether `user` can reach and change `directory` (a checkout or temporary directory under a
// private parent keeps it out), asked of a child that has become that user.
inline bool UserReaches(uid_t user, const std::filesystem::path& directory) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const bool became = setgid(user) == 0 && setuid(user) == 0;
        _exit(became && access(directory.c_str(), R_OK | W_OK | X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Root writes everywhere, so a read-only directory is only read-only to someone else: hands
// `directory` to the unprivileged user and runs `body` as that user in a child, with a copy of
// the assets of its own (the checkout may lie under a directory only its owner can enter). Run
// as another user already, `body` runs in a child as that user. False, with the test skipped and
// the reason given, when the unprivileged user cannot reach `directory` at all.
[[nodiscard]] inline bool RunAsUnprivileged(const std::filesystem::path& directory,
                                            const std::function<void()>& body) {
    constexpr uid_t nobody = 65534;
    const bool root = geteuid() == 0;
    TempDirectory assets;
    if (root) {
        std::filesystem::copy(TestWorld::SourcePath("assets"), assets / "assets",
                              std::filesystem::copy_options::recursive);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
            EXPECT_EQ(lchown(entry.path().c_str(), nobody, nobody), 0);
        }
        EXPECT_EQ(lchown(directory.c_str(), nobody, nobody), 0);
        std::filesystem::permissions(assets.Path(), std::filesystem::perms(0755));
        if (!UserReaches(nobody, directory)) {
            [] {
                GTEST_SKIP()
                    << "the unprivileged user (uid 65534) cannot reach the test's directory under the "
                       "temporary directory; set TMPDIR to a directory it can enter to run this test";
            }();
            return false;
        }
    }
    RunInChild(
        [root, &assets] {
            if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
                std::fprintf(stderr, "cannot become the unprivileged user\n");
                _exit(2);
            }
            if (root) {
                TestWorld::UseSourceRoot(assets.Path().string());
            }
        },
        body);
    return true;
}
