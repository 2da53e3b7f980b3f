// platform/backends/http/AccountFile.h — account.json in the data directory: the player id and
// secret token this game holds at each leaderboard service it has registered with. The token is
// the player's password there: the file is the player's alone (mode 0600), and neither it nor the
// token is ever written to a log, a recording or a dump.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/backends/http/PrivateFile.h"

struct ServiceAccount {
    std::string playerId; // as the service gave it, in JSON ("17" or "\"abc\"")
    std::string name;     // the name registered with
    std::string token;
};

class AccountFile {
public:
    explicit AccountFile(const std::filesystem::path& dataDirectory);

    // The account held for `service`. A file that is not one of ours is set aside (the line in
    // `problem` says where) and read as holding no account.
    std::optional<ServiceAccount> Find(const std::string& service, std::string& problem) const;
    // Keeps `account` for `service` beside the others, unless another game on this data
    // directory has kept a sound one there since this one looked: that one is then the player's
    // and `account` becomes it, so two games started together play on one account. False with
    // `problem` when the file could not be read or written.
    bool KeepFirst(const std::string& service, ServiceAccount& account, std::string& problem) const;
    // A token the service no longer knows.
    bool Forget(const std::string& service, std::string& problem) const;

    // Whether the service may hand out `token`: printable, no spaces, so it cannot break the header.
    static bool IsSoundToken(const std::string& token);

    static std::filesystem::path FileIn(const std::filesystem::path& dataDirectory);

private:
    PrivateFile file;
};
