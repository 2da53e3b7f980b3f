// platform/backends/http/ServiceUrl.cpp
#include "platform/backends/http/ServiceUrl.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

// Turns the text of a leaderboard address into scheme, host, port and path prefix, and tells which
// hosts are this machine itself. Parse cuts the text at "://", then at the first slash, then at
// the port's colon, and checks each piece before it is used; the first one that does not fit ends
// it with a reason and no URL. The other functions work on the parsed fields or on a host alone
// and look up no names. Host names are compared in lower case throughout, and a colon in a host
// marks an IPv6 address, since Parse lets none into a name.
const char* const kPlainHttpRefusal =
    "pullstar: --leaderboard-url: plain http:// only to a loopback address; use https://";

namespace {
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsHostNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

bool IsPathChar(char c) {
    // unreserved characters, percent escapes and the sub-delimiters a path may hold
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("-._~%!$&'()*+,;=:@/").find(c) != std::string_view::npos;
}

// The length and digit checks come before stoi, which therefore cannot throw or overflow. "65535"
// passes and "00443" reads as 443, while "0", "65536" and "+80" give nothing.
std::optional<int> ParsePort(const std::string& text) {
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), ::isdigit)) {
        return std::nullopt;
    }
    const int port = std::stoi(text);
    return port >= 1 && port <= 65535 ? std::optional<int>(port) : std::nullopt;
}
} // namespace

std::optional<ServiceUrl> ServiceUrl::Parse(const std::string& text, std::string& error) {
    ServiceUrl url;
    const std::string::size_type schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos) {
        error = "not a URL (it should start with https://)";
        return std::nullopt;
    }
    const std::string scheme = Lower(text.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https") {
        error = "the scheme \"" + text.substr(0, schemeEnd) + "\" is neither https nor http";
        return std::nullopt;
    }
    url.secure = scheme == "https";
    const std::string rest = text.substr(schemeEnd + 3);
    const std::string::size_type pathStart = rest.find('/');
    const std::string authority = rest.substr(0, pathStart);
    std::string path = pathStart == std::string::npos ? std::string() : rest.substr(pathStart);
    // Asked before the authority is split, because in "user:word@host" the last colon would be
    // taken for the port's. An '@' in the path is allowed.
    if (authority.find('@') != std::string::npos) {
        error = "a user name or password in the URL is not accepted";
        return std::nullopt;
    }
    if (path.find_first_of("?#") != std::string::npos) {
        error = "a query or fragment in the URL is not accepted";
        return std::nullopt;
    }
    if (!std::all_of(path.begin(), path.end(), IsPathChar)) {
        error = "the path holds a character a URL path may not";
        return std::nullopt;
    }
    std::string portText;
    if (!authority.empty() && authority.front() == '[') {
        // The closing bracket has to be found before any colon is looked for, as those inside
        // belong to the address.
        const std::string::size_type close = authority.find(']');
        if (close == std::string::npos) {
            error = "an IPv6 address without its closing ]";
            return std::nullopt;
        }
        url.host = authority.substr(1, close - 1);
        in6_addr address{};
        if (inet_pton(AF_INET6, url.host.c_str(), &address) != 1) {
            error = "\"" + url.host + "\" is not an IPv6 address";
            return std::nullopt;
        }
        const std::string after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') {
            error = "unexpected text after the IPv6 address";
            return std::nullopt;
        }
        portText = after.empty() ? std::string() : after.substr(1);
        // A colon with nothing after it must not fall back to the default port, so "-" stands in,
        // which ParsePort refuses.
        if (after == ":") {
            portText = "-";
        }
    } else {
        // The last colon starts the port. An IPv6 address without brackets leaves a colon in the
        // host part and fails the character check below: "::1" splits into host ":" and port "1".
        const std::string::size_type colon = authority.rfind(':');
        url.host = Lower(authority.substr(0, colon));
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) {
                portText = "-";
            }
        }
        if (url.host.empty() || !std::all_of(url.host.begin(), url.host.end(), IsHostNameChar)) {
            error = url.host.empty() ? "no host" : "\"" + url.host + "\" is not a host name";
            return std::nullopt;
        }
    }
    if (portText.empty()) {
        url.port = url.secure ? 443 : 80;
    } else if (const std::optional<int> port = ParsePort(portText)) {
        url.port = *port;
    } else {
        error = "the port is not a number from 1 to 65535";
        return std::nullopt;
    }
    // Request paths bring their own leading slash, so the prefix must not end in one: "/api//"
    // becomes "/api", and "/" becomes empty.
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    url.basePath = path;
    return url;
}

bool ServiceUrl::IsLoopbackHost(const std::string& host) {
    if (Lower(host) == "localhost") {
        return true;
    }
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string ServiceUrl::PinnedAddress() const {
    return Lower(host) == "localhost" ? "127.0.0.1" : std::string();
}

std::string ServiceUrl::Origin() const {
    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return std::string(secure ? "https" : "http") + "://" + shownHost + ":" + std::to_string(port);
}
