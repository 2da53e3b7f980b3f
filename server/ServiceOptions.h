// server/ServiceOptions.h — the service's command line.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct ServiceOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string database; // a libpq connection string; empty: the PG* environment
    int threads = 64;
    int databaseConnections = 0; // 0: one per thread
    std::vector<std::string> allowedOrigins;
    std::string tlsCertificate;
    std::string tlsKey;
    bool migrateOnly = false;
    std::string showStatement;

    bool UsesTls() const { return !tlsCertificate.empty(); }
    // "http://127.0.0.1:8080" with the given port
    std::string Url(int boundPort) const;

    // Reads the command line. Returns an exit code when the program should stop at once (help,
    // or a line already written about what was wrong).
    std::optional<int> Parse(int argc, char** argv);
};

// 127.0.0.0/8, ::1 or "localhost"
bool IsLoopbackHost(const std::string& host);
