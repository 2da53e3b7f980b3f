// platform/backends/http/ServiceConnection.h — the HTTP exchanges with the leaderboard service,
// one at a time, on the thread that calls them.
//
// Every exchange ends within its timeout, whatever the other end does: the connection, each read
// and write, and the exchange as a whole are bounded (a watchdog closes the socket of an answer
// that trickles in). An https:// service must show a certificate that the system's CA store (and
// the private CA, when one is given) vouches for, for the URL's host name; when it does not, the
// exchange ends in the handshake and no request is written. Answers are capped in size and
// redirects are never followed, so a token goes nowhere but the configured service.
#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "platform/backends/http/ServiceExchange.h"
#include "platform/backends/http/ServiceUrl.h"

class ServiceConnection {
public:
    ServiceConnection(ServiceUrl url, std::string caFile, std::chrono::milliseconds timeout);
    ~ServiceConnection();
    ServiceConnection(const ServiceConnection&) = delete;
    ServiceConnection& operator=(const ServiceConnection&) = delete;

    // One request; `path` goes after the URL's path prefix. The token, when given, goes in an
    // Authorization header; a body is sent as JSON.
    ServiceReply Exchange(const std::string& method, const std::string& path,
                          const std::string& jsonBody = {}, const std::string& token = {});
    ServiceReply Exchange(const ServiceRequest& request) {
        return Exchange(request.method, request.path, request.body, request.token);
    }

    // An empty string when FILE holds at least one PEM certificate; else what is wrong with it.
    static std::string CheckCaFile(const std::string& file);

    const ServiceUrl& Url() const { return url; }

private:
    struct Impl;

    ServiceReply Attempt(const std::string& method, const std::string& path, const std::string& jsonBody,
                         const std::string& token);

    ServiceUrl url;
    std::string caFile;
    std::chrono::milliseconds timeout;
    std::unique_ptr<Impl> impl;
};
