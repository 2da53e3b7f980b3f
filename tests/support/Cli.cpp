// tests/support/Cli.cpp
#include "support/Cli.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "platform/scene/NamedCall.h"

namespace fs = std::filesystem;

// Runs a pullstar binary through the shell and hands back its exit code and both output streams.
// Each run gets a fresh directory for its data home and captured output, which is deleted once the
// streams are read and stderr is checked for unresolved calls. Directories made for other callers
// stay on disk.
std::string MakeTempDir(const std::string& label) {
    static std::atomic<int> counter{0};
    const fs::path dir = fs::temp_directory_path() / ("pullstar-" + label + "-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(counter++));
    // The process id and counter keep names apart among live processes; a reused id could still
    // meet an old directory, so it is emptied first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

std::string WriteTempFile(const std::string& name, const std::string& content) {
    const fs::path path = fs::path(MakeTempDir("file")) / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // "a\n\nb\n" gives "a", "" and "b": a final newline adds no empty line.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void ExpectNoUnresolvedCalls(const std::string& err) {
    EXPECT_EQ(err.find(NamedCall::kUnresolved), std::string::npos) << err;
}

CliResult RunPullstar(const std::string& args) {
    return RunPullstarAt(PULLSTAR_BINARY, args);
}

CliResult RunPullstarAt(const std::string& binary, const std::string& args) {
    const fs::path dir = MakeTempDir("cli");
    const std::string outFile = (dir / "out").string();
    const std::string errFile = (dir / "err").string();
    // a data home of its own, so no test ever reads or writes the user's settings
    const std::string command = "XDG_DATA_HOME=" + (dir / "data").string() + " " + binary + " " + args +
                                " </dev/null >" + outFile + " 2>" + errFile;
    const int status = std::system(command.c_str());
    const auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    CliResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = slurp(outFile);
    result.err = slurp(errFile);
    // A failed EXPECT does not return, so the directory is still removed and the result still
    // reaches the test.
    ExpectNoUnresolvedCalls(result.err);
    fs::remove_all(dir);
    return result;
}
