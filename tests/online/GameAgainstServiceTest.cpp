// tests/online/GameAgainstServiceTest.cpp — the game as the service's client, through real
// PostgreSQL and real HTTP: registering, reporting and reading back with the game's own lines,
// TLS with a CA made for the test, a certificate for another name refused without a network, the
// service down at the start, killed in the middle of a run, and behind a proxy that is slow or
// answers junk. The bot plays; what it scores is what the board must hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>

#include "support/Cli.h"
#include "support/LeaderboardDatabase.h"
#include "support/LoopbackProxy.h"
#include "support/OnlineService.h"
#include "support/TestCertificates.h"
#include "support/WaitFor.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The scores of the bot's games, from its "game N (seed S): score X, ..." lines.
std::vector<long long> Scores(const std::string& err) {
    std::vector<long long> scores;
    const std::string marker = "): score ";
    for (const std::string& text : Lines(err)) {
        const std::size_t at = text.find(marker);
        if (text.rfind("game ", 0) == 0 && at != std::string::npos) {
            scores.push_back(std::stoll(text.substr(at + marker.size())));
        }
    }
    return scores;
}

long long Best(const std::vector<long long>& scores) {
    return scores.empty() ? -1 : *std::max_element(scores.begin(), scores.end());
}

int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

class GameAgainstService : public testing::Test {
protected:
    ~GameAgainstService() override { std::filesystem::remove_all(dir); }

    CliResult Play(const std::string& url, const std::string& more) {
        return RunPullstar("--headless --autoplay --player ann --data-dir " + dir + " --leaderboard-url " +
                           url + " " + more);
    }
    // ann's best on HighScore as the database has it (-1: none)
    long long StoredBest() {
        const std::string best =
            database.Sql("SELECT coalesce(max(s.score), -1) FROM scores s JOIN players p ON "
                         "p.id = s.player WHERE p.name = 'ann' AND s.board = 'HighScore'");
        return std::stoll(best);
    }
    int Players() { return std::stoi(database.Sql("SELECT count(*) FROM players")); }

    LeaderboardDatabase database;
    std::string dir = MakeTempDir("online-game");
};

TEST_F(GameAgainstService, RegistersReportsAndReadsTheBestBackWithTheGamesLines) {
    OnlineService service{database};
    const CliResult run = Play(service.Url(), "--games 3 --seed 2");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<long long> scores = Scores(run.err);
    ASSERT_EQ(scores.size(), 3u) << run.err;
    // the first game's menu finds no score; the next ones find the best so far
    EXPECT_THAT(run.out, HasSubstr("You don't have any score reported to leaderboard HighScore"));
    EXPECT_THAT(run.out, HasSubstr("Your score is: " + std::to_string(scores[0])));
    EXPECT_EQ(StoredBest(), Best(scores));
    EXPECT_EQ(Count(run.out, "User logged in successfully."), 1);

    // a second player: the two ranked by their bests, ties to who got there first (ann)
    const std::string other = MakeTempDir("online-other");
    const CliResult bob = RunPullstar("--headless --autoplay --games 1 --seed 5 --player bob --data-dir " +
                                      other + " --leaderboard-url " + service.Url());
    ASSERT_EQ(bob.exitCode, 0) << bob.err;
    std::filesystem::remove_all(other);
    const long long annBest = Best(scores);
    const long long bobBest = Best(Scores(bob.err));
    const std::string annLine = " ann " + std::to_string(annBest);
    const std::string bobLine = " bob " + std::to_string(bobBest);
    const CliResult shown = RunPullstar("--show-leaderboard --leaderboard-url " + service.Url());
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const std::vector<std::string> ranked = annBest >= bobBest
                                                ? std::vector<std::string>{"1" + annLine, "2" + bobLine}
                                                : std::vector<std::string>{"1" + bobLine, "2" + annLine};
    EXPECT_EQ(Lines(shown.out), ranked);
    // the account stays the player's: the second run of ann signs in without registering
    const int before = Players();
    ASSERT_EQ(Play(service.Url(), "--games 1 --seed 9").exitCode, 0);
    EXPECT_EQ(Players(), before);
}

TEST_F(GameAgainstService, OverTlsWithATestCaTheGameSignsInAndReports) {
    const TestCertificates made = TestCertificates::Make({"localhost", "127.0.0.1"});
    OnlineService service{database, {"--tls-cert", made.certificate, "--tls-key", made.key}};
    ASSERT_EQ(service.Url().rfind("https://", 0), 0u) << service.Url();
    const CliResult run = Play(service.Url(), "--games 2 --seed 3 --leaderboard-ca " + made.authority);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("User logged in successfully."));
    EXPECT_THAT(run.err, Not(HasSubstr("pullstar: leaderboard:")));
    EXPECT_EQ(StoredBest(), Best(Scores(run.err)));
    std::filesystem::remove_all(made.directory);
}

