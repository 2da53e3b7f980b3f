// tests/services/ServiceUrlTest.cpp — which --leaderboard-url values are taken, and to which a
// token may be sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/backends/http/ServiceUrl.h"

namespace {

TEST(ServiceUrlTest, ReadsTheUrlsAServiceCanHaveAndSaysWhatIsWrongWithOthers) {
    struct Case {
        const char* text;
        const char* origin; // nullptr: refused
        const char* basePath;
        bool mayCarryToken;
    };
    const Case cases[] = {
        {"https://scores.example.org", "https://scores.example.org:443", "", true},
        {"HTTPS://Scores.Example.org:8443/pullstar/", "https://scores.example.org:8443", "/pullstar", true},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080", "", true},
        {"http://127.8.9.10", "http://127.8.9.10:80", "", true},
        {"http://localhost:9000/", "http://localhost:9000", "", true},
        {"http://[::1]:9000", "http://[::1]:9000", "", true},
        {"http://192.0.2.1:8080", "http://192.0.2.1:8080", "", false},
        {"http://scores.example.org", "http://scores.example.org:80", "", false},
        {"http://localhost.example.org", "http://localhost.example.org:80", "", false},
        {"http://127.0.0.1.example.org", "http://127.0.0.1.example.org:80", "", false},
        {"http://[::ffff:192.0.2.1]", "http://[::ffff:192.0.2.1]:80", "", false},
        {"ftp://scores.example.org", nullptr, "", false},
        {"scores.example.org", nullptr, "", false},
        {"https://user:secret@scores.example.org", nullptr, "", false},
        {"https://scores.example.org/?board=x", nullptr, "", false},
        {"https://scores.example.org:0", nullptr, "", false},
        {"https://scores.example.org:65536", nullptr, "", false},
        {"https://scores.example.org:", nullptr, "", false},
        {"https://", nullptr, "", false},
        {"https://scores example.org", nullptr, "", false},
        {"https://[::1", nullptr, "", false},
        {"https://scores.example.org/a b", nullptr, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const std::optional<ServiceUrl> url = ServiceUrl::Parse(c.text, error);
        ASSERT_EQ(url.has_value(), c.origin != nullptr) << error;
        if (!url) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(url->Origin(), c.origin);
        EXPECT_EQ(url->basePath, c.basePath);
        EXPECT_EQ(url->MayCarryToken(), c.mayCarryToken);
    }
}

TEST(ServiceUrlTest, LocalhostIsReachedAtTheLoopbackAddressWhateverAResolverSays) {
    std::string error;
    EXPECT_EQ(ServiceUrl::Parse("http://localhost:1", error)->PinnedAddress(), "127.0.0.1");
    EXPECT_EQ(ServiceUrl::Parse("http://127.0.0.1:1", error)->PinnedAddress(), "");
}

} // namespace
