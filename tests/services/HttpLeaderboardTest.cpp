// tests/services/HttpLeaderboardTest.cpp — the online leaderboard client against a service in the
// test's own process, over real HTTP on loopback: sign-in and registration, what answers mean,
// scores kept through outages and restarts, and what a slow, failing or nonsense-speaking service
// does to the game (nothing but leave it signed out or unanswered).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/backends/http/AccountFile.h"
#include "platform/backends/http/HttpLeaderboard.h"
#include "platform/backends/http/ScoreOutbox.h"
#include "platform/core/Time.h"
#include "services/ServicesTestSupport.h"
#include "support/FakeLeaderboardService.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Runs the client against a real HTTP service in the same process. The client makes its requests
// on a worker thread and hands over their results in Update, which the tests call frame by frame.
// Most tests sign in, set a fault on one path, ask, wait with FramesUntil or Settled, and then
// check the answer, the log, the files or the requests the service saw. Destroying the client
// stands for quitting the game, destroying the service for an outage. The last tests use the
// outbox and account files directly, with no service.
struct Answer {
    std::string board;
    std::optional<ScoreRecord> record;
};

// A gate a misbehaving service's handler waits at until the test opens it (or 10 s pass).
class Gate {
public:
    // The flag is checked before sleeping, so a handler that arrives after Open passes straight
    // through. The time limit keeps a failed test from hanging on its handlers.
    void Wait() {
        std::unique_lock lock(mutex);
        opened.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
    }
    void Open() {
        {
            // Setting the flag under the lock means a waiter cannot read it as false and then miss
            // the notification. The lock is released before notifying, so woken threads need not
            // queue for it.
            const std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

// The raw text of the file, in which the tests look for a score's digits or a board's name.
std::string ServiceOutbox(const TempDirectory& dir) {
    return ReadFile(ScoreOutbox::FileIn(dir.Path()));
}

// a board the tests' faults leave alone
constexpr const char* kSettleBoard = "Settle";

class HttpLeaderboardTest : public ::testing::Test {
protected:
    HttpLeaderboardOptions Options(const std::string& url, const std::string& player = "ann") {
        HttpLeaderboardOptions options;
        std::string error;
        // The result is used unchecked and the error text is dropped, so the URL has to be a valid
        // one; the tests pass the service's own.
        options.url = *ServiceUrl::Parse(url, error);
        options.dataDirectory = dir.Path();
        options.player = player;
        options.firstRetry = 0.05; // the game waits 1 s and more; the tests need not
        options.longestRetry = 0.2;
        return options;
    }
    std::unique_ptr<HttpLeaderboard> Make(HttpLeaderboardOptions options) {
        // The client writes to the fixture's log. Clients are locals of the tests, so they are
        // gone before the log is.
        return std::make_unique<HttpLeaderboard>(std::move(options), log.Sink());
    }
    std::unique_ptr<HttpLeaderboard> Make() { return Make(Options(service->Url())); }

    void Frame(LeaderboardClient& client) {
        // Gives the worker and the service real time to get on, while the client's own clock moves
        // a thirtieth of a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        client.Update(now += Time::kTicksPerSecond / 30);
    }
    // Runs frames until `done` holds (or a guard of 30 s of wall time passes, far beyond any
    // wait here); whether it came to hold.
    bool FramesUntil(LeaderboardClient& client, const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The condition is tried before the first frame, so one that already holds runs none. It
        // is called many times and once more at the end, so it must bear repeating.
        while (!done() && std::chrono::steady_clock::now() < giveUp) {
            Frame(client);
        }
        return done();
    }
    // Runs frames until everything asked so far has been served and delivered: the client serves
    // its requests in order and delivers their answers in order, so once a look-up on a board no
    // fault touches is answered, every earlier one has its answer, or never will.
    bool Settled(LeaderboardClient& client) {
        bool answered = false;
        client.LoadLocalUserScore(kSettleBoard, owner,
                                  [&](const std::string&, std::optional<ScoreRecord>) { answered = true; });
        // Depends on the test's fault leaving this board alone; a fault that caught it too would
        // leave only the guard to end the wait, and false would come back.
        return FramesUntil(client, [&] { return answered; });
    }
    std::unique_ptr<HttpLeaderboard> SignedIn(HttpLeaderboardOptions options) {
        auto client = Make(std::move(options));
        client->InitialiseRuntime();
        EXPECT_TRUE(FramesUntil(*client, [&] { return client->IsInitialised(); }));
        // and what it asks at the sign-in (the screen's rows) is done, so the test's requests come next
        EXPECT_TRUE(Settled(*client));
        return client;
    }
    std::unique_ptr<HttpLeaderboard> SignedIn() { return SignedIn(Options(service->Url())); }
    void AskScore(LeaderboardClient& client, std::optional<Answer>& answer,
                  const std::string& board = "HighScore") {
        // Separates two outcomes: `answer` stays empty if the callback never comes, and holds an
        // empty record if the service said there is no score. The variable is captured by
        // reference, so it must live until the look-up is settled.
        client.LoadLocalUserScore(board, owner,
                                  [&answer](const std::string& b, std::optional<ScoreRecord> r) {
                                      answer = Answer{b, r};
                                  });
    }
    std::string Lines() const {
        std::string all;
        for (const std::string& line : log.lines) {
            all += line + "\n";
        }
        return all;
    }

    ~HttpLeaderboardTest() override { gate.Open(); } // before the service waits for its handlers

    Gate gate; // outlives the service, whose handlers may still be waiting at it
    // Held by pointer so that a test can destroy it to play an outage and later start another on
    // the same port.
    std::unique_ptr<FakeLeaderboardService> service = std::make_unique<FakeLeaderboardService>();
    TempDirectory dir;
    CapturedLog log;
    // Stands for the object that asks. It lives as long as the fixture, so no answer is dropped
    // because its owner has gone.
    Handled owner;
    std::int64_t now = 0;
};

TEST_F(HttpLeaderboardTest, FirstRunRegistersKeepsTheAccountToThePlayerAndSignsInInALaterFrame) {
    auto client = Make();
    int signIns = 0;
    client->signInSucceeded.Subscribe(owner, [&] { ++signIns; });
    client->InitialiseRuntime();
    EXPECT_FALSE(client->IsInitialised());
    // the registration is done on the worker while no frame runs; the first frame still does not deliver it
    for (int i = 0; i < 500 && service->CountOf("POST", "/v1/players") == 0; ++i) {
        // Waits up to about a second (500 times 2 ms) for the registration to arrive, without
        // calling Update, so the request must come from the worker alone.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The service has seen the request by now; this leaves time for its reply to travel back to
    // the worker.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client->Update(now += Time::kTicksPerSecond / 30);
    EXPECT_FALSE(client->IsInitialised());
    EXPECT_TRUE(FramesUntil(*client, [&] { return client->IsInitialised(); }));
    EXPECT_EQ(signIns, 1);

    const std::filesystem::path account = AccountFile::FileIn(dir.Path());
    struct stat info {};
    ASSERT_EQ(stat(account.c_str(), &info), 0);
    // Read and write for the owner and nothing for others, because the file holds the token that
    // signs the player in.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_THAT(ReadFile(account), HasSubstr("token-1-secret"));
    ASSERT_EQ(service->Requests().front().body, R"({"name":"ann"})");
    EXPECT_THAT(Lines(), Not(HasSubstr("secret")));
}

TEST_F(HttpLeaderboardTest, AKnownAccountSignsInWithItsTokenWithoutRegisteringAgain) {
    SignedIn().reset();
    auto again = SignedIn();
    EXPECT_EQ(service->CountOf("POST", "/v1/players"), 1);
    const auto requests = service->Requests();
    // Just a lower bound over both runs, since the number of authorised requests in a sign-in is
    // not fixed here.
    EXPECT_GE(std::count_if(requests.begin(), requests.end(),
                            [](const auto& r) { return r.authorization == "Bearer token-1-secret"; }),
              2);
}

TEST_F(HttpLeaderboardTest, ATokenTheServiceForgotRegistersAgain) {
    SignedIn().reset();
    // From here the token on file means nothing to the service. The client has to find that out at
    // its next sign-in, register again and replace the entry, which is why the file then holds the
    // second token.
    service->ForgetPlayers();
    auto again = SignedIn();
    EXPECT_EQ(service->CountOf("POST", "/v1/players"), 2);
    EXPECT_THAT(ReadFile(AccountFile::FileIn(dir.Path())), HasSubstr("token-2-secret"));
    EXPECT_THAT(Lines(), HasSubstr("no longer knows this player"));
}

TEST_F(HttpLeaderboardTest, OnlyA404IsNoScoreAndOnlyA200IsOne) {
    struct Case {
        const char* what;
        int status;
        const char* body;
        bool answered;
        std::optional<std::int64_t> value;
    };
    // Three outcomes are told apart: a score, a definite "no score", and no answer at all. If a
    // 500 or a malformed body counted as "no score", the game could not tell an outage from an
    // empty board. A body with status 200 still has to be an object with a numeric score and a
    // rank above zero.
    const Case cases[] = {
        {"a score", 200, R"({"score": 120, "rank": 3})", true, 120},
        {"beyond 32 bits", 200, R"({"score": 5000000000, "rank": 1})", true, 5000000000},
        {"no score", 404, R"({"error": "none"})", true, std::nullopt},
        {"server error", 500, "{}", false, std::nullopt},
        {"unavailable", 503, "", false, std::nullopt},
        {"unknown token", 401, "{}", false, std::nullopt},
        {"rate limited", 429, "{}", false, std::nullopt},
        {"a redirect", 302, "", false, std::nullopt},
        {"not JSON", 200, "<html>", false, std::nullopt},
        {"a string score", 200, R"({"score": "120", "rank": 3})", false, std::nullopt},
        {"rank zero", 200, R"({"score": 120, "rank": 0})", false, std::nullopt},
        {"a list", 200, "[]", false, std::nullopt},
    };
    auto client = SignedIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Returning false passes the request on to the service's normal handling; returning true
        // means the response is already filled in.
        service->SetFault([&](const httplib::Request& request, httplib::Response& response) {
            if (request.path != "/v1/boards/HighScore/scores/me") {
                return false;
            }
            response.status = c.status;
            if (c.status == 302) {
                // The target lies outside the service, in a range reserved for documentation. The
                // client has to take the redirect as a failure and not follow it.
                response.set_header("Location", "http://192.0.2.1/elsewhere");
            }
            response.set_content(c.body, "application/json");
            return true;
        });
        std::optional<Answer> answer;
        AskScore(*client, answer);
        ASSERT_TRUE(Settled(*client));
        ASSERT_EQ(answer.has_value(), c.answered);
        if (answer) {
            EXPECT_EQ(answer->board, "HighScore");
            ASSERT_EQ(answer->record.has_value(), c.value.has_value());
            if (c.value) {
                EXPECT_EQ(answer->record->value, *c.value);
                EXPECT_EQ(answer->record->player, "ann");
            }
        }
    }
    EXPECT_EQ(service->CountOf("GET", "/elsewhere"), 0);
    // No failed look-up, the 401 included, leaves the client signed out at the end.
    EXPECT_TRUE(client->IsInitialised());
}

TEST_F(HttpLeaderboardTest, EachKindOfFailureIsToldOnce) {
    auto client = SignedIn();
    service->SetFault([](const httplib::Request& request, httplib::Response& response) {
        if (request.path != "/v1/boards/HighScore/scores/me") {
            return false;
        }
        response.status = 500;
        return true;
    });
    for (int i = 0; i < 5; ++i) {
        std::optional<Answer> answer;
        AskScore(*client, answer);
        // Settled each round, so five separate requests have failed by the end and the single log
        // line is not the result of one shared request.
        ASSERT_TRUE(Settled(*client));
        EXPECT_FALSE(answer);
    }
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& line) { return line.find("500") != std::string::npos; }),
              1)
        << Lines();
}

