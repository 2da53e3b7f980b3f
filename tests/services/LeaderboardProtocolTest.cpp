// tests/services/LeaderboardProtocolTest.cpp — the online leaderboard's rules without a network or
// a clock: each exchange the protocol asks for is answered by the test, at a time the test sets.
// Both transports (the desktop's thread, the page's fetch) run exactly these rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/http/AccountFile.h"
#include "platform/backends/http/LeaderboardProtocol.h"
#include "platform/backends/http/ScoreOutbox.h"
#include "services/ServicesTestSupport.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {
using Clock = LeaderboardProtocol::Clock;
using Kind = LeaderboardWorker::Answer::Kind;
using namespace std::chrono_literals;

const std::string kService = "http://127.0.0.1:9000";
// Every request token and log line is checked against this one string, which is also the token
// inside kRegistered. Other accounts in these tests use a different letter, so a mix-up of
// accounts shows.
const std::string kToken(64, 'a');
const std::string kRegistered = R"({"player": 7, "token": ")" + kToken + R"("})";

ServiceReply Status(int status, std::string body = {}) {
    ServiceReply reply;
    reply.outcome = ServiceReply::Outcome::Answered;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// No status at all, unlike a 5xx from Status(): the protocol retries after both, but its line says
// "cannot be reached" here and "answered 503" there.
ServiceReply Unreachable() {
    ServiceReply reply;
    reply.outcome = ServiceReply::Outcome::Unreachable;
    return reply;
}

std::string Exchanged(const ServiceRequest& request) {
    return request.method + " " + request.path;
}

// The test stands in for the transport: it takes a request with Next(), hands the reply to
// Answered(), and Collect() sorts what comes out into answers and log lines. Nothing runs by
// itself and time stands still unless a test moves `now`, so each exchange, its order and its due
// time can be checked exactly.
class LeaderboardProtocolTest : public ::testing::Test {
protected:
    LeaderboardProtocolTest() { Restart(); }

    // A new run of the game on the same data directory, or on a fresh one.
    void Restart() {
        HttpLeaderboardOptions options;
        std::string error;
        options.url = *ServiceUrl::Parse(kService, error);
        options.dataDirectory = Data();
        options.player = "ann";
        // Only the protocol is replaced. The account and outbox files stay in Data(), and
        // `answers` and `lines` keep what the earlier run produced, so a test that counts them
        // must allow for that or use Afresh().
        protocol = std::make_unique<LeaderboardProtocol>(options);
    }

    // The exchange due now, answered with `reply`; what was asked.
    ServiceRequest Answer(const ServiceReply& reply) {
        // Next() does more than look: a request it returns is in flight from then on and must be
        // answered before another can come out.
        std::optional<ServiceRequest> request = protocol->Next(now);
        EXPECT_TRUE(request.has_value()) << "no exchange was due";
        if (!request) {
            return {};
        }
        EXPECT_FALSE(protocol->Next(now).has_value()) << "a second exchange while one is in flight";
        protocol->Answered(reply, now);
        Collect();
        return *request;
    }
    bool NothingDue() {
        // When something is due after all, this takes it and leaves it in flight, so a false
        // result also spoils the exchanges that follow. Collecting afterwards picks up answers
        // given without any exchange, such as a look-up dropped for its board name.
        const bool nothing = !protocol->Next(now).has_value();
        Collect();
        return nothing;
    }
    // Log lines arrive in the same stream as the other answers. They are split here so tests can
    // count each on its own; the order within each list is kept.
    void Collect() {
        for (LeaderboardWorker::Answer& answer : protocol->TakeAnswers()) {
            (answer.kind == Kind::Line ? lines : answers).push_back(std::move(answer));
        }
    }
    // Registers, then answers what the sign-in brings: the screen's rows, the player's own row,
    // and each report an earlier run left unsent with `sent`.
    void SignIn(const ServiceReply& sent = Status(200, R"({"best": 1, "rank": 1})")) {
        protocol->SignIn(now);
        EXPECT_EQ(Exchanged(Answer(Status(201, kRegistered))), "POST /v1/players");
        while (const std::optional<ServiceRequest> request = protocol->Next(now)) {
            const std::string asked = Exchanged(*request);
            // Told apart by the request: the rows come back as an empty list, a POST here can only
            // be a left-over report and gets `sent`, and what remains is the player's own row,
            // where 404 means no score yet.
            protocol->Answered(asked.find("/top?") != std::string::npos ? Status(200, "[]")
                               : request->method == "POST"              ? sent
                                                                        : Status(404),
                               now);
            Collect();
        }
        // Only the answers are forgotten. A line logged during the sign-in stays in `lines` and
        // counts in the test's own checks.
        answers.clear();
    }
    std::string Outbox() const { return ReadFile(ScoreOutbox::FileIn(Data())); }
    // The number goes up before Restart(), because Data() is built from it and the new protocol
    // must be given the new, empty directory.
    void Afresh() {
        ++fresh;
        Restart();
        answers.clear();
        lines.clear();
    }
    std::filesystem::path Data() const { return dir / std::to_string(fresh); }
    // Writes the file behind the protocol's back, as an earlier run would have. Call it before
    // signing in, since the sign-in is what sends left-over reports.
    void LeftUnsent(const UnsentScore& score) const {
        std::string problem;
        ASSERT_TRUE(ScoreOutbox(Data()).Add(kService, score, problem)) << problem;
    }
    std::vector<Kind> Kinds() const {
        std::vector<Kind> kinds;
        for (const auto& answer : answers) {
            kinds.push_back(answer.kind);
        }
        return kinds;
    }

    // Declared before `protocol`, so it is destroyed after it and the directory outlives the
    // object that uses it.
    TempDirectory dir;
    int fresh = 0;
    Clock::time_point now = Clock::time_point{} + 1h;
    std::unique_ptr<LeaderboardProtocol> protocol;
    std::vector<LeaderboardWorker::Answer> answers;
    std::vector<LeaderboardWorker::Answer> lines;
};

TEST_F(LeaderboardProtocolTest, RegistersOnceThenSignsInWithTheKeptTokenAndOpensOnFreshRows) {
    protocol->SignIn(now);
    const ServiceRequest registration = Answer(Status(201, kRegistered));
    EXPECT_EQ(Exchanged(registration), "POST /v1/players");
    EXPECT_EQ(registration.body, R"({"name":"ann"})");
    EXPECT_TRUE(registration.token.empty());
    ASSERT_EQ(Kinds(), std::vector{Kind::SignedIn});
    EXPECT_EQ(answers[0].record->player, "ann");
    EXPECT_EQ(protocol->FileWrites(), 1); // the account, which a page copies out at once

    Answer(Status(200, R"([{"rank": 1, "name": "bob", "score": 90}])"));
    const ServiceRequest own = Answer(Status(200, R"({"score": 40, "rank": 2})"));
    EXPECT_EQ(own.token, kToken);
    // Two exchanges made one Screen: the rows alone give no answer until the player's own row has
    // come as well.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].kind, Kind::Screen);
    EXPECT_EQ(answers[1].screen.top.at(0).player, "bob");
    EXPECT_EQ(answers[1].screen.user->rank, 2);
    EXPECT_TRUE(NothingDue());

    Restart(); // the next run checks the kept token instead of registering again
    protocol->SignIn(now);
    // A 404 for the player's score still proves that the token is known, so it signs in just as a
    // found score would.
    const ServiceRequest check = Answer(Status(404));
    EXPECT_EQ(Exchanged(check), "GET /v1/boards/HighScore/scores/me");
    EXPECT_EQ(check.token, kToken);
    EXPECT_EQ(answers.back().kind, Kind::SignedIn);
    EXPECT_THAT(lines, IsEmpty());
}

TEST_F(LeaderboardProtocolTest, TwoGamesRegisteringAtOnceOnOneDataDirectoryPlayOnOneAccount) {
    protocol->SignIn(now);
    // Taken with Next() instead of Answer() so that the registration stays in flight while the
    // other game's account is written below.
    const std::optional<ServiceRequest> registration = protocol->Next(now);
    ASSERT_TRUE(registration && Exchanged(*registration) == "POST /v1/players");
    // meanwhile the other game's registration was answered and kept
    std::string problem;
    ServiceAccount theirs{"5", "ann", std::string(64, 'c')};
    ASSERT_TRUE(AccountFile(Data()).KeepFirst(kService, theirs, problem)) << problem;
    protocol->Answered(Status(201, kRegistered), now);
    Collect();
    ASSERT_EQ(Kinds(), std::vector{Kind::SignedIn});
    // The account first on disk wins: the token this game was just given is dropped, although its
    // own registration succeeded with 201.
    EXPECT_EQ(AccountFile(Data()).Find(kService, problem)->token, theirs.token);
    // and this game asks with that account's token
    Answer(Status(200, "[]"));
    const ServiceRequest own = Answer(Status(404));
    EXPECT_EQ(Exchanged(own), "GET /v1/boards/HighScore/scores/me");
    EXPECT_EQ(own.token, theirs.token);
}

TEST_F(LeaderboardProtocolTest, AForgottenTokenRegistersAgainOnceAndNoMore) {
    std::string problem;
    ServiceAccount old{"3", "ann", std::string(64, 'b')};
    ASSERT_TRUE(AccountFile(Data()).KeepFirst(kService, old, problem)) << problem;
    protocol->SignIn(now);
    // The kept token is refused, and the same sign-in goes straight on to register, with no wait
    // and no second call to SignIn().
    Answer(Status(401));
    EXPECT_EQ(Exchanged(Answer(Status(201, kRegistered))), "POST /v1/players");
    EXPECT_EQ(Kinds(), std::vector{Kind::SignedIn});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0].line, HasSubstr("no longer knows this player"));

    // a look-up that finds the new token refused too signs in again, but registers no more
    Answer(Status(200, "[]"));
    Answer(Status(404));
    protocol->LookUp(1, "HighScore");
    Answer(Status(401));
    // The refused look-up is given up at once and not held until the new sign-in succeeds.
    EXPECT_EQ(answers.back().kind, Kind::Dropped);
    const ServiceRequest again = Answer(Status(401));
    EXPECT_EQ(Exchanged(again), "GET /v1/boards/HighScore/scores/me");
    EXPECT_TRUE(NothingDue()); // waits for the retry instead
}

