// server/CorsPolicy.h — which browser origins may call the service (--allow-origin). An origin
// ending in ":*" stands for that origin on any port, so "http://127.0.0.1:*" allows a page
// served from any loopback port.
#pragma once
#include <string>
#include <string_view>
#include <vector>

class CorsPolicy {
public:
    explicit CorsPolicy(std::vector<std::string> origins) : origins(std::move(origins)) {}

    bool Allows(std::string_view origin) const;
    bool IsEmpty() const { return origins.empty(); }

private:
    static bool Matches(std::string_view pattern, std::string_view origin);

    std::vector<std::string> origins;
};
