// tests/online/LeaderboardServiceTest.cpp — the service's answers, through real PostgreSQL and
// real HTTP: registration, keeping the best, ranks and ties, the top list, tokens, CORS.
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

#include "online/OnlineClient.h"
#include "support/LeaderboardDatabase.h"
#include "support/OnlineService.h"
#include "support/WaitFor.h"

namespace {

// Drives the service over HTTP and compares status codes, headers and whole JSON bodies, turning
// to SQL where the stored rows themselves matter. Each test has its own database and service, so
// ranks and counts start from an empty board. A player is a token from Register, which Report and
// Mine then present; a report answers with the best score and rank, so most ranking rules are
// checked straight from the replies. The rate limit and shutdown tests add threads and hold them
// at known points, so that their outcome does not hang on timing.
class LeaderboardService : public testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the service needs the database,
    // and the client needs the service's URL.
    LeaderboardDatabase database;
    OnlineService service{database};
    OnlineClient client{service.Url()};
};

// The body of a player's own standing. Bodies are compared whole, so an extra or missing key fails
// as well as a wrong value.
nlohmann::json Standing(long long score, long long rank) {
    return {{"score", score}, {"rank", rank}};
}
// The body that answers a report. It names the score "best", since the number may come from an
// earlier, better report.
nlohmann::json Best(long long score, long long rank) {
    return {{"best", score}, {"rank", rank}};
}

TEST_F(LeaderboardService, KeepsEachPlayersBestAndRanksIt) {
    const std::string ann = client.Register("Ann");
    // A registered player without a score on the board gets 404, not a standing of zero.
    EXPECT_EQ(client.Mine(ann, "HighScore").status, 404);

    EXPECT_EQ(client.Report(ann, "HighScore", 120).body, Best(120, 1));
    EXPECT_EQ(client.Report(ann, "HighScore", 80).body, Best(120, 1)); // a worse game changes nothing
    EXPECT_EQ(client.Mine(ann, "HighScore").body, Standing(120, 1));

    const std::string bob = client.Register("Bob");
    // 90 is below Ann's 120, so Bob is second. His 300 then puts him first and moves Ann to second
    // without a report of hers.
    EXPECT_EQ(client.Report(bob, "HighScore", 90).body, Best(90, 2));
    EXPECT_EQ(client.Report(bob, "HighScore", 300).body, Best(300, 1));
    EXPECT_EQ(client.Mine(ann, "HighScore").body, Standing(120, 2));

    // boards are apart
    EXPECT_EQ(client.Mine(bob, "Weekly").status, 404);
    // Ann is second on HighScore but first here, as ranks count only the scores of the same board.
    EXPECT_EQ(client.Report(ann, "Weekly", 5).body, Best(5, 1));
    EXPECT_EQ(client.Mine(bob, "HighScore").body, Standing(300, 1));
}

TEST_F(LeaderboardService, TiesRankByWhoGotThereFirst) {
    const std::string first = client.Register("First");
    const std::string second = client.Register("Second");
    const std::string third = client.Register("Third");
    // Registration order is the reverse of scoring order for First and Second, so a tie broken by
    // account age would show up here.
    EXPECT_EQ(client.Report(second, "HighScore", 50).body, Best(50, 1));
    EXPECT_EQ(client.Report(first, "HighScore", 40).body, Best(40, 2));
    EXPECT_EQ(client.Report(first, "HighScore", 50).body, Best(50, 2)); // reached 50 after Second
    EXPECT_EQ(client.Report(third, "HighScore", 50).body, Best(50, 3));
    EXPECT_EQ(client.Report(second, "HighScore", 50).body, Best(50, 1)); // the same again keeps its time

    const OnlineAnswer top = client.Top("HighScore");
    ASSERT_EQ(top.status, 200);
    // The array order counts in this comparison, the order of keys inside an object does not. Tied
    // players get ranks 1, 2 and 3, not a shared rank.
    EXPECT_EQ(top.body, nlohmann::json::parse(R"([{"rank":1,"name":"Second","score":50},
                                                  {"rank":2,"name":"First","score":50},
                                                  {"rank":3,"name":"Third","score":50}])"));
    EXPECT_EQ(client.Mine(third, "HighScore").body, Standing(50, 3));
}