TEST_F(LeaderboardProtocolTest, ASignInThatFailsWaitsTwiceAsLongEachTimeUpToTheLongestAndTellsItOnce) {
    protocol->SignIn(now);
    std::vector<double> waits;
    for (int attempt = 0; attempt < 8; ++attempt) {
        Answer(Unreachable());
        ASSERT_TRUE(protocol->WakeAt());
        waits.push_back(std::chrono::duration<double>(*protocol->WakeAt() - now).count());
        // One millisecond early nothing may be due; at exactly WakeAt() the next attempt is, which
        // the Answer() of the next round proves.
        now = *protocol->WakeAt() - 1ms;
        EXPECT_TRUE(NothingDue()) << "tried again before its time";
        now += 1ms;
    }
    // The sixth wait would double from 16 to 32 seconds and is cut to 30, where it stays. Eight
    // failures still give a single line.
    EXPECT_THAT(waits, ElementsAre(1, 2, 4, 8, 16, 30, 30, 30));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0].line, HasSubstr("cannot be reached"));
    // the next success starts the count afresh
    Answer(Status(201, kRegistered));
    EXPECT_EQ(Kinds(), std::vector{Kind::SignedIn});
}

TEST_F(LeaderboardProtocolTest, AReportStaysInTheOutboxUntilTheServiceTakesItOrRefusesItForGood) {
    struct Case {
        ServiceReply reply;
        bool staysUnsent;
        const char* line; // what the one line says, or "" for none
    };
    ServiceReply busy = Status(429);
    busy.retryAfter = 5.0;
    const Case cases[] = {
        {Status(200, R"({"best": 55, "rank": 1})"), false, ""},
        {Status(422, R"({"error": "no"})"), false, "refuses the score 55"},
        {Status(400), false, "refuses the score 55"},
        {Status(503), true, "answered 503"},
        {busy, true, "report less often"},
        {Unreachable(), true, "cannot be reached"},
        {Status(200, "not json"), false, "cannot read"},
    };
    // Each case gets its own directory, so a 55 left unsent by one case cannot be found in the
    // outbox of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Afresh();
        SignIn();
        protocol->Report("HighScore", 55);
        EXPECT_THAT(Outbox(), HasSubstr("55")) << "kept before it is sent";
        const ServiceRequest sent = Answer(c.reply);
        EXPECT_EQ(Exchanged(sent), "POST /v1/boards/HighScore/scores");
        EXPECT_EQ(sent.body, R"({"score":55})");
        // A 2xx settles the report even when its body cannot be read, and 400 or 422 settle it
        // because sending it again would not help. 429, 503 and no connection keep it.
        EXPECT_EQ(Outbox().find("55") != std::string::npos, c.staysUnsent);
        ASSERT_EQ(lines.size(), *c.line ? 1u : 0u);
        if (*c.line) {
            EXPECT_THAT(lines[0].line, HasSubstr(c.line));
        }
        EXPECT_TRUE(NothingDue());
        // A wake-up time is set exactly when something is left to retry; a settled report leaves
        // no timer behind.
        EXPECT_EQ(protocol->WakeAt().has_value(), c.staysUnsent);
    }
}

