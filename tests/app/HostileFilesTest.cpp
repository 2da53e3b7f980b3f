// tests/app/HostileFilesTest.cpp — the binary against crafted scene files, store files that are
// not files, and settings out of their domain: each is refused or survived with one message, within
// a few seconds and a few hundred megabytes, and nothing outside the run's own directory changes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backends/sqlite/SqliteSettingsStore.h"
#include "support/Cli.h"
#include "support/GuardedRun.h"

namespace fs = std::filesystem;

namespace {

// Runs the binary through a table of cases, each with a function that makes its files, a command
// line, an exit code and a message. Every case gets a fresh root with two directories: "run",
// where the files are made and which the relative paths in the arguments refer to, and "outside",
// which is compared before and after. Several cases edit the game's own scene by replacing exact
// text, so changing that scene's values or layout can mean changing the table too.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a directory holds, name and content, to show a run left it as it was.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    // The iterator does not follow links to directories by default and throws when the directory
    // is missing, so the caller has to create it first.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // symlink_status looks at the entry itself, not at what a link points to. Anything but a
        // regular file is recorded by its type number and never opened, as reading a FIFO without
        // a writer would block the test.
        const fs::file_status s = fs::symlink_status(entry.path());
        files[entry.path().string()] =
            fs::is_regular_file(s) ? Slurp(entry.path()) : std::to_string(static_cast<int>(s.type()));
    }
    return files;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    // The search resumes one character further on, so overlapping matches count as well: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the binary starts.
    std::ofstream(path, std::ios::binary) << text;
}

