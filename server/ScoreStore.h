// server/ScoreStore.h — the service's statements. Every value reaches PostgreSQL as a bound
// parameter of a prepared statement; nothing a client sends is ever part of the SQL text.
#pragma once
#include <cstdint>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <vector>

class ScoreStore {
public:
    struct Standing {
        int64_t score = 0;
        int64_t rank = 0;
    };
    struct Lookup {
        bool knownPlayer = false;
        std::optional<Standing> standing; // nothing: the player has no score on the board
    };
    struct Entry {
        int64_t rank = 0;
        std::string name;
        int64_t score = 0;
    };

    // prepares every statement on a new connection
    static void Prepare(pqxx::connection& connection);

    // the new player's id
    static int64_t Register(pqxx::connection& connection, const std::string& name,
                            const std::string& tokenHash);
    // Keeps the better of the stored best and `score`; nothing when the token is unknown.
    static std::optional<Standing> Report(pqxx::connection& connection, const std::string& tokenHash,
                                          const std::string& board, int64_t score);
    static Lookup Find(pqxx::connection& connection, const std::string& tokenHash, const std::string& board);
    static std::vector<Entry> Top(pqxx::connection& connection, const std::string& board, int limit);
    static void Ping(pqxx::connection& connection);

    // The SQL of a statement by name ("register", "report", "find", "top"), for benchmarks that
    // run exactly what the service runs; nothing for an unknown name.
    static std::optional<std::string> Statement(const std::string& name);
};
