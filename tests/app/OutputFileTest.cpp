// Output files: a replaced file changes only when it is complete, an appended one takes whole
// lines only, and what cannot be written says so instead of going quiet.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "app/OutputFile.h"
#include "support/Cli.h"

namespace fs = std::filesystem;

namespace {

// Writes through OutputFile and then looks at the disk itself, because the promises under test
// concern what another reader of the path would find. A typical test puts known bytes at a path in
// its own temporary directory, opens it with Mode::Replace or Mode::Append, writes, and ends with
// Finish or by dropping the object. Slurp then compares the bytes, and Entries shows whether
// anything was left beside them. Refusals and failed writes are judged by their message, which
// must carry the caller's label, the path and the system's reason.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts the direct entries only, so a temporary file left next to the target turns the expected 1
// into 2.
std::size_t Entries(const std::string& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

using Mode = OutputFile::Mode;

TEST(OutputFile, AReplacedFileKeepsItsOldBytesUntilTheNewOnesAreComplete) {
    const std::string dir = MakeTempDir("replace");
    const std::string path = dir + "/rec.json";
    // The stream is a temporary that closes at the end of the statement, so the old bytes are on
    // disk before Open sees the path.
    std::ofstream(path) << "old\n";
    ::chmod(path.c_str(), 0640);
    std::string error;
    auto file = OutputFile::Open(path, Mode::Replace, "the recording", error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->Write(std::string(200000, 'x'))); // past one block: some of it is on disk
    // Read before Finish on purpose: the new bytes already written must not show under the real
    // name yet.
    EXPECT_EQ(Slurp(path), "old\n");
    ASSERT_TRUE(file->Finish()) << file->Error();
    EXPECT_EQ(Slurp(path).size(), 200000u);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640)) << "the replacement keeps the permissions";
    EXPECT_EQ(Entries(dir), 1u) << "no temporary file is left";
}

TEST(OutputFile, AnAbandonedReplacementLeavesTheOldFileAndNoTemporary) {
    const std::string dir = MakeTempDir("abandon");
    const std::string path = dir + "/rec.json";
    std::ofstream(path) << "old\n";
    {
        std::string error;
        auto file = OutputFile::Open(path, Mode::Replace, "the recording", error);
        ASSERT_TRUE(file) << error;
        file->Write(std::string(100000, 'y'));
        // a run that fails drops its file (here by going out of scope unfinished)
    }
    EXPECT_EQ(Slurp(path), "old\n");
    EXPECT_EQ(Entries(dir), 1u);
}

TEST(OutputFile, ALinkIsWrittenThroughAndStaysALink) {
    const std::string dir = MakeTempDir("link");
    // The old text is 34 bytes and the new one 4, so a write that forgot to cut the file would
    // leave a visible tail.
    std::ofstream(dir + "/target") << "old contents, longer than the new\n";
    fs::create_symlink(dir + "/target", dir + "/link");
    std::string error;
    auto file = OutputFile::Open(dir + "/link", Mode::Replace, "the log file", error);
    ASSERT_TRUE(file) << error;
    file->Write("new\n");
    ASSERT_TRUE(file->Finish()) << file->Error();
    // Replacing the link itself by a rename would pass the content check through the link, but
    // leave a regular file here.
    EXPECT_TRUE(fs::is_symlink(dir + "/link"));
    EXPECT_EQ(Slurp(dir + "/target"), "new\n");
}

struct Unopenable {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    std::string (*make)(const std::string& dir); // the path, made inside dir
    const char* says;
};

void PrintTo(const Unopenable& u, std::ostream* out) {
    *out << u.name;
}

class OutputFileRefused : public ::testing::TestWithParam<Unopenable> {};

TEST_P(OutputFileRefused, AtOpenWithTheReason) {
    const std::string dir = MakeTempDir("refused");
    const std::string path = GetParam().make(dir);
    // The same path serves both modes, so a refused Replace must not create anything that lets the
    // Append after it succeed.
    for (const Mode mode : {Mode::Replace, Mode::Append}) {
        std::string error;
        EXPECT_FALSE(OutputFile::Open(path, mode, "the dump file", error));
        EXPECT_NE(error.find("cannot write the dump file " + path), std::string::npos) << error;
        EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OutputFileRefused,
    ::testing::Values(Unopenable{"MissingDirectory", [](const std::string& d) { return d + "/no/such/file"; },
                                 "No such file or directory"},
                      Unopenable{"Directory", [](const std::string& d) { return d; }, "it is a directory"},
                      Unopenable{"PipeWithoutReader",
                                 [](const std::string& d) {
                                     // Nobody opens the reading end. A blocking open for writing
                                     // would wait here for ever, so the case also shows that Open
                                     // comes back.
                                     const std::string fifo = d + "/fifo";
                                     ::mkfifo(fifo.c_str(), 0600);
                                     return fifo;
                                 },
                                 "no process reads this pipe"},
                      Unopenable{"DanglingLink",
                                 [](const std::string& d) {
                                     // The link's target lies in a directory that does not exist.
                                     // With an existing directory the file could simply be created
                                     // through the link.
                                     fs::create_symlink(d + "/nowhere/x", d + "/dangling");
                                     return d + "/dangling";
                                 },
                                 "No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputFile, AFullDeviceFailsTheWriteOrTheFinishWithItsReason) {
    // /dev/full opens normally and fails each write for lack of space, so the error can only come
    // after Open.
    for (const Mode mode : {Mode::Replace, Mode::Append}) {
        std::string error;
        auto file = OutputFile::Open("/dev/full", mode, "the summary file", error);
        ASSERT_TRUE(file) << error;
        // The result is left unchecked because a short text may sit in a buffer and fail only when
        // Finish flushes it; the error must be known by then.
        file->Write("{\"score\": 1}\n");
        EXPECT_FALSE(file->Finish());
        EXPECT_NE(file->Error().find("cannot write the summary file /dev/full"), std::string::npos)
            << file->Error();
        EXPECT_NE(file->Error().find("No space left on device"), std::string::npos) << file->Error();
    }
}

TEST(OutputFile, AnAppendedFileThatRunsOutOfRoomKeepsWholeLinesOnly) {
    const std::string dir = MakeTempDir("append");
    const std::string path = dir + "/summary.jsonl";
    std::ofstream(path) << "first line\n";
    // the file may grow to 40 bytes: the second line fits, the third only in part
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Growing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, since an ordinary process may raise that again up to the
    // hard one.
    small.rlim_cur = 40;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    auto file = OutputFile::Open(path, Mode::Append, "the summary file", error);
    ASSERT_TRUE(file) << error;
    const bool second = file->Write("second line\n");
    // The first two lines take 11 + 12 = 23 bytes, which leaves 17 for a line of 30. The part that
    // fits must not stay in the file.
    const bool third = file->Write("a third line, too long to fit\n");
    const bool finished = file->Finish();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    // Checked only now that the limit and handler are restored, because both apply to the whole
    // test process.
    EXPECT_TRUE(second);
    EXPECT_FALSE(third);
    EXPECT_FALSE(finished);
    EXPECT_EQ(Slurp(path), "first line\nsecond line\n");
}

} // namespace