// Opening a FIFO to read normally blocks until someone opens it to write, so a program that opens
// one without looking hangs until the guard ends it. The fatal assertion needs a void function and
// leaves only this one; the case itself goes on with the failure recorded.
void Fifo(const fs::path& path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

// Builds valid JSON with the given number of objects inside one another; Nested(1) is {"objects":
// [{"name": "N", "children": []}]}. Each object adds a block and a list, so 30000 objects nest
// 60002 levels deep with the outer pair.
std::string Nested(int depth) {
    std::string text = "{\"objects\": [";
    for (int i = 0; i < depth; ++i) {
        text += "{\"name\": \"N\", \"children\": [";
    }
    for (int i = 0; i < depth; ++i) {
        text += "]}";
    }
    return text + "]}";
}

// The game's own scene with one piece of text replaced, so the rest of it stays valid.
std::string GameSceneWith(const std::string& from, const std::string& to) {
    std::string scene = Slurp(fs::path(PULLSTAR_SOURCE_DIR) / "assets/scenes/game.json");
    // Only the first occurrence is replaced, and the text must match the file's spacing. When it
    // is gone the check fails by name, since the unchanged scene would otherwise run normally and
    // fail the case for a less obvious reason.
    const std::size_t at = scene.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? scene : scene.replace(at, from.size(), to);
}

// One row of the table. An empty prepare or check is skipped by the test, which is how the cases
// that need only a command line leave them out.
struct Case {
    const char* what;
    // makes the files of the case in its run directory (data in "data", a scene in "scene.json")
    std::function<void(const fs::path& run)> prepare;
    std::vector<std::string> args;
    // In this table 2 means a refused scene, asset or value, 1 a tool that could not use its
    // store, and 0 a game that played on.
    int exitCode;
    std::string message; // appears exactly once in stdout and stderr together
    // Runs after the binary has ended and before the directory is removed, so it can look at what
    // was left behind.
    std::function<void(const fs::path& run)> check = {};
};

const std::vector<std::string> kScene = {"--headless", "--frames", "30",
                                         "--offline",  "--scene",  "scene.json"};
// one bot game of a seed that ends in about half a second, so the time limit measures a hang
const std::vector<std::string> kGame = {"--headless", "--offline", "--autoplay", "--games", "1",
                                        "--seed",     "5",         "--data-dir", "data"};
// No "--offline" here, unlike the two lists above, so that the leaderboard file comes into play.
const std::vector<std::string> kOnlineGame = {"--headless", "--frames", "60", "--data-dir", "data"};

// Built once, on the first call. The functions in the rows are only stored here; each runs when
// the test reaches its row.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // --- scene files that crashed, hung or ate the machine ---
        {"30000 nested children", [](const fs::path& r) { Write(r / "scene.json", Nested(30000)); }, kScene,
         2, ": lists and blocks nest deeper than 256 levels"},
        {"a ring of two billion segments",
         [](const fs::path& r) {
             // Only the count changes, from 96 to 2000000000, so the refusal can come from nothing
             // else in the scene.
             Write(r / "scene.json", GameSceneWith("\"elements\": 96", "\"elements\": 2000000000"));
         },
         kScene, 2, "elements: a count of at most 4096, got 2000000000"},
        {"a star whose click collider is the star",
         [](const fs::path& r) {
             // The star's own component names the star as its click collider, so copying the
             // template would copy the component, which would ask for another copy, without end.
             Write(
                 r / "scene.json",
                 R"({"templates": [{"name": "Star", "components": [{"type": "Attractor", "clickCollider": "@Star"}]}],
                       "objects": [{"name": "Stars", "components": [{"type": "BodyManager", "star": "@Star"}]}]})");
         },
         kScene, 2, "\"@Star\" contains this component: every copy would copy itself again"},
        {"a star whose remains are a star",
         [](const fs::path& r) {
             // No object uses the template here; the loop has to be refused from the template
             // alone.
             Write(
                 r / "scene.json",
                 R"({"templates": [{"name": "Star", "components": [{"type": "Attractor", "deadStar": "@Star"}]}]})");
         },
         kScene, 2, "\"@Star\" contains this component: every copy would copy itself again"},
        {"two templates that copy each other",
         [](const fs::path& r) {
             // Neither template names itself: A leads to B and B back to A, so looking one step
             // ahead would not find the loop. The message has to appear once, which means the pair
             // is reported once and not from both ends.
             Write(r / "scene.json",
                   R"({"templates": [{"name": "A", "components": [{"type": "Attractor", "deadStar": "@B"}]},
                                     {"name": "B", "components": [{"type": "Attractor", "deadStar": "@A"}]}]})");
         },
         kScene, 2, "leads back to it through"},
        {"the debris pool copying its own object",
         [](const fs::path& r) {
             // The same loop without a template: "/GameManager" is an object of the scene, and the
             // pool that would copy it is a component inside it.
             Write(r / "scene.json",
                   GameSceneWith("\"objectToPool\": \"@DebrisCube\"", "\"objectToPool\": \"/GameManager\""));
         },
         kScene, 2, "\"/GameManager\" contains this component: every copy would copy itself again"},
        {"a pool of two billion",
         [](const fs::path& r) {
             Write(r / "scene.json", GameSceneWith("\"amountToPool\": 500", "\"amountToPool\": 2000000000"));
         },
         kScene, 2, "amountToPool: a count of at most 5000, got 2000000000"},
        {"a spawn position of 1e300",
         [](const fs::path& r) {
             // The replaced text spans a line break and its indentation, which ties the match to
             // the player spawn. 1e300 fits a double but not a float, whose largest value is about
             // 3.4e38.
             Write(r / "scene.json",
                   GameSceneWith(
                       "\"position\": [0, 1, 0],\n          \"components\": [{\"type\": \"PlayerSpawn\"}]",
                       "\"position\": [1e300, 1, 0],\n          \"components\": [{\"type\": "
                       "\"PlayerSpawn\"}]"));
         },
         kScene, 2, "/position/0: number out of range: 1e+300 (at most 3.4e38 either way)"},
        {"a position past the simulated range",
         [](const fs::path& r) {
             // 2e6 fits a float easily, so this reaches the range rule and not the one above; the
             // 2 in the message's path is the index of the z value.
             Write(r / "scene.json", R"({"objects": [{"name": "Far", "position": [0, 0, 2e6]}]})");
         },
         kScene, 2,
         "/objects/0/position/2: a position or vector holds from -100000 to 100000 on each axis, got 2e+06"},
        {"a scale past the simulated range",
         [](const fs::path& r) {
             // 1e5 would be allowed as a position but is ten times the limit for a scale, which
             // shows that the two ranges are checked separately.
             Write(r / "scene.json", R"({"objects": [{"name": "Big", "scale": [1, 1e5, 1]}]})");
         },
         kScene, 2, "/objects/0/scale/1: a scale holds from -10000 to 10000 on each axis, got 100000"},
        // --- scene files that are not files ---
        {"a scene that is a FIFO", [](const fs::path& r) { Fifo(r / "scene.json"); }, kScene, 2,
         "scene.json: not a regular file (a FIFO)"},
        {"a scene that is a directory", [](const fs::path& r) { fs::create_directories(r / "scene.json"); },
         kScene, 2, "--scene: File is actually a directory: scene.json"},
        {"a scene that is an endless device",
         [](const fs::path& r) { fs::create_symlink("/dev/zero", r / "scene.json"); }, kScene, 2,
         "scene.json: not a regular file (a device)"},
        {"a scene of 5 MB", [](const fs::path& r) { Write(r / "scene.json", std::string(5 << 20, ' ')); },
         kScene, 2, "scene.json: larger than 4194304 bytes"},
        {"a sound recipe that is a FIFO",
         [](const fs::path& r) {
             // Works on a copy of the assets, so the sources keep their recipe. The copied file
             // must be removed before the FIFO is made, because mkfifo fails when the name exists.
             fs::copy(fs::path(PULLSTAR_SOURCE_DIR) / "assets", r / "assets", fs::copy_options::recursive);
             fs::remove(r / "assets/sounds/click.json");
             Fifo(r / "assets/sounds/click.json");
         },
         {"--headless", "--frames", "30", "--offline", "--assets", "assets"},
         2,
         "assets/sounds/click.json: not a regular file (a FIFO)"},
        // --- store files that are not files: a game plays on in memory, the tools fail ---
        {"settings.db a FIFO, a game", [](const fs::path& r) { Fifo(r / "data/settings.db"); }, kGame, 0,
         "settings store data/settings.db: not a regular file (a FIFO); playing on with what is in "
         "memory",
         [](const fs::path& r) { EXPECT_TRUE(fs::is_fifo(r / "data/settings.db")); }},
        {"settings.db-wal a FIFO, --show-settings",
         [](const fs::path& r) { Fifo(r / "data/settings.db-wal"); },
         {"--data-dir", "data", "--show-settings"},
         1,
         "pullstar: settings store data/settings.db-wal: not a regular file (a FIFO)"},
        {"settings.db-journal a FIFO, --set",
         [](const fs::path& r) { Fifo(r / "data/settings.db-journal"); },
         {"--data-dir", "data", "--set", "playcount=3"},
         1,
         "pullstar: settings store data/settings.db-journal: not a regular file (a FIFO)"},
        {"leaderboard.db a FIFO, a game signed in",
         [](const fs::path& r) { Fifo(r / "data/leaderboard.db"); }, kOnlineGame, 0,
         "leaderboard data/leaderboard.db: not a regular file (a FIFO); playing on with what is in "
         "memory"},
        {"leaderboard.db-wal a FIFO, --show-leaderboard",
         [](const fs::path& r) { Fifo(r / "data/leaderboard.db-wal"); },
         {"--data-dir", "data", "--show-leaderboard"},
         1,
         "pullstar: leaderboard data/leaderboard.db-wal: not a regular file (a FIFO)"},
        {"settings.db a link to nothing",
         [](const fs::path& r) {
             // The link points into "outside", at a file that does not exist. Opening the store
             // through it with the usual create flag would make that file, and the comparison of
             // "outside" would show it.
             fs::create_directories(r / "data");
             fs::create_symlink(r / "../outside/made-by-the-game.db", r / "data/settings.db");
         },
         kGame, 0,
         "settings store data/settings.db: a symbolic link to nothing; playing on with what is in "
         "memory"},
        // --- numbers out of their domain ---
        {"a play count at its largest, one game",
         [](const fs::path& r) {
             // The store is a temporary, destroyed at the end of the statement and so before the
             // binary opens the same file. 2147483647 is the largest 32-bit int, and counting one
             // more game on top of it would overflow.
             SqliteSettingsStore(r / "data", [](const std::string&) {}).SetInt("playcount", 2147483647);
         },
         kGame, 0, "GameManager start called",
         [](const fs::path& r) {
             // Read back through a new store once the game is over: the count must still be at its
             // largest, neither wrapped to a negative number nor reset.
             EXPECT_EQ(SqliteSettingsStore(r / "data", [](const std::string&) {}).GetInt("playcount"),
                       2147483647);
         }},
        {"--set of a negative play count",
         {},
         {"--data-dir", "data", "--set", "playcount=-5"},
         2,
         "'playcount' is a count from 0 to 2147483647, got '-5'",
         [](const fs::path& r) { EXPECT_FALSE(fs::exists(r / "data/settings.db")); }},
        {"--set of explosions 2",
         {},
         {"--data-dir", "data", "--set", "explosions=2"},
         2,
         "'explosions' is 0 or 1, got '2'"},
        {"--set of a volume past the slider",
         {},
         {"--data-dir", "data", "--set", "volume=1.5"},
         2,
         "'volume' is a number from 0.0 to 1.0, got '1.5'"},
    };
    return cases;
}

