// tests/online/OnlineClient.h — the leaderboard's requests as a test sends them, over real HTTP.
#pragma once
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <string>

struct OnlineAnswer {
    int status = 0; // 0: no answer at all
    nlohmann::json body;
    httplib::Headers headers;

    std::string Header(const std::string& name) const;
};

class OnlineClient {
public:
    explicit OnlineClient(const std::string& url);

    // a new player's token (the test fails at once when registration does not answer 201)
    std::string Register(const std::string& name);
    OnlineAnswer RegisterAnswer(const std::string& name);
    OnlineAnswer Report(const std::string& token, const std::string& board, long long score);
    OnlineAnswer Mine(const std::string& token, const std::string& board);
    OnlineAnswer Top(const std::string& board, const std::string& query = "");
    OnlineAnswer Health();

    // any request: METHOD, path, extra headers, body (sent as application/json unless the
    // headers give a Content-Type)
    OnlineAnswer Send(const std::string& method, const std::string& path,
                      const httplib::Headers& headers = {}, const std::string& body = "");

    // exactly this request, with no header added
    OnlineAnswer SendAsIs(const httplib::Request& request);

    httplib::Client& Http() { return client; }

private:
    httplib::Client client;
};
