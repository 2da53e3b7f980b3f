// tests/online/StartupTest.cpp — what the service checks before it serves: the schema (migrated
// once by processes starting together, a newer one refused), its command line, and a port or a
// database cluster already in use (refused, the first left serving).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

#include "online/OnlineClient.h"
#include "support/LeaderboardDatabase.h"
#include "support/OnlineService.h"
#include "support/TestCertificates.h"

namespace {

// Four services start on one fresh database from four threads. The version table then has to hold
// each step once, and the logs tell which process did the migrating: the others each say that they
// applied 0 steps.
TEST(Migrations, ProcessesStartingTogetherMigrateOnce) {
    LeaderboardDatabase database;
    std::vector<std::unique_ptr<OnlineService>> services(4);
    std::vector<std::thread> starting;
    // The vector already has its four empty slots, so it never reallocates while threads hold
    // references into it. Each lambda captures the element that `service` names, not the loop
    // variable, so every thread fills its own slot and no lock is needed.
    for (auto& service : services)
        starting.emplace_back([&] { service = std::make_unique<OnlineService>(database); });
    // No slot may be read before its thread is joined. A service that fails to start throws inside
    // its thread, where nothing catches it, and that ends the whole test program.
    for (auto& thread : starting)
        thread.join();

    // Ordered and joined into one string, a step left out shows as a gap and an unexpected one as
    // an extra number.
    const std::string versions =
        database.Sql("SELECT string_agg(version::text, ',' ORDER BY version) FROM schema_version");
    EXPECT_EQ(versions, "1,2,3");
    int migrated = 0;
    for (const auto& service : services) {
        const std::string log = service->Log();
        // A log without any migration line counts as having migrated too, so a process that never
        // reported would push the count past one.
        if (log.find(", applied 0)") == std::string::npos)
            ++migrated;
        EXPECT_EQ(OnlineClient(service->Url()).Health().status, 200);
    }
    // Two would mean that the steps were shared out between processes, and zero that nobody claims
    // them.
    EXPECT_EQ(migrated, 1);
}

TEST(Migrations, ANewerSchemaIsRefusedInOneLine) {
    LeaderboardDatabase database;
    { OnlineService service(database); }
    // The service in the block above has made the tables and is gone by now. A row of 99 lifts the
    // highest version over the 3 this service knows, with no table changed.
    database.Sql("INSERT INTO schema_version (version) VALUES (99)");
    // The process is expected to end by itself, so it is run to its end for its exit code and log
    // instead of being held as a running service. Port 0 lets the system pick a free port, so a
    // port in use can't be the cause of the exit.
    const auto [exitCode, log] =
        OnlineService::RunToEnd({"--listen", "127.0.0.1:0", "--database", database.ConnectionString()});
    EXPECT_EQ(exitCode, 1);
    // The whole log is compared, so a second line or a stack of database errors fails here as
    // well.
    EXPECT_EQ(log, "pullstar-leaderboard: the database's schema is version 99, newer than this service's 3; "
                   "refusing to start\n");
    EXPECT_EQ(database.Sql("SELECT max(version) FROM schema_version"), "99"); // left as it was
}

// Each row pairs a command line with a fragment its refusal must contain. No database is created
// for this test, so every one of these refusals has to come without one.
TEST(CommandLine, RefusesWhatCannotBeServedSafelyInOneLine) {
    const TestCertificates certificates = TestCertificates::Make();
    // The TLS rows use real files wherever the file is not the point: a lone certificate exists,
    // so only its missing partner can be at fault, and the swapped pair exists too, so only the
    // contents are wrong.
    const std::vector<std::pair<std::vector<std::string>, std::string>> table = {
        {{"--listen", "0.0.0.0:8080"}, "plain HTTP only on a loopback address"},
        {{"--listen", "192.168.1.2:8080"}, "plain HTTP only on a loopback address"},
        {{"--listen", "[::]:8080"}, "plain HTTP only on a loopback address"},
        {{"--listen", "8080"}, "expected HOST:PORT"},
        {{"--listen", "127.0.0.1:99999"}, "expected HOST:PORT"},
        {{"--threads", "0"}, "--threads"},
        {{"--database-connections", "0"}, "--database-connections"},
        {{"--tls-cert", certificates.certificate}, "--tls-cert and --tls-key go together"},
        {{"--tls-cert", "/nonexistent.pem", "--tls-key", certificates.key}, "/nonexistent.pem"},
        {{"--tls-cert", certificates.key, "--tls-key", certificates.certificate},
         "cannot load the TLS certificate"},
        {{"--show-statement", "drop"}, "no statement named drop"},
    };
    for (const auto& [arguments, expected] : table) {
        const auto [exitCode, log] = OnlineService::RunToEnd(arguments);
        // The arguments are joined so that a failing row can be told from the others in the
        // output.
        std::string shown;
        for (const auto& argument : arguments)
            shown += argument + " ";
        EXPECT_NE(exitCode, 0) << shown;
        EXPECT_NE(log.find(expected), std::string::npos) << shown << "\n" << log;
        EXPECT_TRUE(log.starts_with("pullstar-leaderboard: ")) << shown << "\n" << log;
        // Together with the prefix check above, exactly one newline means one message and nothing
        // after it.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << shown << "\n" << log;
    }
}

TEST(Tls, ServesHttpsWithTheGivenCertificate) {
    const TestCertificates certificates = TestCertificates::Make({"127.0.0.1", "localhost"});
    LeaderboardDatabase database;
    OnlineService service(database, {"--tls-cert", certificates.certificate, "--tls-key", certificates.key});
    ASSERT_TRUE(service.Url().starts_with("https://127.0.0.1:")) << service.Url();

    OnlineClient client(service.Url());
    // The authority is made for this test, so the client has to be told of it before its first
    // request.
    client.Http().set_ca_cert_path(certificates.authority.c_str());
    client.Http().enable_server_certificate_verification(true);
    const std::string token = client.Register("Secure");
    EXPECT_EQ(client.Report(token, "HighScore", 42).body, (nlohmann::json{{"best", 42}, {"rank", 1}}));

    // plain HTTP to the HTTPS port gets no answer; the service serves on
    OnlineClient plain("http://127.0.0.1:" + std::to_string(service.Port()));
    // Status 0 stands for no HTTP answer at all, as opposed to an error status from the service.
    EXPECT_EQ(plain.Health().status, 0);
    // a client that trusts another CA refuses the certificate
    const TestCertificates other = TestCertificates::Make({"127.0.0.1"});
    // The other authority is made for the same address and the service is the same one, so trust
    // is the only thing that differs from the client that succeeded.
    OnlineClient doubting(service.Url());
    doubting.Http().set_ca_cert_path(other.authority.c_str());
    doubting.Http().enable_server_certificate_verification(true);
    EXPECT_EQ(doubting.Health().status, 0);
    // The first client asks again last, to show that both failed connections left the service
    // working.
    EXPECT_EQ(client.Mine(token, "HighScore").status, 200);
}

// what the first service must still do after the second start: serve, on its database as it was
void ExpectServing(OnlineService& service, const std::string& token) {
    // The token's player must hold 5 as the only best on HighScore.
    EXPECT_TRUE(service.IsRunning());
    // fresh connections each, so a second listener on the port would be handed some of them
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(OnlineClient(service.Url()).Mine(token, "HighScore").body,
                  (nlohmann::json{{"score", 5}, {"rank", 1}}));
    // This raises the best to 6, so a second call with the same token would fail on the 5 expected
    // above.
    EXPECT_EQ(OnlineClient(service.Url()).Report(token, "HighScore", 6).body["best"], 6);
}

TEST(SecondStart, AServiceOnAPortInUseIsRefusedInOneLineAndTheFirstServesOn) {
    LeaderboardDatabase database;
    OnlineService first(database);
    const std::string token = OnlineClient(first.Url()).Register("First");
    OnlineClient(first.Url()).Report(token, "HighScore", 5);
    // Taken before the second start, to be compared once everything is over.
    const std::string firstLog = first.Log();

    const std::string port = std::to_string(first.Port());
    try {
        // The constructor throws when its process exits instead of starting, so reaching the next
        // line is itself the failure.
        OnlineService second(database, {"--listen", "127.0.0.1:" + port});
        ADD_FAILURE() << "a second service started on port " << port << ": " << second.Log();
    } catch (const std::runtime_error& refused) {
        EXPECT_THAT(refused.what(),
                    ::testing::EndsWith("exited (1) instead of starting: pullstar-leaderboard: "
                                        "cannot listen on http://127.0.0.1:" +
                                        port + ": Address already in use\n"));
    }
    ExpectServing(first, token);
    // Compared after the requests of ExpectServing, so neither the refused start nor those
    // requests may add a line.
    EXPECT_EQ(first.Log(), firstLog);
}

TEST(SecondStart, AClusterThatRunsIsNotStartedOrCreatedAgain) {
    LeaderboardDatabase database;
    OnlineService service(database);
    const std::string token = OnlineClient(service.Url()).Register("Kept");
    OnlineClient(service.Url()).Report(token, "HighScore", 5);
    const std::string pid = database.PostmasterPid();
    // Without a PID the comparison further down would hold between two empty strings and prove
    // nothing.
    ASSERT_FALSE(pid.empty());
    const std::string serverLog = database.ServerLog();

    const std::string dir = database.Directory();
    const std::pair<std::string, std::string> table[] = {
        {"start", "leaderboard-cluster: start: the cluster in " + dir +
                      " is already running (postmaster PID " + pid + "); stop it first\n"},
        {"create", "leaderboard-cluster: create: " + dir + " is not empty\n"},
    };
    for (const auto& [command, line] : table) {
        const auto [exitCode, output] = database.TryCluster(command);
        EXPECT_EQ(exitCode, 1) << command;
        EXPECT_EQ(output, line) << command;
    }
    // The same PID shows that the server was neither stopped nor replaced by either command.
    EXPECT_EQ(database.PostmasterPid(), pid);
    // A running server may write more, so only the part that was there before has to be unchanged;
    // the new part is searched for FATAL by itself.
    EXPECT_EQ(database.ServerLog().substr(0, serverLog.size()), serverLog);
    EXPECT_THAT(database.ServerLog().substr(serverLog.size()), ::testing::Not(::testing::HasSubstr("FATAL")));
    ExpectServing(service, token);
    EXPECT_THAT(service.Log(), ::testing::Not(::testing::HasSubstr("cannot reach the database")));
}

} // namespace
