// platform/backends/http/ServiceExchange.h — one request to the leaderboard service and what came
// back, whichever transport carried it (a socket on the worker's thread, or the page's fetch).
#pragma once
#include <optional>
#include <string>

struct ServiceRequest {
    std::string method; // "GET" or "POST"
    std::string path;   // after the URL's path prefix: "/v1/players"
    std::string body;   // JSON, or empty
    std::string token;  // sent as "Authorization: Bearer TOKEN" when not empty
};

struct ServiceReply {
    enum class Outcome {
        Answered,           // a status and a body came back
        Unreachable,        // no connection: refused, no route, no such host
        TimedOut,           // no complete answer within the timeout
        CertificateRefused, // the certificate does not verify, or is for another name
        TlsFailed,          // the TLS handshake failed for another reason
        Broken,             // the connection broke or the answer was not HTTP
    };
    Outcome outcome = Outcome::Broken;
    int status = 0;
    std::string body;
    std::optional<double> retryAfter; // seconds, from a 429's Retry-After
    std::string detail;               // what went wrong, for a log line
};
