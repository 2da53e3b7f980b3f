// platform/backends/http/ServiceUrl.h — where the online leaderboard is: the scheme, host, port
// and path prefix of --leaderboard-url, and whether a bearer token may be sent there.
#pragma once
#include <optional>
#include <string>

struct ServiceUrl {
    bool secure = false; // https
    std::string host;    // as written, without the brackets of an IPv6 address
    int port = 0;
    std::string basePath; // "" or "/prefix", never ending in '/'

    // Reads an http:// or https:// URL; on failure says why in `error` and returns nothing.
    static std::optional<ServiceUrl> Parse(const std::string& text, std::string& error);

    // A token may travel only over TLS or to this machine itself.
    bool MayCarryToken() const { return secure || IsLoopbackHost(host); }
    // 127.0.0.0/8, ::1 and "localhost" (which is connected to as 127.0.0.1).
    static bool IsLoopbackHost(const std::string& host);

    // The address "localhost" is reached at (127.0.0.1), so that a plain connection never
    // depends on what a resolver answers for it; empty for every other host.
    std::string PinnedAddress() const;
    // "https://host:port", with brackets around an IPv6 address
    std::string Origin() const;
    // The origin and the path prefix: the key an account is kept under.
    std::string Text() const { return Origin() + basePath; }
};

// The line a plain http:// URL to another machine is refused with.
extern const char* const kPlainHttpRefusal;
