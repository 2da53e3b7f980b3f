// server/ConnectionPool.h — database connections shared by the request threads. Connections
// are opened when first needed; one that breaks (PostgreSQL restarted, the network dropped) is
// thrown away and the work tried once more on a fresh one, so the service recovers by itself
// once the database answers again.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <pqxx/pqxx>
#include <stdexcept>
#include <string>
#include <vector>

// The database cannot be reached right now: the request is answered 503.
class DatabaseUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ConnectionPool {
public:
    using Setup = std::function<void(pqxx::connection&)>;

    // At most `size` connections at once; `setup` runs on each new connection.
    ConnectionPool(std::string connectionString, size_t size, Setup setup);

    // Runs `work(connection)` and returns what it returns; throws DatabaseUnavailable when no
    // connection could be had, and lets every other error through.
    template <class Work> auto Run(Work&& work) -> decltype(work(std::declval<pqxx::connection&>()));

    bool IsReachable() const { return reachable; }

private:
    std::unique_ptr<pqxx::connection> Take();
    void Give(std::unique_ptr<pqxx::connection> connection);
    std::unique_ptr<pqxx::connection> Open();
    static bool IsConnectionLost(const pqxx::failure& error, const pqxx::connection& connection);
    using Clock = std::chrono::steady_clock;
    // A request's outcome changes the state only when the request began after the last change:
    // an answer that was on its way before the database went away does not say it is back.
    void NoteReachable(Clock::time_point began);
    void NoteUnreachable(Clock::time_point began, const std::string& reason);

    const std::string connectionString;
    const Setup setup;
    std::mutex mutex;
    std::condition_variable freed;
    std::vector<std::unique_ptr<pqxx::connection>> idle;
    size_t free; // connections that may still be taken, open or not
    std::atomic<bool> reachable{true};
    std::mutex stateMutex;
    Clock::time_point lastChange{};
};

template <class Work>
auto ConnectionPool::Run(Work&& work) -> decltype(work(std::declval<pqxx::connection&>())) {
    const Clock::time_point began = Clock::now();
    for (int attempt = 1;; ++attempt) {
        std::unique_ptr<pqxx::connection> connection = Take();
        try {
            if (!connection)
                connection = Open();
            auto result = work(*connection);
            Give(std::move(connection));
            NoteReachable(began);
            return result;
        } catch (const pqxx::failure& error) {
            const bool lost = !connection || IsConnectionLost(error, *connection);
            Give(lost ? nullptr : std::move(connection));
            if (!lost)
                throw;
            if (attempt == 2) {
                NoteUnreachable(began, error.what());
                throw DatabaseUnavailable(error.what());
            }
        } catch (...) {
            Give(std::move(connection));
            throw;
        }
    }
}