TEST_F(LeaderboardProtocolTest, AReportThatFailedGoesAgainAfterTheBackOffOrTheServicesRetryAfter) {
    SignIn();
    protocol->Report("HighScore", 55);
    Answer(Status(503));
    EXPECT_EQ(*protocol->WakeAt() - now, 1s);
    now += 1s;
    ServiceReply busy = Status(429);
    busy.retryAfter = 7.0;
    Answer(busy);
    // The 7 seconds named by the service are used in place of the back-off, which had begun at 1
    // second.
    EXPECT_EQ(*protocol->WakeAt() - now, 7s);
    now += 7s;
    protocol->Report("HighScore", 40); // lower than the unsent one: only the best goes
    const ServiceRequest sent = Answer(Status(200, R"({"best": 55, "rank": 1})"));
    EXPECT_EQ(sent.body, R"({"score":55})");
    EXPECT_THAT(Outbox(), Not(HasSubstr("55")));
    EXPECT_EQ(protocol->WakeAt(), std::nullopt);
}

TEST_F(LeaderboardProtocolTest, UnsentReportsGoBeforeTheLookUpsAskedAfterThem) {
    LeftUnsent({"HighScore", 80}); // by an earlier run: it goes before the screen the sign-in asks for
    protocol->SignIn(now);
    Answer(Status(201, kRegistered));
    const ServiceRequest sent = Answer(Status(200, R"({"best": 80, "rank": 1})"));
    EXPECT_EQ(Exchanged(sent), "POST /v1/boards/HighScore/scores");
    EXPECT_EQ(sent.body, R"({"score":80})");
    EXPECT_EQ(Exchanged(Answer(Status(200, "[]"))), "GET /v1/boards/HighScore/top?limit=10");
    Answer(Status(404));

    // the menu after a game asks for the score just reported, and must find it there
    protocol->LookUp(1, "HighScore");
    // Reported after the look-up was asked for, yet sent first. In the other order the look-up
    // would bring back the score from before this game.
    protocol->Report("HighScore", 95);
    EXPECT_EQ(Exchanged(Answer(Status(200, R"({"best": 95, "rank": 1})"))),
              "POST /v1/boards/HighScore/scores");
    EXPECT_EQ(Exchanged(Answer(Status(200, R"({"score": 95, "rank": 1})"))),
              "GET /v1/boards/HighScore/scores/me");
    EXPECT_EQ(answers.back().record->value, 95);
    EXPECT_TRUE(NothingDue());
}