TEST(HostileFiles, EachIsRefusedOrSurvivedWithOneMessageQuicklyAndTouchesNothingElse) {
    // The checks in the loop are non-fatal, so one failing case still lets the others run, and the
    // trace names the case in each failure.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const fs::path root = MakeTempDir("hostile");
        const fs::path run = root / "run";
        GuardedRun guard = GuardedRun::In(run.string());
        // Creates "outside" as well as the file; Snapshot needs the directory, and the file gives
        // it content whose change would show.
        Write(root / "outside/untouched.txt", "as it was");
        if (c.prepare) {
            c.prepare(run);
        }
        // Taken after prepare, so anything a case sets up itself belongs to the starting state.
        const auto before = Snapshot(root / "outside");
        const GuardedResult g = guard.Run(c.args);
        // A run stopped by the guard is reported apart from a crash, so a hang or runaway memory
        // use is not mistaken for a wrong exit code.
        EXPECT_FALSE(g.killedByGuard)
            << "past the guard's time or memory limit, peak " << g.peakKilobytes << " kB";
        EXPECT_EQ(g.signal, 0) << "ended by a signal";
        EXPECT_EQ(g.exitCode, c.exitCode) << g.err;
        // Both streams are joined, so the message may be on either one, but printing it on both or
        // repeating it each frame fails the case.
        EXPECT_EQ(Count(g.out + g.err, c.message), 1)
            << "the message once, in:\nstdout: " << g.out.substr(0, 2000)
            << "\nstderr: " << g.err.substr(0, 2000);
        ExpectNoUnresolvedCalls(g.err);
        EXPECT_EQ(Snapshot(root / "outside"), before) << "nothing outside the run's directory changes";
        // Has to come before the removal below, as the checks open files in the run directory.
        if (c.check) {
            c.check(run);
        }
        // remove_all deletes links themselves and not their targets, so the links to /dev/zero and
        // into "outside" are harmless here.
        fs::remove_all(root);
    }
}

} // namespace