TEST_F(HttpLeaderboardTest, AnAnswerThatNeverEndsTimesOutAndAHugeOneIsCutOff) {
    auto options = Options(service->Url());
    // Keeps the test short, and is where the "0.3 s" in the expected message comes from.
    options.timeout = std::chrono::milliseconds(300);
    auto client = SignedIn(options);
    service->SetFault([&](const httplib::Request& request, httplib::Response& response) {
        if (request.path != "/v1/boards/HighScore/scores/me") {
            return false;
        }
        if (request.get_header_value("X-Test") == "") {
            // an endless trickle of a body: each byte in time, the whole never
            response.set_chunked_content_provider(
                "application/json", [&](std::size_t, httplib::DataSink& sink) {
                    // About six bytes arrive before the 300 ms are over, so a limit on each read
                    // would never run out; only one on the whole answer ends this.
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    return sink.write(" ", 1);
                });
        }
        return true;
    });
    std::optional<Answer> answer;
    AskScore(*client, answer);
    ASSERT_TRUE(Settled(*client));
    EXPECT_FALSE(answer);
    EXPECT_THAT(Lines(), HasSubstr("no answer within 0.3 s"));

    service->SetFault([](const httplib::Request& request, httplib::Response& response) {
        if (request.path != "/v1/boards/HighScore/scores/me") {
            return false;
        }
        // Apart from its 200 KiB of padding this is a valid answer with score 1 and rank 1, so
        // size is the only reason to refuse it.
        response.set_content(R"({"score": 1, "rank": 1, "pad": ")" + std::string(200 * 1024, 'x') + "\"}",
                             "application/json");
        return true;
    });
    AskScore(*client, answer);
    ASSERT_TRUE(Settled(*client));
    EXPECT_FALSE(answer);
    gate.Open();
}

