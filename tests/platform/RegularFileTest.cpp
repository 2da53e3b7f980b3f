// tests/platform/RegularFileTest.cpp — outside files are read only when they are regular files,
// never block, and stop at their bound.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/RegularFile.h"
#include "support/Cli.h"

namespace fs = std::filesystem;

namespace {

// A table of cases builds one path for each situation, and a single loop reads it with a 16-byte
// bound, compares the error text and then asks Probe for the kind of the same path. Each maker
// gets a fresh temporary directory, so it has to run before Read, and the directory is removed
// once Probe has answered. Two further tests cover what the table does not: a file much larger
// than the bound used there, and ProblemWith, which judges a path without reading it into a
// result.
struct Case {
    const char* what;
    std::function<std::string(const fs::path& dir)> make; // returns the path to read
    RegularFile::Links links;
    const char* error; // what the message says after the path; "" when the read succeeds
    // Compared with what Probe says, which is given the path but not the Links choice. A link to a
    // regular file is therefore Regular even in the row where Read refuses it.
    RegularFile::Kind kind;
};

std::string Write(const fs::path& path, const std::string& content) {
    // The stream is a temporary that dies at the end of this statement, which flushes and closes
    // the file before its path reaches a reader. Binary mode keeps the byte count exact, as the 16
    // and 17 byte rows need.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

// The sizes here go with the bound of 16 that the loop passes to Read: 16 bytes fit, 17 give
// "larger than 16 bytes". Change one and the other must follow.
const Case kCases[] = {
    {"a regular file", [](const fs::path& d) { return Write(d / "f", "hello"); }, RegularFile::Links::Follow,
     "", RegularFile::Kind::Regular},
    {"an empty file", [](const fs::path& d) { return Write(d / "f", ""); }, RegularFile::Links::Follow, "",
     RegularFile::Kind::Regular},
    {"exactly at the bound", [](const fs::path& d) { return Write(d / "f", std::string(16, 'x')); },
     RegularFile::Links::Follow, "", RegularFile::Kind::Regular},
    {"one byte past the bound", [](const fs::path& d) { return Write(d / "f", std::string(17, 'x')); },
     RegularFile::Links::Follow, ": larger than 16 bytes", RegularFile::Kind::Regular},
    {"missing", [](const fs::path& d) { return (d / "nothing").string(); }, RegularFile::Links::Follow,
     ": cannot open (No such file or directory)", RegularFile::Kind::Missing},
    {"a directory", [](const fs::path& d) { return d.string(); }, RegularFile::Links::Follow,
     ": not a regular file (a directory)", RegularFile::Kind::Directory},
    {"a FIFO with no writer",
     [](const fs::path& d) {
         // A plain blocking open for reading would wait here until a writer came, so a reader that
         // opened it that way would hang the test instead of failing it.
         const fs::path p = d / "fifo";
         ::mkfifo(p.c_str(), 0600);
         return p.string();
     },
     RegularFile::Links::Follow, ": not a regular file (a FIFO)", RegularFile::Kind::Fifo},
    {"an endless device", [](const fs::path&) { return std::string("/dev/zero"); },
     RegularFile::Links::Follow, ": not a regular file (a device)", RegularFile::Kind::Device},
    {"a socket",
     [](const fs::path& d) {
         const fs::path p = d / "sock";
         // Binding is what puts the socket's entry into the directory; nothing needs to listen,
         // because only the kind of the path matters.
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         // sun_path is a short fixed array, so the directory's path has to be short enough to fit;
         // snprintf stops at its end and keeps the terminating null.
         std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", p.c_str());
         ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
         return p.string();
     },
     RegularFile::Links::Follow, ": not a regular file (a socket)", RegularFile::Kind::Socket},
    {"a link to a regular file, followed",
     [](const fs::path& d) {
         Write(d / "target", "hello");
         fs::create_symlink(d / "target", d / "link");
         return (d / "link").string();
     },
     RegularFile::Links::Follow, "", RegularFile::Kind::Regular},
    {"a link to a regular file, refused",
     [](const fs::path& d) {
         // The same link as in the row before; only the Links value differs, and it alone turns a
         // successful read into an error.
         Write(d / "target", "hello");
         fs::create_symlink(d / "target", d / "link");
         return (d / "link").string();
     },
     RegularFile::Links::Refuse, ": a symbolic link, not read", RegularFile::Kind::Regular},
    {"a link to nothing",
     [](const fs::path& d) {
         // A symbolic link may be made without its target existing. The link itself is there, so
         // the answer must differ from that for a missing path.
         fs::create_symlink(d / "gone", d / "link");
         return (d / "link").string();
     },
     RegularFile::Links::Follow, ": a symbolic link to nothing", RegularFile::Kind::DanglingLink},
};

} // namespace

TEST(RegularFileTest, ReadsOnlyRegularFilesUpToTheBound) {
    for (const Case& c : kCases) {
        const fs::path dir = MakeTempDir("regular-file");
        const std::string path = c.make(dir);
        const RegularFile::Contents got = RegularFile::Read(path, 16, c.links);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(got.Ok()) << c.what << ": " << got.error;
        } else {
            EXPECT_EQ(got.error, path + c.error) << c.what;
            // A failed read hands back no part of the file: for the 17-byte row this must be
            // empty, not the first 16 bytes.
            EXPECT_EQ(got.bytes, "") << c.what;
        }
        EXPECT_EQ(RegularFile::Probe(path), c.kind) << c.what;
        fs::remove_all(dir);
    }
}

TEST(RegularFileTest, ReadsTheWholeFileAcrossManyReads) {
    const fs::path dir = MakeTempDir("regular-file");
    std::string content(300000, 'a');
    // The last byte differs from the rest, so a lost or misplaced tail shows up. The bound passed
    // below equals the size, so this also reads right up to the limit.
    content.back() = 'z';
    const std::string path = Write(dir / "big", content);
    const RegularFile::Contents got = RegularFile::Read(path, content.size());
    EXPECT_TRUE(got.Ok()) << got.error;
    EXPECT_EQ(got.bytes, content);
    fs::remove_all(dir);
}

TEST(RegularFileTest, OnlyMissingAndRegularPathsMayBeCreatedOrOpened) {
    const fs::path dir = MakeTempDir("regular-file");
    Write(dir / "file", "x");
    ::mkfifo((dir / "fifo").c_str(), 0600);
    fs::create_symlink(dir / "gone", dir / "dangling");
    EXPECT_EQ(RegularFile::ProblemWith((dir / "file").string()), "");
    // An absent path is no problem, since the caller may be about to create it; an empty string
    // means there is nothing to object to.
    EXPECT_EQ(RegularFile::ProblemWith((dir / "absent").string()), "");
    EXPECT_EQ(RegularFile::ProblemWith((dir / "fifo").string()),
              (dir / "fifo").string() + ": not a regular file (a FIFO)");
    EXPECT_EQ(RegularFile::ProblemWith((dir / "dangling").string()),
              (dir / "dangling").string() + ": a symbolic link to nothing");
    // Asks about the target itself, because opening the dangling link in a creating mode would
    // have made this file.
    EXPECT_FALSE(fs::exists(dir / "gone")) << "looking must not create the link's target";
    fs::remove_all(dir);
}