TEST_F(LeaderboardService, TopListsTheBestInOrderUpToTheLimit) {
    EXPECT_EQ(client.Top("HighScore").body, nlohmann::json::array());
    // Scores rise with each player, from 10 for p1 to 120 for p12, so the list must come back in
    // the reverse of the order of insertion.
    for (int i = 1; i <= 12; ++i)
        client.Report(client.Register("p" + std::to_string(i)), "HighScore", i * 10);

    // Without a limit ten entries come back. The tenth best is 120 - 9 * 10 = 30, which belongs to
    // p3.
    const nlohmann::json tenBest = client.Top("HighScore").body;
    ASSERT_EQ(tenBest.size(), 10u);
    EXPECT_EQ(tenBest.front(), (nlohmann::json{{"rank", 1}, {"name", "p12"}, {"score", 120}}));
    EXPECT_EQ(tenBest.back(), (nlohmann::json{{"rank", 10}, {"name", "p3"}, {"score", 30}}));
    EXPECT_EQ(client.Top("HighScore", "?limit=2").body.size(), 2u);
    // A limit above the number of players returns all twelve.
    EXPECT_EQ(client.Top("HighScore", "?limit=100").body.size(), 12u);
}

TEST_F(LeaderboardService, ScoresSpanTheWholeInt64Range) {
    const std::string low = client.Register("Low");
    const std::string high = client.Register("High");
    // The lowest value must count as a real score, and a passage through double would round
    // INT64_MAX up to 2^63, so exact equality shows that neither end is lost.
    EXPECT_EQ(client.Report(low, "HighScore", INT64_MIN).body, Best(INT64_MIN, 1));
    EXPECT_EQ(client.Report(high, "HighScore", INT64_MAX).body, Best(INT64_MAX, 1));
    EXPECT_EQ(client.Mine(low, "HighScore").body, Standing(INT64_MIN, 2));
}

TEST_F(LeaderboardService, TokensAreRandomAndStoredOnlyAsTheirHash) {
    const std::string a = client.Register("A");
    const std::string b = client.Register("A"); // names need not be unique
    EXPECT_NE(a, b);
    // Lower-case hex only, and 64 digits stand for 32 bytes.
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](char c) { return std::isxdigit(c) && !std::isupper(c); }));
    EXPECT_EQ(a.size(), 64u);
    // Decodes the token to its raw bytes and looks for them anywhere inside the stored column,
    // which must not contain them.
    EXPECT_EQ(database.Sql("SELECT count(*) FROM players WHERE position(decode('" + a +
                           "', 'hex') IN token_hash) > 0"),
              "0");
    // The hash is taken over the 32 decoded bytes, not over the 64 characters of text. Exactly one
    // row matches although two players are named A.
    EXPECT_EQ(
        database.Sql("SELECT count(*) FROM players WHERE token_hash = sha256(decode('" + a + "', 'hex'))"),
        "1");
}

TEST_F(LeaderboardService, MissingMalformedAndUnknownTokensAreRefusedAlike) {
    const std::string known = client.Register("Known");
    client.Report(known, "HighScore", 10);
    // Well formed, with the right length and alphabet, so only the lookup can refuse it.
    const std::string unknown = std::string(64, 'a');
    // In order: no header, no token, another scheme, 63 digits, 65 digits, letters outside hex,
    // and a token nobody was given.
    const std::vector<httplib::Headers> refused = {
        {},
        {{"Authorization", "Bearer"}},
        {{"Authorization", "Basic " + known}},
        {{"Authorization", "Bearer " + known.substr(1)}},
        {{"Authorization", "Bearer " + known + "0"}},
        {{"Authorization", "Bearer " + std::string(64, 'G')}},
        {{"Authorization", "Bearer " + unknown}},
    };
    for (const auto& headers : refused) {
        const std::string shown = headers.empty() ? "(none)" : headers.begin()->second;
        // 99 would beat the stored 10, so a report let through by mistake would change the
        // standing read at the end.
        const OnlineAnswer report =
            client.Send("POST", "/v1/boards/HighScore/scores", headers, R"({"score": 99})");
        EXPECT_EQ(report.status, 401) << shown;
        EXPECT_EQ(report.Header("WWW-Authenticate"), "Bearer") << shown;
        EXPECT_EQ(client.Send("GET", "/v1/boards/HighScore/scores/me", headers).status, 401) << shown;
    }
    EXPECT_EQ(client.Mine(known, "HighScore").body, Standing(10, 1)); // nothing was stored
}

