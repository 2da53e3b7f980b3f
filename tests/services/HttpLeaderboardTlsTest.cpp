// tests/services/HttpLeaderboardTlsTest.cpp — the online leaderboard over TLS: a certificate the
// test's own CA signed for the URL's host is taken; one without the CA, or for another name, is
// refused in the handshake with one line, and no request (no token) is ever written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/backends/http/HttpLeaderboard.h"
#include "platform/core/Time.h"
#include "services/ServicesTestSupport.h"
#include "support/FakeLeaderboardService.h"
#include "support/TestCertificates.h"

using ::testing::HasSubstr;

namespace {

TEST(HttpLeaderboardTlsTest, OnlyACertificateForTheHostFromATrustedCaIsTaken) {
    struct Case {
        const char* what;
        std::string certifiedName;
        bool privateCaGiven;
        bool signsIn;
        const char* line;
    };
    const Case cases[] = {
        {"the test CA, for localhost", "localhost", true, true, nullptr},
        {"a CA the system does not know", "localhost", false, false, "certificate is refused"},
        {"for another name", "elsewhere.test", true, false, "not for localhost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory data;
        const TestCertificates made = TestCertificates::Make({c.certifiedName});
        FakeLeaderboardService service(0, made.certificate, made.key);

        HttpLeaderboardOptions options;
        std::string error;
        options.url = *ServiceUrl::Parse(service.Url(), error);
        options.caFile = c.privateCaGiven ? made.authority : "";
        options.dataDirectory = data.Path();
        options.player = "ann";
        options.firstRetry = 0.05;
        options.longestRetry = 0.1;
        CapturedLog log;
        auto client = std::make_unique<HttpLeaderboard>(options, log.Sink());
        client->InitialiseRuntime();
        std::int64_t now = 0;
        // a guard far beyond any handshake here, even on a loaded machine
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // until it signs in, or is refused and has tried a few times more
        const auto settled = [&] { return c.signsIn ? client->IsInitialised() : !log.lines.empty(); };
        for (int after = 0; std::chrono::steady_clock::now() < giveUp && after < 100;
             after += settled() ? 1 : 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            client->Update(now += Time::kTicksPerSecond / 30);
        }
        EXPECT_EQ(client->IsInitialised(), c.signsIn);
        if (c.signsIn) {
            client->ReportScore(31, "HighScore");
            while (service.Bests("HighScore")["ann"] != 31 &&
                   std::chrono::steady_clock::now() < giveUp + std::chrono::seconds(5)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                client->Update(now += Time::kTicksPerSecond / 30);
            }
            EXPECT_EQ(service.Bests("HighScore")["ann"], 31);
            EXPECT_TRUE(log.lines.empty());
        } else {
            EXPECT_TRUE(service.Requests().empty())
                << "a request reached a service whose certificate was refused";
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_THAT(log.lines.front(), HasSubstr(c.line));
        }
    }
}

} // namespace

namespace {

// A kept-alive TLS connection the service closed while the game was idle: the next look-up goes
// on a fresh connection and is answered, and neither it nor the quit ends the game on a SIGPIPE.
TEST(HttpLeaderboardTlsTest, AConnectionTheServiceClosedMeanwhileIsOpenedAfresh) {
    TempDirectory data;
    const TestCertificates made = TestCertificates::Make({"localhost"});
    FakeLeaderboardService service(0, made.certificate, made.key); // drops idle connections after 1 s
    HttpLeaderboardOptions options;
    std::string error;
    options.url = *ServiceUrl::Parse(service.Url(), error);
    options.caFile = made.authority;
    options.dataDirectory = data.Path();
    options.player = "ann";
    CapturedLog log;
    auto client = std::make_unique<HttpLeaderboard>(options, log.Sink());
    Handled owner;
    std::int64_t now = 0;
    const auto framesFor = [&](std::chrono::milliseconds span, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until && !done()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            client->Update(now += Time::kTicksPerSecond / 30);
        }
    };
    client->InitialiseRuntime();
    framesFor(std::chrono::seconds(30), [&] { return client->IsInitialised(); });
    ASSERT_TRUE(client->IsInitialised());
    framesFor(std::chrono::milliseconds(1500), [] { return false; });
    bool answered = false;
    client->LoadLocalUserScore("HighScore", owner,
                               [&](const std::string&, std::optional<ScoreRecord>) { answered = true; });
    framesFor(std::chrono::seconds(30), [&] { return answered; });
    EXPECT_TRUE(answered);
    framesFor(std::chrono::milliseconds(1500), [] { return false; });
    client.reset(); // the game quits
    SUCCEED();
}

} // namespace
