// Where the game finds its assets: an installed game beside its bin/, a build-tree binary in the
// sources, and an install without them says so instead of quietly using the checkout's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/Assets.h"
#include "support/Cli.h"

namespace fs = std::filesystem;

namespace {
const fs::path kSourceAssets = fs::path(PULLSTAR_SOURCE_DIR) / "assets";
const fs::path kBuildDir = fs::path(PULLSTAR_BINARY).parent_path();

// an installed tree: PREFIX/bin/pullstar and, when asked, PREFIX/share/pullstar/scenes
fs::path MakePrefix(const std::string& label, bool withAssets) {
    const fs::path prefix = fs::canonical(MakeTempDir(label));
    fs::create_directories(prefix / "bin");
    if (withAssets) {
        fs::create_directories(prefix / "share/pullstar/scenes");
    }
    return prefix;
}
} // namespace

TEST(Assets, AreFoundWhereTheRunningBinaryComesFrom) {
    const fs::path installed = MakePrefix("assets-installed", true);
    struct Case {
        const char* what;
        fs::path executable;
        std::string requested;
        fs::path expected;
    };
    const Case cases[] = {
        {"an installed game uses share/pullstar beside its bin/", installed / "bin/pullstar", "",
         installed / "share/pullstar"},
        {"a binary in the build tree uses the sources", kBuildDir / "pullstar", "", kSourceAssets},
        {"a benchmark deeper in the build tree too", kBuildDir / "bench/FrameBench", "", kSourceAssets},
        {"--assets wins over both", installed / "bin/pullstar", "/somewhere/else", "/somewhere/else"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fs::path(FindAssetsFor(c.executable, c.requested)), c.expected) << c.what;
    }
}

TEST(Assets, AnInstallWithoutThemNamesWhereItLookedAndNeverFallsBackToTheSources) {
    const fs::path prefix = MakePrefix("assets-missing", false);
    try {
        FindAssetsFor(prefix / "bin/pullstar", "");
        FAIL() << "found assets in an empty install";
    } catch (const AssetsNotFound& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find((prefix / "share/pullstar").string()), std::string::npos) << message;
        EXPECT_EQ(message.find(kSourceAssets.string()), std::string::npos) << message;
    }
    // a path that only looks like the build directory's is not inside it
    EXPECT_THROW(FindAssetsFor(kBuildDir.string() + "-other/pullstar", ""), AssetsNotFound);
}

// The real binary copied into an install tree of its own, as a package would lay it out.
TEST(Assets, ACopiedBinaryPlaysFromItsInstallTreeAndFailsWithoutIt) {
    const fs::path prefix = MakePrefix("assets-copy", false);
    const fs::path binary = prefix / "bin/pullstar";
    fs::copy_file(PULLSTAR_BINARY, binary);

    const CliResult bare = RunPullstarAt(binary.string(), "--headless --frames 30 --seed 1 --offline");
    EXPECT_EQ(bare.exitCode, 2) << bare.err;
    EXPECT_NE(bare.err.find((prefix / "share/pullstar").string()), std::string::npos) << bare.err;
    EXPECT_EQ(bare.err.find('\n'), bare.err.size() - 1) << "one line: " << bare.err;

    fs::create_directories(prefix / "share");
    fs::copy(kSourceAssets, prefix / "share/pullstar", fs::copy_options::recursive);
    const CliResult installed = RunPullstarAt(binary.string(), "--headless --frames 30 --seed 1 --offline");
    EXPECT_EQ(installed.exitCode, 0) << installed.err;
    EXPECT_FALSE(installed.out.empty()) << "the game's log";
    fs::remove_all(prefix);
}