TEST_F(LeaderboardService, ReportsBeyondTenASecondPerTokenWait) {
    const std::string busy = client.Register("Busy");
    const std::string calm = client.Register("Calm");
    // twenty reports at once, each on a connection already open, so they all arrive within the
    // same second however slowly the machine runs up to the start
    constexpr int reports = 20;
    std::vector<std::unique_ptr<OnlineClient>> senders;
    for (int i = 0; i < reports; ++i) {
        senders.push_back(std::make_unique<OnlineClient>(service.Url()));
        // Keep-alive holds the connection opened by the health request below, so the later report
        // spends no time on connecting.
        senders.back()->Http().set_keep_alive(true);
        ASSERT_EQ(senders.back()->Health().status, 200);
    }
    // Sized before the threads start, and each thread writes only its own slot, so no lock is
    // needed. Growing it meanwhile would move the slots.
    std::vector<OnlineAnswer> answers(reports);
    // A starting gate: each thread adds itself to ready and spins on go, and the main thread opens
    // it once all twenty are there.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < reports; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (!go)
                std::this_thread::yield();
            answers[i] = senders[i]->Report(busy, "HighScore", i);
        });
    }
    ASSERT_TRUE(WaitFor([&] { return ready == reports; }));
    go = true;
    // The joins must come before the answers are read, as they make the threads' writes visible
    // here.
    for (auto& thread : threads)
        thread.join();
    const auto accepted =
        std::count_if(answers.begin(), answers.end(), [](const OnlineAnswer& a) { return a.status == 200; });
    // Twenty reports against a limit of ten leave exactly ten accepted. The loop below requires
    // the others to be 429 with a Retry-After of one second.
    EXPECT_EQ(accepted, 10);
    for (const OnlineAnswer& answer : answers) {
        EXPECT_TRUE(answer.status == 200 || answer.status == 429) << answer.status;
        if (answer.status == 429) {
            EXPECT_EQ(answer.Header("Retry-After"), "1");
        }
    }
    EXPECT_EQ(client.Report(calm, "HighScore", 1).status, 200); // another token is not held back
    // a second after the last report taken, there is room again
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // The sleep of 1100 ms is the one-second window plus 100 ms to spare.
    EXPECT_EQ(client.Report(busy, "HighScore", 1000).status, 200);
}

TEST_F(LeaderboardService, HealthAnswersWhileTheDatabaseDoes) {
    const OnlineAnswer health = client.Health();
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, (nlohmann::json{{"status", "ok"}}));
}