// A 404 is a real answer, a Score without a record, while a 500 drops the look-up. Callers can
// thus tell "no score yet" from "not known".
TEST_F(LeaderboardProtocolTest, LookUpsAreAnsweredByWhatTheServiceSaysAndTheOldestGiveWayPastSixteen) {
    SignIn();
    protocol->LookUp(1, "HighScore");
    Answer(Status(200, R"({"score": 12, "rank": 3})"));
    protocol->LookUp(2, "HighScore");
    Answer(Status(404));
    protocol->LookUp(3, "HighScore");
    Answer(Status(500));
    protocol->LookUp(4, "no such/board");
    EXPECT_TRUE(NothingDue()); // a name that cannot be a board's is never sent
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0].kind, Kind::Score);
    EXPECT_EQ(answers[0].record->value, 12);
    EXPECT_EQ(answers[1].kind, Kind::Score);
    EXPECT_FALSE(answers[1].record);
    EXPECT_EQ(answers[2].kind, Kind::Dropped);
    EXPECT_EQ(answers[3].kind, Kind::Dropped);

    answers.clear();
    // Ids 10 to 26 are seventeen look-ups, and no exchange is taken in between, so all of them
    // wait at once. The seventeenth pushes out the oldest, id 10.
    for (std::uint64_t id = 10; id < 27; ++id) {
        protocol->LookUp(id, "HighScore");
    }
    Collect();
    ASSERT_EQ(Kinds(), std::vector{Kind::Dropped});
    EXPECT_EQ(answers[0].request, 10u);
}

