// server/main.cpp — pullstar-leaderboard: migrates the schema, then serves until SIGTERM.
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <thread>

#include "server/ConnectionPool.h"
#include "server/LeaderboardService.h"
#include "server/Schema.h"
#include "server/ScoreStore.h"
#include "server/ServiceLog.h"
#include "server/ServiceOptions.h"

namespace {

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Migrates under the advisory lock; returns how many migrations ran, or -1 with a line written.
int MigrateSchema(const ServiceOptions& options) {
    try {
        pqxx::connection connection(options.database);
        return Schema::Migrate(connection);
    } catch (const SchemaTooNew& error) {
        ServiceLog::Line(error.what());
    } catch (const pqxx::broken_connection& error) {
        ServiceLog::Line("cannot reach the database: " + FirstLine(error.what()));
    } catch (const std::exception& error) {
        ServiceLog::Line("cannot migrate the schema: " + FirstLine(error.what()));
    }
    return -1;
}

// SIGTERM and SIGINT are taken by one thread that asks the server to stop, so no request thread
// is ever interrupted.
sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

} // namespace

int main(int argc, char** argv) {
    ServiceOptions options;
    if (const auto exitCode = options.Parse(argc, argv))
        return *exitCode;
    if (!options.showStatement.empty()) {
        const auto sql = ScoreStore::Statement(options.showStatement);
        if (!sql) {
            ServiceLog::Line("--show-statement: no statement named " + options.showStatement);
            return 2;
        }
        std::cout << *sql;
        return 0;
    }

    const sigset_t stopSignals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // an unreachable host fails a request in seconds, not in the minutes of TCP's own retries
    setenv("PGCONNECT_TIMEOUT", "3", 0);

    // the certificate and the port first: what the command line got wrong is said before the
    // database is touched
    const int connections = options.databaseConnections > 0 ? options.databaseConnections : options.threads;
    ConnectionPool pool(options.database, static_cast<size_t>(connections), ScoreStore::Prepare);
    LeaderboardService service(options, pool);
    const int port = options.migrateOnly ? 0 : service.Bind();
    if (port < 0)
        return 1;
    const int applied = MigrateSchema(options);
    if (applied < 0)
        return 1;
    if (options.migrateOnly) {
        ServiceLog::Line("schema at version " + std::to_string(Schema::CurrentVersion()) + " (applied " +
                         std::to_string(applied) + ")");
        return 0;
    }

    std::atomic<int> stoppedBy{0};
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        stoppedBy = signal;
        service.Stop();
    });
    stopper.detach();

    ServiceLog::Line("listening on " + options.Url(port) + " (" + std::to_string(options.threads) +
                     " threads, schema version " + std::to_string(Schema::CurrentVersion()) + ", applied " +
                     std::to_string(applied) + ")");
    service.Serve();
    if (stoppedBy == 0) {
        ServiceLog::Line("stopped: the listening socket failed");
        return 1;
    }
    ServiceLog::Line(std::string("stopped on ") + (stoppedBy == SIGINT ? "SIGINT" : "SIGTERM"));
    return 0;
}
