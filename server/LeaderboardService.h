// server/LeaderboardService.h — the HTTP face of the leaderboard: routes, input checks, answers.
// It holds no scores of its own (only the per-token report counts of the last second), so any
// number of processes can serve one database.
#pragma once
#include <httplib.h>
#include <memory>
#include <string>

#include "server/CorsPolicy.h"
#include "server/RateLimiter.h"
#include "server/ServiceOptions.h"

class ConnectionPool;

class LeaderboardService {
public:
    LeaderboardService(const ServiceOptions& options, ConnectionPool& pool);
    ~LeaderboardService();

    // Binds the listening socket; returns the port, or -1 with a line written.
    int Bind();
    // Answers requests until Stop(); the answers in flight finish before it returns.
    void Serve();
    // Safe from any thread.
    void Stop();

    static constexpr int reportsPerSecond = 10;

private:
    using Request = httplib::Request;
    using Response = httplib::Response;
    using ContentReader = httplib::ContentReader;

    void Routes();
    void RegisterPlayer(const Request& request, const std::string& body, Response& response);
    void ReportScore(const Request& request, const std::string& body, Response& response);
    void FindOwnScore(const Request& request, Response& response);
    void ListTop(const Request& request, Response& response);
    void CheckHealth(const Request& request, Response& response);
    httplib::Server::HandlerResponse ApplyCors(const Request& request, Response& response) const;

    const ServiceOptions& options;
    ConnectionPool& pool;
    const CorsPolicy cors;
    RateLimiter limiter{reportsPerSecond};
    std::unique_ptr<httplib::Server> server;
};
