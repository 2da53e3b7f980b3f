// Recording a run and replaying it: the same log and the same final state, and a clear refusal
// for a recording that does not fit this build or scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/Recording.h"
#include "support/Cli.h"
#include "support/TestWorld.h"

namespace {

// Plays games through RunPullstar, records them in temporary directories and checks what a replay
// gives. A good recording must bring back the recorded output; a bad one must end in exit code 2
// with a reason on the error stream. Bad recordings are mostly edited text: left as edited they
// run into the checksum, and passed through Reseal they get past it to a later check. The
// tampering cases share one recording, while the corpus and symlink tests use Recording directly.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The comma belongs to the key, so cutting the text here leaves an object that lacks only its
// closing brace: {"a":1,"checksum":"x"} is cut to {"a":1.
const std::string kChecksumKey = ",\"checksum\":\"";

// A recording edited as if by the game itself: the checksum made afresh over the new text.
std::string Reseal(const std::string& text) {
    // The search runs from the end because the checksum is expected as the last member. The brace
    // closes what the cut left open before Sealed adds the new checksum.
    return Recording::Sealed(text.substr(0, text.rfind(kChecksumKey)) + "}");
}

TEST(RecordReplay, ABotGameReplaysToTheSameLogAndFinalDumpTwice) {
    const std::string dir = MakeTempDir("record");
    const CliResult recorded = RunPullstar("--headless --autoplay --frames 900 --seed 11 --data-dir " + dir +
                                           "/data --record " + dir + "/rec.json --dump " + dir + "/d0.jsonl");
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    ASSERT_FALSE(recorded.out.empty());
    for (int i = 1; i <= 2; ++i) {
        const std::string dump = dir + "/d" + std::to_string(i) + ".jsonl";
        // No seed, frame count or --autoplay is given here, so a matching log has to come from the
        // recording.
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
    // The key is 11 characters long, so the insertion lands just inside the value's opening quote,
    // and a version 1.2 would read 9.1.2.
    text.insert(at + 11, "9.");
    // Resealing keeps the checksum right, so the version is what gets refused. The temporary
    // stream closes at the end of the statement, before the program reads the file.
    std::ofstream(dir + "/old.json") << Reseal(text);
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
    // Without --headless the frames take the time the window gives them, and the replay has to
    // take those times from the recording to arrive at the same log.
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

namespace {
// One way to spoil a recording: edit returns the changed text, and says is a part of the expected
// error line. The name also becomes the test's suffix and the edited file's name, so it must be
// unique and made of letters and digits.
struct Tampering {
    const char* name;
    std::string (*edit)(std::string text);
    const char* says;
};

void PrintTo(const Tampering& t, std::ostream* out) {
    *out << t.name;
}

// Where the recorded settings file's base64 starts.
std::size_t StoreBytes(const std::string& text) {
    // The key with its colon and opening quote is 15 characters. A missing key would give npos,
    // and adding 15 wraps that round to 14, so the test checks for the key before any edit runs.
    return text.find("\"settings.db\":\"") + 15;
}

class RecordingTampered : public ::testing::TestWithParam<Tampering> {
protected:
    // Runs once before the first case of the suite, hence the static directory; the cases only
    // read rec.json and write their edits to files of their own.
    static void SetUpTestSuite() {
        dir = new std::string(MakeTempDir("tampered"));
        const CliResult recorded =
            RunPullstar("--headless --autoplay --frames 200 --seed 3 --offline --data-dir " + *dir +
                        "/data --record " + *dir + "/rec.json");
        ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    }
    static std::string* dir;
};
std::string* RecordingTampered::dir = nullptr;

TEST_P(RecordingTampered, IsRefusedWithOneLine) {
    const std::string original = Slurp(*dir + "/rec.json");
    ASSERT_NE(original.find("\"settings.db\":\""), std::string::npos);
    const std::string edited = GetParam().edit(original);
    ASSERT_NE(edited, original);
    const std::string file = *dir + "/" + GetParam().name + ".json";
    std::ofstream(file, std::ios::binary) << edited;
    const CliResult replayed = RunPullstar("--headless --replay " + file);
    EXPECT_EQ(replayed.exitCode, 2) << replayed.err;
    EXPECT_TRUE(replayed.out.empty()) << "nothing was played";
    // The first line break must be the last character. An empty error text would pass this too,
    // since npos equals 0 - 1, and is caught by the next check.
    EXPECT_EQ(replayed.err.find('\n'), replayed.err.size() - 1) << "one line: " << replayed.err;
    EXPECT_NE(replayed.err.find(GetParam().says), std::string::npos) << replayed.err;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, RecordingTampered,
    ::testing::Values(
        // a one-byte edit once replayed another game with exit code 0
        Tampering{"OneDigitOfTheSeed",
                  [](std::string t) {
                      const std::size_t at = t.find("\"seed\":") + 7;
                      // Either branch gives a different digit: the recorded seed 3 becomes 4, and
                      // any other becomes 3.
                      t[at] = t[at] == '3' ? '4' : '3';
                      return t;
                  },
                  "does not match its checksum"},
        Tampering{"AFrameTimeLonger",
                  [](std::string t) { return t.replace(t.find("\"frames\":200"), 12, "\"frames\":201"); },
                  "does not match its checksum"},
        Tampering{"NoChecksum", [](std::string t) { return t.substr(0, t.rfind(kChecksumKey)) + "}\n"; },
                  "has no checksum"},
        Tampering{"SomethingAfterTheChecksum", [](std::string t) { return t + " "; },
                  "does not match its checksum"},
        // an '=' inside the store's base64 once cut the store short without a word
        Tampering{"AnEqualsSignInsideTheStore",
                  [](std::string t) { return Reseal(t.replace(StoreBytes(t) + 8, 1, "=")); },
                  "not valid base64"},
        Tampering{"StoreBase64NotInGroupsOfFour",
                  [](std::string t) { return Reseal(t.insert(StoreBytes(t), "A")); }, "not valid base64"},
        Tampering{"StoreBase64WithBitsLeftOver",
                  [](std::string t) {
                      // "AB==" holds one byte, 0x00, and four bits that no byte holds
                      return Reseal(t.insert(StoreBytes(t), "AB=="));
                  },
                  "not valid base64"}),
    [](const auto& info) { return std::string(info.param.name); });

// The replay fuzzer seals every input with its own checksum before reading it again; the
// recordings it starts from must then read through to the end, or it would start from the
// checksum check alone.
TEST(RecordReplay, TheFuzzCorpusReadsThroughOnceSealed) {
    int read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PULLSTAR_SOURCE_DIR "/tests/fuzz/replay")) {
        SCOPED_TRACE(entry.path().string());
        std::string text = Slurp(entry.path());
        // Reseal hands Sealed a text that ends in its closing brace, so line breaks at the end of
        // a corpus file are taken off first.
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        EXPECT_NO_THROW(Recording::Parse(Recording::Sealed(text), "corpus"));
        ++read;
    }
    // An empty corpus directory would otherwise pass without reading anything.
    EXPECT_GT(read, 0);
}

TEST(RecordReplay, ARecordingHoldsOnlyRegularFilesOfTheDataDirectory) {
    const std::string dir = MakeTempDir("links");
    std::filesystem::create_directories(dir + "/data");
    std::ofstream(dir + "/secret") << "root:x:0:0:not for a recording\n";
    // The link is in place before the run, under a name a leaderboard store would use for its own
    // file.
    std::filesystem::create_symlink(dir + "/secret", dir + "/data/leaderboard.db-wal");
    // offline: the leaderboard's files are never opened, only looked at by the recording
    const CliResult recorded = RunPullstar("--headless --frames 20 --seed 1 --offline --data-dir " + dir +
                                           "/data --record " + dir + "/rec.json");
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    const Recording recording = Recording::Load(dir + "/rec.json");
    // Shows that store files were recorded at all, so that the missing link below means something.
    EXPECT_TRUE(recording.storeFiles.contains("settings.db"));
    EXPECT_FALSE(recording.storeFiles.contains("leaderboard.db-wal")) << "a link is not followed";
    EXPECT_EQ(Slurp(dir + "/secret"), "root:x:0:0:not for a recording\n");
}
} // namespace