TEST_F(LeaderboardProtocolTest, AtTheStopWhatIsUnsentGetsOneLastTryUnlessTheServiceIsFailing) {
    SignIn();
    protocol->LookUp(1, "HighScore");
    protocol->Report("HighScore", 55);
    protocol->Stop();
    Collect();
    EXPECT_EQ(Kinds(), std::vector{Kind::Dropped}); // a look-up is not served on the way out
    // Stop() does not end the protocol while a report still has its last try ahead; the transport
    // has to go on exchanging until Ended().
    EXPECT_FALSE(protocol->Ended());
    EXPECT_EQ(Exchanged(Answer(Status(503))), "POST /v1/boards/HighScore/scores");
    EXPECT_TRUE(NothingDue()); // one try only
    EXPECT_TRUE(protocol->Ended());
    EXPECT_THAT(Outbox(), HasSubstr("55"));

    Afresh(); // a service that has just failed is not tried again at the stop
    LeftUnsent({"HighScore", 10});
    // The failed left-over starts a back-off that is still running at the stop. The new score
    // therefore gets no try and only stays in the outbox for the next run.
    SignIn(Status(503)); // what the last run left fails
    protocol->Report("HighScore", 60);
    protocol->Stop();
    EXPECT_TRUE(NothingDue());
    EXPECT_TRUE(protocol->Ended());
    EXPECT_THAT(Outbox(), HasSubstr("60"));
}

TEST_F(LeaderboardProtocolTest, AReportOnItsWayAtTheStopIsFinishedAndNothingElseStarts) {
    SignIn();
    protocol->Report("Other", 5);
    protocol->Report("HighScore", 55);
    ASSERT_TRUE(protocol->Next(now)); // the first of two boards
    protocol->FetchScreen("HighScore");
    protocol->Stop();
    // Answered directly, since its request was already taken before the stop; Answer() would ask
    // Next() for another one.
    protocol->Answered(Status(200, R"({"best": 5, "rank": 1})"), now);
    // The second board's report was waiting, not in flight, and still gets its one try once the
    // first is finished. The screen asked for before the stop does not.
    EXPECT_EQ(Answer(Status(200, R"({"best": 5, "rank": 1})")).method, "POST");
    EXPECT_TRUE(NothingDue()); // not the screen
    EXPECT_TRUE(protocol->Ended());
    EXPECT_THAT(Outbox(), Not(HasSubstr("55")));
    EXPECT_THAT(Outbox(), Not(HasSubstr("Other")));
}

TEST_F(LeaderboardProtocolTest, EachKindOfFailureIsToldOnceAndNeverWithTheToken) {
    SignIn();
    protocol->FetchScreen("HighScore");
    Answer(Status(500));
    protocol->FetchScreen("HighScore");
    // Another status but the same kind of failure as the 500, so it adds no line; the first line
    // keeps naming 500.
    Answer(Status(502));
    protocol->FetchScreen("HighScore");
    // Valid JSON, but an object where the rows should be a list, which counts as a reply that
    // cannot be read.
    Answer(Status(200, "{}"));
    protocol->FetchScreen("HighScore");
    Answer(Status(200, "[]"));
    Answer(Status(401));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0].line, HasSubstr("http://127.0.0.1:9000: the service answered 500"));
    EXPECT_THAT(lines[1].line, HasSubstr("cannot read"));
    EXPECT_THAT(lines[2].line, HasSubstr("does not know this player's token"));
    for (const auto& line : lines) {
        EXPECT_THAT(line.line, Not(HasSubstr(kToken)));
    }
    // A failed screen is told only by its log line and gives no Dropped answer, unlike a failed
    // look-up.
    EXPECT_THAT(Kinds(), IsEmpty()); // no screen from a failed look-up of the player's own row
}
} // namespace
