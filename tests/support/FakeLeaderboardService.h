// tests/support/FakeLeaderboardService.h — a leaderboard service in the test's own process, on a
// loopback port: it speaks the service's protocol (players, best scores, ranks, the top list)
// from memory, and a test can make it misbehave (answer late, answer junk, fail, go away) and see
// every request it was sent. Over TLS when given a certificate and key.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class FakeLeaderboardService {
public:
    struct Seen {
        std::string method;
        std::string path; // with its query
        std::string authorization;
        std::string body;
    };
    // Answers instead of the protocol when it returns true.
    using Fault = std::function<bool(const httplib::Request&, httplib::Response&)>;

    // Listens on 127.0.0.1:`port` (0: any free port); TLS when `certificate` and `key` are PEM files.
    explicit FakeLeaderboardService(int port = 0, const std::string& certificate = {},
                                    const std::string& key = {});
    ~FakeLeaderboardService();
    FakeLeaderboardService(const FakeLeaderboardService&) = delete;
    FakeLeaderboardService& operator=(const FakeLeaderboardService&) = delete;

    int Port() const { return port; }
    // "http://127.0.0.1:PORT" or "https://localhost:PORT" (the name test certificates are made for)
    std::string Url() const;
    void Stop();

    void SetFault(Fault fault);
    std::vector<Seen> Requests() const;
    int CountOf(const std::string& method, const std::string& pathStart) const;
    // every player's best on a board, by name
    std::map<std::string, std::int64_t> Bests(const std::string& board) const;
    // a player known to the service, with a score on "HighScore"
    void AddPlayer(const std::string& name, std::int64_t score);
    // forgets every player (a service whose database was replaced)
    void ForgetPlayers();

private:
    void Handle(const httplib::Request& request, httplib::Response& response);

    struct Player {
        std::int64_t id;
        std::string name;
    };
    struct Best {
        std::int64_t score;
        std::int64_t order; // who got there first
    };

    bool secure = false;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    Fault fault;
    std::vector<Seen> seen;
    std::map<std::string, Player> byToken;
    std::map<std::string, std::map<std::int64_t, Best>> boards; // board → player id → best
    std::map<std::int64_t, std::string> names;
    std::int64_t nextId = 1;
    std::int64_t nextOrder = 1;
};