TEST_F(LeaderboardService, StopsCleanlyOnSigtermWithOneLine) {
    // The log is read after Stop returns, so the closing line can be expected in it.
    EXPECT_EQ(service.Stop(), 0);
    const std::string log = service.Log();
    EXPECT_NE(log.find("pullstar-leaderboard: listening on " + service.Url()), std::string::npos) << log;
    EXPECT_NE(log.find("pullstar-leaderboard: stopped on SIGTERM\n"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log; // listening, stopped
}

TEST_F(LeaderboardService, AReportInFlightAtSigtermIsAnsweredBeforeTheServiceStops) {
    const std::string token = client.Register("Late");
    client.Report(token, "HighScore", 10);
    // The player's row held by another session until the test lets go, so the report waits inside
    // the service; each step waits for the database to show the one before it.
    database.Sql("CREATE TABLE let_go (done boolean)");
    // The transaction locks the only score row, then polls let_go every 10 ms and keeps the lock
    // until COMMIT. The table must exist before this starts, or the loop's query would fail. Under
    // PostgreSQL's default isolation each pass sees rows committed meanwhile, which is how the
    // insert below ends the wait.
    auto holder = std::async(std::launch::async, [&] {
        return database.Sql(
            "SET application_name = 'holder'; BEGIN; SELECT 1 FROM scores FOR UPDATE;"
            " DO $$ BEGIN WHILE NOT EXISTS (SELECT 1 FROM let_go) LOOP PERFORM pg_sleep(0.01);"
            " END LOOP; END $$; COMMIT;");
    });
    // Counts database sessions matching a condition, which lets the test see what each one is
    // waiting for.
    const auto sessions = [&](const std::string& where) {
        return std::stoi(database.Sql("SELECT count(*) FROM pg_stat_activity WHERE " + where));
    };
    // The sleep comes after the SELECT ... FOR UPDATE, so a session seen sleeping already holds
    // the row lock.
    ASSERT_TRUE(
        WaitFor([&] { return sessions("application_name = 'holder' AND wait_event = 'PgSleep'") == 1; }));
    auto report = std::async(std::launch::async, [&] { return client.Report(token, "HighScore", 20); });
    // The counting query contains the same INSERT text itself. The condition on Lock keeps it from
    // being counted, since it is running and not blocked.
    ASSERT_TRUE(WaitFor(
        [&] { return sessions("wait_event_type = 'Lock' AND query LIKE '%INSERT INTO scores%'") == 1; }));
    // Runs on its own thread because the report cannot finish until the lock is released further
    // down, and the main thread has to do that.
    auto stopped = std::async(std::launch::async, [&] { return service.Stop(); });
    // the service has taken the signal once it no longer accepts connections
    EXPECT_TRUE(WaitFor([&] { return OnlineClient(service.Url()).Health().status == 0; }));
    // Released only after the service has stopped accepting connections, so the report is surely
    // still open when the shutdown begins.
    database.Sql("INSERT INTO let_go VALUES (true)");

    const OnlineAnswer answer = report.get();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, Best(20, 1));
    EXPECT_EQ(stopped.get(), 0);
    holder.get();
    // The score went from 10 to 20 in the one existing row, so the answer was backed by a
    // committed write.
    EXPECT_EQ(database.Sql("SELECT score FROM scores"), "20");
}

class CorsService : public testing::Test {
protected:
    LeaderboardDatabase database;
    OnlineService service{
        database, {"--allow-origin", "http://127.0.0.1:*", "--allow-origin", "https://pullstar.example"}};
    OnlineClient client{service.Url()};

    // Sends what a browser asks before a cross-origin POST that carries a token and a JSON body.
    OnlineAnswer Preflight(const std::string& origin) {
        return client.Send("OPTIONS", "/v1/boards/HighScore/scores",
                           {{"Origin", origin},
                            {"Access-Control-Request-Method", "POST"},
                            {"Access-Control-Request-Headers", "authorization, content-type"}});
    }
};

TEST_F(CorsService, AnswersPreflightsOfAllowedOriginsOnly) {
    for (const std::string origin :
         {"http://127.0.0.1:5173", "http://127.0.0.1:80", "https://pullstar.example"}) {
        const OnlineAnswer answer = Preflight(origin);
        EXPECT_EQ(answer.status, 204) << origin;
        // The reply repeats the caller's own origin, not the pattern that admitted it.
        EXPECT_EQ(answer.Header("Access-Control-Allow-Origin"), origin);
        EXPECT_NE(answer.Header("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
        EXPECT_NE(answer.Header("Access-Control-Allow-Methods").find("POST"), std::string::npos);
    }
    // Near misses, in order: no port, a letter after the port, a longer host that starts alike, an
    // allowed origin with a suffix, http in place of https, and the literal "null" that browsers
    // send for opaque origins.
    for (const std::string origin : {"http://127.0.0.1", "http://127.0.0.1:80x", "http://127.0.0.10:80",
                                     "https://pullstar.example.evil", "http://pullstar.example", "null"}) {
        const OnlineAnswer answer = Preflight(origin);
        EXPECT_EQ(answer.status, 403) << origin;
        EXPECT_EQ(answer.Header("Access-Control-Allow-Origin"), "") << origin;
    }
}

TEST_F(CorsService, MarksAnswersToAllowedOrigins) {
    const OnlineAnswer allowed =
        client.Send("GET", "/v1/boards/HighScore/top", {{"Origin", "http://127.0.0.1:8000"}});
    EXPECT_EQ(allowed.status, 200);
    EXPECT_EQ(allowed.Header("Access-Control-Allow-Origin"), "http://127.0.0.1:8000");
    // Tells caches that the answer depends on the Origin header, so one stored for this page is
    // not handed to another.
    EXPECT_EQ(allowed.Header("Vary"), "Origin");
    const OnlineAnswer other =
        client.Send("GET", "/v1/boards/HighScore/top", {{"Origin", "http://evil.example"}});
    EXPECT_EQ(other.status, 200); // the browser, not the service, withholds it from the page
    EXPECT_EQ(other.Header("Access-Control-Allow-Origin"), "");
}

TEST(LeaderboardServiceWithoutCors, SetsNoCorsHeaders) {
    LeaderboardDatabase database;
    OnlineService service(database);
    OnlineClient client(service.Url());
    const OnlineAnswer answer =
        client.Send("GET", "/v1/boards/HighScore/top", {{"Origin", "http://127.0.0.1:8000"}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.Header("Access-Control-Allow-Origin"), "");
    // With no origin allowed at all, a preflight is refused, while the plain GET above is still
    // served.
    EXPECT_EQ(client.Send("OPTIONS", "/v1/players", {{"Origin", "http://127.0.0.1:8000"}}).status, 403);
}

} // namespace