TEST_F(HttpLeaderboardTest, ABotWaitingForTheSignInFindsItInItsNextFrameWhateverTheServicesPace) {
    // the registration answered only after a while: a fast game would have ended meanwhile
    service->SetFault([](const httplib::Request& request, httplib::Response&) {
        if (request.path == "/v1/players") {
            // Far longer than the few milliseconds the two frames below take, so without the wait
            // the sign-in could not be there in time.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return false;
    });
    auto client = Make();
    client->InitialiseRuntime();
    Frame(*client); // the game runs on meanwhile, to the frame before its PLAY
    client->AwaitSignIn();
    Frame(*client);
    EXPECT_TRUE(client->IsInitialised());

    // a service that cannot be reached ends the wait at its first failure, signed out
    auto gone = std::make_unique<FakeLeaderboardService>();
    // This service is started just to get a port on which nothing listens once it has been
    // destroyed.
    const std::string url = gone->Url();
    gone.reset();
    TempDirectory other;
    auto options = Options(url);
    // Keeps this client's files apart from those the first one has written.
    options.dataDirectory = other.Path();
    auto unreachable = Make(options);
    unreachable->InitialiseRuntime();
    Frame(*unreachable);
    unreachable->AwaitSignIn();
    Frame(*unreachable);
    EXPECT_FALSE(unreachable->IsInitialised());
    EXPECT_THAT(Lines(), HasSubstr("cannot be reached"));
}

TEST_F(HttpLeaderboardTest, ASlowServiceNeverHoldsAFrame) {
    auto client = SignedIn();
    service->SetFault([&](const httplib::Request& request, httplib::Response&) {
        if (request.path.find("/scores/me") != std::string::npos) {
            gate.Wait();
        }
        return false;
    });
    std::optional<Answer> answer;
    bool framesRanMeanwhile = false;
    // The sign-in may have asked for the same path already, so the test waits for the count to
    // grow and not for a fixed number.
    const int before = service->CountOf("GET", "/v1/boards/HighScore/scores/me");
    client->LoadLocalUserScore("HighScore", owner, [&](const std::string& b, std::optional<ScoreRecord> r) {
        // The flag is set only after the hundred frames have run, so an answer delivered during
        // them fails here.
        EXPECT_TRUE(framesRanMeanwhile);
        answer = Answer{b, r};
    });
    // once the look-up waits at the gate
    ASSERT_TRUE(FramesUntil(
        *client, [&] { return service->CountOf("GET", "/v1/boards/HighScore/scores/me") > before; }));
    // were an Update to wait for the network, these would wait for the gate, which only opens after them
    for (int i = 0; i < 100; ++i) {
        // Calls Update directly, without the sleep in Frame. The hundred calls cover more than
        // three seconds of game time while the look-up hangs at the gate.
        client->Update(now += Time::kTicksPerSecond / 30);
    }
    EXPECT_FALSE(answer);
    framesRanMeanwhile = true;
    gate.Open();
    EXPECT_TRUE(FramesUntil(*client, [&] { return answer.has_value(); }));
}

TEST_F(HttpLeaderboardTest, AServiceDownAtTheStartSignsThePlayerInWhenItComesBack) {
    // Kept so that the service can come back at the address the client goes on trying.
    const int port = service->Port();
    const std::string url = service->Url();
    service.reset();
    auto client = Make(Options(url));
    int signIns = 0;
    client->signInSucceeded.Subscribe(owner, [&] { ++signIns; });
    client->InitialiseRuntime();
    EXPECT_TRUE(FramesUntil(*client, [&] { return !log.lines.empty(); }));
    for (int i = 0; i < 100; ++i) {
        Frame(*client); // several retries meanwhile
    }
    EXPECT_FALSE(client->IsInitialised());
    client->ReportScore(10, "HighScore"); // signed out: nothing is reported, nothing kept
    // Still one line after several failed retries: the outage is told once, and the report made
    // while signed out adds nothing.
    EXPECT_EQ(log.lines.size(), 1u) << Lines();
    EXPECT_THAT(log.lines.front(), HasSubstr("cannot be reached"));

    service = std::make_unique<FakeLeaderboardService>(port);
    EXPECT_TRUE(FramesUntil(*client, [&] { return client->IsInitialised(); }));
    EXPECT_EQ(signIns, 1);
    EXPECT_THAT(service->Bests("HighScore"), IsEmpty());
}

TEST_F(HttpLeaderboardTest, AScoreReportedWhileTheServiceIsGoneIsDeliveredAfterTheGameIsRestarted) {
    const int port = service->Port();
    auto client = SignedIn();
    client->ReportScore(40, "HighScore");
    // Proves that delivery works before the outage, and leaves 40 as the best the service has
    // confirmed.
    EXPECT_TRUE(FramesUntil(*client, [&] { return service->Bests("HighScore")["ann"] == 40; }));

    service.reset(); // killed
    client->ReportScore(75, "HighScore");
    client->ReportScore(60, "HighScore"); // a worse one changes nothing
    // The score has to be on disk while the service is still away, since the file is all the next
    // run will have.
    FramesUntil(*client, [&] { return ServiceOutbox(dir).find("75") != std::string::npos; });
    // More frames give failed attempts the chance to drop the entry by mistake; 75 must outlast
    // them.
    for (int i = 0; i < 50; ++i) {
        Frame(*client);
    }
    client.reset(); // the game quits
    EXPECT_THAT(ServiceOutbox(dir), HasSubstr("75"));

    // the service comes back with its players (another process on the same database)
    service = std::make_unique<FakeLeaderboardService>(port);
    service->AddPlayer("ann", 40); // token "seeded-1": the account on file is token-1-secret
    // The token on file is now unknown, so the restarted client has to register again before it
    // can send what waits in the outbox. The 75 still arrives under the same name.
    service->ForgetPlayers();
    auto restarted = SignedIn();
    EXPECT_TRUE(FramesUntil(*restarted, [&] { return service->Bests("HighScore")["ann"] == 75; }));
    // A separate wait, because the entry leaves the file only after the service has taken the
    // score, which can be some frames later.
    EXPECT_TRUE(FramesUntil(*restarted, [&] { return ServiceOutbox(dir).find("75") == std::string::npos; }));
}

TEST_F(HttpLeaderboardTest, AScoreReportedJustBeforeQuittingReachesTheServiceOnTheWayOut) {
    auto client = SignedIn();
    client->ReportScore(55, "HighScore");
    // No frame runs between report and quit, so the sending happens while the client is being
    // destroyed. The checks below do not wait: delivery and the clean-up of the outbox are over
    // when reset returns.
    client.reset(); // the game quits in the same frame as its last report
    EXPECT_EQ(service->Bests("HighScore")["ann"], 55);
    EXPECT_THAT(ServiceOutbox(dir), Not(HasSubstr("55")));
}

// The game reports at the end of a game and asks again as the menu comes back: the answer must
// hold that report, or the menu shows the best as it was before the game just played.
TEST_F(HttpLeaderboardTest, ALookUpAskedAfterAReportIsAnsweredWithIt) {
    auto client = SignedIn();
    // The second round matters most: a look-up that overtook the report of 75 would still bring
    // back the 40 of the first.
    for (const std::int64_t score : {40, 75}) {
        SCOPED_TRACE(score);
        client->ReportScore(score, "HighScore");
        std::optional<Answer> answer;
        AskScore(*client, answer);
        ASSERT_TRUE(FramesUntil(*client, [&] { return answer.has_value(); }));
        ASSERT_TRUE(answer->record.has_value());
        EXPECT_EQ(answer->record->value, score);
    }
}

TEST_F(HttpLeaderboardTest, AtQuitTheReportInFlightGetsItsTimeoutAndStaysUnsentWhenItRunsOut) {
    auto options = Options(service->Url());
    options.timeout = std::chrono::milliseconds(300);
    auto client = SignedIn(options);
    service->SetFault([&](const httplib::Request& request, httplib::Response&) {
        if (request.method == "POST" && request.path.find("/scores") != std::string::npos) {
            // Holds the report beyond the client's 300 ms, so no confirmation can arrive before
            // the quit.
            gate.Wait();
        }
        return false;
    });
    client->ReportScore(90, "HighScore");
    // Makes sure the report is under way when the client goes; otherwise the quit might meet one
    // that was never begun.
    FramesUntil(*client, [&] { return service->CountOf("POST", "/v1/boards/HighScore/scores") == 1; });
    client.reset();
    // Without a confirmation the client cannot know whether the score arrived, so 90 stays in the
    // outbox for a later run.
    EXPECT_THAT(ServiceOutbox(dir), HasSubstr("90"));
    gate.Open();
}

TEST_F(HttpLeaderboardTest, AReportTheServiceRefusesForGoodLeavesTheOutbox) {
    auto client = SignedIn();
    service->SetFault([](const httplib::Request& request, httplib::Response& response) {
        if (request.method != "POST" || request.path.find("/scores") == std::string::npos) {
            return false;
        }
        // Unlike an outage, a 400 would be the same at every attempt, so the client drops the
        // entry instead of keeping it to send again.
        response.status = 400;
        return true;
    });
    client->ReportScore(3, "HighScore");
    EXPECT_TRUE(
        FramesUntil(*client, [&] { return Lines().find("refuses the score 3") != std::string::npos; }));
    EXPECT_TRUE(
        FramesUntil(*client, [&] { return ServiceOutbox(dir).find("HighScore") == std::string::npos; }));
}

TEST_F(HttpLeaderboardTest, TheScreenShowsTheServicesTopTenAndThePlayersOwnRank) {
    for (int i = 1; i <= 12; ++i) {
        // Scores run from 999 for p1 down to 988 for p12. With 5 points "ann" comes after all
        // twelve, at rank 13 and outside the ten rows of the table.
        service->AddPlayer("p" + std::to_string(i), 1000 - i);
    }
    auto client = SignedIn();
    client->ReportScore(5, "HighScore");
    // The report has to be on the service before the screen opens, or there would be no rank to
    // show for the player.
    FramesUntil(*client, [&] { return service->Bests("HighScore").contains("ann"); });
    client->ShowLeaderboardUI();
    EXPECT_TRUE(client->OverlayOpen());
    // The screen opens at once and its rows follow in later frames; the player's own row is the
    // sign that they have come.
    EXPECT_TRUE(FramesUntil(*client, [&] { return client->OverlayContent().user.has_value(); }));
    const LeaderboardScreen screen = client->OverlayContent();
    ASSERT_EQ(screen.top.size(), 10u);
    EXPECT_EQ(screen.top.front().player, "p1");
    EXPECT_EQ(screen.top.back().rank, 10);
    EXPECT_EQ(screen.user->rank, 13);
    EXPECT_EQ(screen.user->player, "ann");
    client->OverlayPress();
    EXPECT_FALSE(client->OverlayOpen());
}

TEST_F(HttpLeaderboardTest, TheNameRegisteredIsOneTheServiceTakes) {
    struct Case {
        std::string wanted;
        std::string sent;
    };
    const Case cases[] = {
        {"ann\nbob", "ann?bob"}, {std::string(40, 'x'), std::string(32, 'x')},
        {"", "player"},          {"\xff\xfe", "??"},
        {"Zoë", "Zoë"},          {"\xc0\xaf", "??"}, // an overlong '/'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        // With no account on file the client has to register, and that request carries the name
        // under test.
        TempDirectory fresh;
        auto options = Options(service->Url(), c.wanted);
        options.dataDirectory = fresh.Path();
        // Also the index of the first request this client will make, which is its registration.
        const std::size_t before = service->Requests().size();
        SignedIn(options).reset();
        const auto requests = service->Requests();
        ASSERT_GT(requests.size(), before);
        EXPECT_EQ(nlohmann::json::parse(requests[before].body).at("name"), c.sent);
    }
}

TEST_F(HttpLeaderboardTest, ABoardNameThatCannotBeInAPathIsNeverAsked) {
    auto client = SignedIn();
    std::optional<Answer> answer;
    // The dots and the question mark would change which path and query the service sees. The
    // look-up is dropped: no request goes out and the callback is never called.
    AskScore(*client, answer, "../players?x=1");
    ASSERT_TRUE(Settled(*client));
    EXPECT_FALSE(answer);
    for (const auto& seen : service->Requests()) {
        EXPECT_THAT(seen.path, Not(HasSubstr(".."))) << seen.path;
    }
}

// --- the files it keeps ---

TEST(ScoreOutboxTest, KeepsTheBestUnsentScorePerServiceAndBoard) {
    TempDirectory dir;
    const ScoreOutbox outbox(dir.Path());
    std::string problem;
    ASSERT_TRUE(outbox.Add("https://a:443", {"HighScore", 50}, problem));
    // A lower score is no error: Add returns true and the 50 stays.
    ASSERT_TRUE(outbox.Add("https://a:443", {"HighScore", 20}, problem));
    ASSERT_TRUE(outbox.Add("https://a:443", {"Other", 7}, problem));
    ASSERT_TRUE(outbox.Add("https://b:443", {"HighScore", 9}, problem));
    EXPECT_THAT(outbox.Unsent("https://a:443", problem),
                ::testing::UnorderedElementsAre(UnsentScore{"HighScore", 50}, UnsentScore{"Other", 7}));
    // sent 50 while 80 came in: 80 stays
    ASSERT_TRUE(outbox.Add("https://a:443", {"HighScore", 80}, problem));
    // Remove names the score that was sent, not just the board, so a better one added meanwhile is
    // not thrown away with it.
    ASSERT_TRUE(outbox.Remove("https://a:443", {"HighScore", 50}, problem));
    EXPECT_THAT(outbox.Unsent("https://a:443", problem), Contains(UnsentScore{"HighScore", 80}));
    ASSERT_TRUE(outbox.Remove("https://a:443", {"HighScore", 80}, problem));
    EXPECT_THAT(outbox.Unsent("https://a:443", problem), ::testing::ElementsAre(UnsentScore{"Other", 7}));
    EXPECT_THAT(outbox.Unsent("https://b:443", problem), ::testing::ElementsAre(UnsentScore{"HighScore", 9}));
    EXPECT_EQ(problem, "");
}

TEST(ScoreOutboxTest, AFileThatIsNotOursIsSetAsideNotLost) {
    // Three ways to be unusable: text that does not parse, JSON whose top level is no object, and
    // an object whose "unsent" has the wrong type.
    for (const std::string& junk :
         {std::string("{not json"), std::string("[1,2]"), std::string("{\"unsent\": 3}")}) {
        SCOPED_TRACE(junk);
        TempDirectory dir;
        WriteFile(ScoreOutbox::FileIn(dir.Path()), junk);
        const ScoreOutbox outbox(dir.Path());
        std::string problem;
        // Adding succeeds on a fresh file and still fills in the problem, so a message here does
        // not mean that the score was lost.
        EXPECT_TRUE(outbox.Add("https://a:443", {"HighScore", 5}, problem));
        EXPECT_THAT(problem, HasSubstr("set aside as"));
        EXPECT_THAT(outbox.Unsent("https://a:443", problem),
                    ::testing::ElementsAre(UnsentScore{"HighScore", 5}));
        const auto names = dir.Names();
        const auto aside = std::find_if(names.begin(), names.end(), [](const std::string& n) {
            return n.find(".damaged-") != std::string::npos;
        });
        ASSERT_NE(aside, names.end());
        // The file set aside keeps its content byte for byte.
        EXPECT_EQ(ReadFile(dir / *aside), junk);
    }
}

TEST(AccountFileTest, KeepsOneAccountPerServiceOnlyToThePlayer) {
    TempDirectory dir;
    const AccountFile accounts(dir.Path());
    std::string problem;
    ServiceAccount a{"17", "ann", "tok-a"};
    // The id has quote marks of its own, which must come back unchanged from the file.
    ServiceAccount b{"\"x1\"", "ann", "tok-b"};
    ASSERT_TRUE(accounts.KeepFirst("https://a:443", a, problem));
    ASSERT_TRUE(accounts.KeepFirst("https://b:443", b, problem));
    EXPECT_EQ(accounts.Find("https://a:443", problem)->token, "tok-a");
    EXPECT_EQ(accounts.Find("https://b:443", problem)->playerId, "\"x1\"");
    // Forgetting one service's account must leave the other's in place, which the look-up after
    // the change of mode relies on.
    ASSERT_TRUE(accounts.Forget("https://a:443", problem));
    EXPECT_FALSE(accounts.Find("https://a:443", problem));

    // a copy that others may read is made the player's alone
    chmod(AccountFile::FileIn(dir.Path()).c_str(), 0644);
    // Reading is enough to tighten the file from 0644 back to 0600, and the account is still
    // returned without a problem being reported.
    EXPECT_TRUE(accounts.Find("https://b:443", problem));
    struct stat info {};
    ASSERT_EQ(stat(AccountFile::FileIn(dir.Path()).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(problem, "");
}

TEST(AccountFileTest, AnEntryWithATokenThatCouldBreakAHeaderIsNoAccount) {
    TempDirectory dir;
    // In the raw string \r\n is still a JSON escape and turns into a real line break when parsed.
    // Sent in the Authorization header, such a token would end that line and begin another, so the
    // entry counts as no account. The second entry has a usable token, but a list is no player id.
    WriteFile(AccountFile::FileIn(dir.Path()),
              R"({"accounts": {"https://a:443": {"player": 1, "token": "abc\r\nX-Evil: 1"},
                               "https://b:443": {"player": [1], "token": "abc"}}})");
    const AccountFile accounts(dir.Path());
    std::string problem;
    EXPECT_FALSE(accounts.Find("https://a:443", problem));
    EXPECT_FALSE(accounts.Find("https://b:443", problem));
}

} // namespace
