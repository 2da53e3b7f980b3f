// tests/support/Cli.h — running the built pullstar binary from a test.
#pragma once
#include <string>
#include <vector>

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `pullstar ARGS` (ARGS as a shell would split them) with a fresh data home of its own, and
// collects its exit code and output.
CliResult RunPullstar(const std::string& args);
// The same for another copy of the binary (an installed one, say).
CliResult RunPullstarAt(const std::string& binary, const std::string& args);
// A run's output line by line, without the newlines.
std::vector<std::string> Lines(const std::string& text);
// Fails the test when a run's stderr reports a call by operation name that found nothing.
void ExpectNoUnresolvedCalls(const std::string& err);
// A fresh, empty directory under the system's temporary directory.
std::string MakeTempDir(const std::string& label);
// Writes a file into a fresh temporary directory and returns its path.
std::string WriteTempFile(const std::string& name, const std::string& content);
