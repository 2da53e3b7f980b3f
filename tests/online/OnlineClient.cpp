// tests/online/OnlineClient.cpp
#include "online/OnlineClient.h"

#include <gtest/gtest.h>

namespace {

// Turns each call into an HTTP request and its result into an OnlineAnswer that tests can compare
// without handling errors. The named calls build a path and JSON body and go through Send, which
// fills in a missing content type on a POST; SendAsIs skips that step. Both end in From, where a
// failed exchange keeps status 0 and a null body.
OnlineAnswer From(const httplib::Result& result) {
    OnlineAnswer answer;
    if (!result)
        return answer;
    answer.status = result->status;
    answer.headers = result->headers;
    // With exceptions off, a body that is not JSON becomes a discarded value, for which
    // is_object() is false.
    answer.body = nlohmann::json::parse(result->body, nullptr, false);
    return answer;
}

httplib::Headers Bearer(const std::string& token) {
    return {{"Authorization", "Bearer " + token}};
}

} // namespace

std::string OnlineAnswer::Header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
}

OnlineClient::OnlineClient(const std::string& url) : client(url) {
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    client.set_write_timeout(10);
}

OnlineAnswer OnlineClient::RegisterAnswer(const std::string& name) {
    // dump() throws on invalid UTF-8, so a test of such names has to write its body by hand.
    return Send("POST", "/v1/players", {}, nlohmann::json{{"name", name}}.dump());
}

std::string OnlineClient::Register(const std::string& name) {
    const OnlineAnswer answer = RegisterAnswer(name);
    // EXPECT records the failure and carries on; an answer object without a token then yields an
    // empty string.
    EXPECT_EQ(answer.status, 201) << answer.body;
    return answer.body.value("token", "");
}

OnlineAnswer OnlineClient::Report(const std::string& token, const std::string& board, long long score) {
    return Send("POST", "/v1/boards/" + board + "/scores", Bearer(token),
                nlohmann::json{{"score", score}}.dump());
}

OnlineAnswer OnlineClient::Mine(const std::string& token, const std::string& board) {
    return Send("GET", "/v1/boards/" + board + "/scores/me", Bearer(token));
}

OnlineAnswer OnlineClient::Top(const std::string& board, const std::string& query) {
    return Send("GET", "/v1/boards/" + board + "/top" + query);
}

OnlineAnswer OnlineClient::Health() {
    return Send("GET", "/healthz");
}

OnlineAnswer OnlineClient::Send(const std::string& method, const std::string& path,
                                const httplib::Headers& headers, const std::string& body) {
    httplib::Request request;
    request.method = method;
    request.path = path;
    request.headers = headers;
    request.body = body;
    if (method == "POST" && !request.has_header("Content-Type"))
        request.set_header("Content-Type", "application/json");
    return From(client.send(request));
}

OnlineAnswer OnlineClient::SendAsIs(const httplib::Request& request) {
    return From(client.send(request));
}