TEST_F(GameAgainstService, ACertificateForAnotherNameIsRefusedAndNothingReachesTheService) {
    if (std::system("unshare -n true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no network namespaces here (unshare -n)";
    }
    const TestCertificates made = TestCertificates::Make({"elsewhere.test"});
    // the service and the game share a network of their own with nothing but loopback in it
    const std::string script =
        "ip link set lo up; " + std::string(PULLSTAR_LEADERBOARD_BINARY) +
        " --listen 127.0.0.1:18443 --database \"" + database.ConnectionString() + "\" --tls-cert " +
        made.certificate + " --tls-key " + made.key + " 2>" + dir + "/service.log & " +
        "for i in $(seq 1200); do grep -q listening " + dir + "/service.log && break; sleep 0.05; done; " +
        PULLSTAR_BINARY + " --headless --autoplay --games 2 --seed 3 --player ann --data-dir " + dir +
        " --leaderboard-url https://127.0.0.1:18443 --leaderboard-ca " + made.authority + " >" + dir +
        "/out 2>" + dir + "/err; code=$?; kill $!; wait; exit $code";
    std::ofstream(dir + "/run.sh") << script;
    const int status = std::system(("unshare -n sh " + dir + "/run.sh").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream errFile(dir + "/err");
    const std::string err{std::istreambuf_iterator<char>(errFile), {}};
    EXPECT_EQ(Count(err, "pullstar: leaderboard:"), 1) << err;
    EXPECT_THAT(err, HasSubstr("certificate is refused"));
    EXPECT_EQ(Scores(err).size(), 2u) << err;
    EXPECT_EQ(Players(), 0);
    std::filesystem::remove_all(made.directory);
}

TEST_F(GameAgainstService, AServiceDownAtTheStartIsSignedInToWhenItComesBack) {
    OnlineService service{database};
    LoopbackProxy proxy; // refusing every connection: to the game, the service is down
    CliResult run;
    std::thread game([&] { run = Play(proxy.Url(), "--games 20 --seed 4"); });
    // it comes back once the game has found it down
    EXPECT_TRUE(WaitFor([&] { return proxy.Connections() > 0; }));
    proxy.Forward(service.Port());
    game.join();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // the proxy takes each connection and drops it: one line for that, however many tries
    EXPECT_EQ(Count(run.err, "pullstar: leaderboard:"), 1) << run.err;
    EXPECT_EQ(Count(run.out, "User logged in successfully."), 1);
    EXPECT_GE(StoredBest(), 0);
}

TEST_F(GameAgainstService, AScoreReportedWhileTheServiceIsKilledReachesItAfterItsRestart) {
    LoopbackProxy proxy;
    auto first = std::make_unique<OnlineService>(database);
    proxy.Forward(first->Port());
    CliResult run;
    std::atomic<bool> played{false};
    std::thread game([&] {
        run = Play(proxy.Url(), "--games 12 --seed 6");
        played = true;
    });
    // killed once the first score is in, while the game plays on
    EXPECT_TRUE(WaitFor([&] { return played || StoredBest() >= 0; }, std::chrono::minutes(5)));
    first->Kill();
    const bool killedMidRun = !played;
    game.join();
    EXPECT_TRUE(killedMidRun) << "twelve games ended before the service had the first score";
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<long long> scores = Scores(run.err);
    ASSERT_EQ(scores.size(), 12u);

    OnlineService second{database};
    proxy.Forward(second.Port());
    const CliResult next = Play(proxy.Url(), "--games 1 --seed 7");
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(StoredBest(), std::max(Best(scores), Best(Scores(next.err))));
    std::ifstream outbox(dir + "/leaderboard-outbox.json");
    const std::string unsent{std::istreambuf_iterator<char>(outbox), {}};
    EXPECT_THAT(unsent, Not(HasSubstr("HighScore"))) << unsent;
}

TEST_F(GameAgainstService, AProxyThatIsSlowOrAnswersJunkNeverChangesThePlay) {
    OnlineService service{database};
    const std::string embedded = MakeTempDir("online-embedded");
    const CliResult reference =
        RunPullstar("--headless --autoplay --games 3 --seed 8 --player ann --data-dir " + embedded);
    std::filesystem::remove_all(embedded);
    struct Case {
        const char* what;
        LoopbackProxy::Mode mode;
        int delayMs;
        const char* line;
    };
    const Case cases[] = {
        // long after the 2 s the game waits, however late the machine runs its watchdog
        {"answers after the timeout", LoopbackProxy::Mode::Slow, 30000, "no answer within 2 s"},
        {"answers junk", LoopbackProxy::Mode::Junk, 0, "pullstar: leaderboard:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        LoopbackProxy proxy;
        proxy.Forward(service.Port());
        proxy.SetMode(c.mode, std::chrono::milliseconds(c.delayMs));
        const CliResult run = Play(proxy.Url(), "--games 3 --seed 8");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Scores(run.err), Scores(reference.err));
        EXPECT_THAT(run.err, HasSubstr(c.line));
        // one line per kind of failure, however many requests failed
        std::vector<std::string> told;
        for (const std::string& line : Lines(run.err)) {
            if (line.rfind("pullstar: leaderboard:", 0) == 0) {
                told.push_back(line);
            }
        }
        std::sort(told.begin(), told.end());
        EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end()) << run.err;
        EXPECT_LE(told.size(), 3u) << run.err;
        EXPECT_THAT(run.out, Not(HasSubstr("User logged in successfully.")));
    }
}

} // namespace
