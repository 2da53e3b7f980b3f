// platform/backends/http/AccountFile.cpp
#include "platform/backends/http/AccountFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using json = nlohmann::json;

namespace {
// {"accounts": {"https://host:443": {"player": 17, "name": "ann", "token": "..."}}}
std::optional<json> Accounts(const PrivateFile& file, std::string& problem) {
    const std::optional<std::string> bytes = file.Read(problem);
    if (!bytes) {
        // An empty object means there are no accounts yet, while nullopt means the file could not
        // be read. Callers that write must stop on nullopt, or they would replace accounts they
        // never saw.
        return problem.empty() ? std::optional<json>(json::object()) : std::nullopt;
    }
    // With exceptions turned off, broken JSON gives a discarded value, which is not an object and
    // so takes the path below.
    json doc = json::parse(*bytes, nullptr, false);
    if (doc.is_object() && doc.contains("accounts") && doc["accounts"].is_object()) {
        return doc["accounts"];
    }
    // The unusable file is moved out of the way where possible, and the caller goes on with no
    // accounts but with the problem reported.
    const std::filesystem::path aside = file.SetAside();
    problem = file.Path().string() + " is not an account file; " +
              (aside.empty() ? "left as it is" : "set aside as " + aside.string());
    return json::object();
}

std::optional<ServiceAccount> FromJson(const json& entry) {
    // A missing token reads as null here, so it fails the string test like any other wrong type.
    if (!entry.is_object() || !entry.contains("player") || !entry.value("token", json()).is_string()) {
        return std::nullopt;
    }
    const json& player = entry["player"];
    if (!player.is_number_integer() && !player.is_string()) {
        return std::nullopt;
    }
    // The player id is kept as JSON text, 17 or "ann" with its quotes, so that KeepFirst can parse
    // it back to the same type.
    ServiceAccount account{player.dump(), entry.value("name", std::string()),
                           entry["token"].get<std::string>()};
    return AccountFile::IsSoundToken(account.token) ? std::optional<ServiceAccount>(account) : std::nullopt;
}
} // namespace

AccountFile::AccountFile(const std::filesystem::path& dataDirectory) : file(FileIn(dataDirectory)) {}

std::filesystem::path AccountFile::FileIn(const std::filesystem::path& dataDirectory) {
    return dataDirectory / "account.json";
}

bool AccountFile::IsSoundToken(const std::string& token) {
    // Accepts 1 to 512 characters from 0x21 to 0x7e, which rules out spaces, line breaks and
    // non-ASCII bytes.
    return !token.empty() && token.size() <= 512 &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

std::optional<ServiceAccount> AccountFile::Find(const std::string& service, std::string& problem) const {
    // a write replaces the file whole, so a read needs no lock
    const std::optional<json> accounts = Accounts(file, problem);
    if (accounts && accounts->contains(service)) {
        return FromJson((*accounts)[service]);
    }
    return std::nullopt;
}

// The first stored account wins. The file is read again under the lock, and a usable entry found
// there replaces the caller's account and counts as stored. An entry that FromJson rejects is
// overwritten.
bool AccountFile::KeepFirst(const std::string& service, ServiceAccount& account, std::string& problem) const {
    bool stored = false;
    file.Locked([&] {
        std::optional<json> accounts = Accounts(file, problem);
        if (!accounts) {
            return;
        }
        if (accounts->contains(service)) {
            if (std::optional<ServiceAccount> first = FromJson((*accounts)[service])) {
                account = std::move(*first);
                stored = true;
                return;
            }
        }
        (*accounts)[service] = {
            {"player", json::parse(account.playerId)}, {"name", account.name}, {"token", account.token}};
        stored = file.Write(json{{"accounts", *accounts}}.dump(2) + "\n", problem);
    });
    return stored;
}

// Reading and writing share one lock, so a change made by another holder is not lost in between.
// Forgetting an unknown service still rewrites the file and succeeds if the write does.
bool AccountFile::Forget(const std::string& service, std::string& problem) const {
    bool forgotten = false;
    file.Locked([&] {
        std::optional<json> accounts = Accounts(file, problem);
        if (!accounts) {
            return;
        }
        accounts->erase(service);
        forgotten = file.Write(json{{"accounts", *accounts}}.dump(2) + "\n", problem);
    });
    return forgotten;
}
