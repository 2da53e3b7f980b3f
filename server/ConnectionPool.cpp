/*
 * Hands out database connections up to a fixed number and tracks whether the database answers.
 * Run, in the header, calls Take, then Open if it got no connection, and ends each attempt with
 * Give. The mutex guards free and idle together; stateMutex guards changes of reachability, so
 * logging one does not hold up Take or Give.
 */
#include "server/ConnectionPool.h"

#include "server/ServiceLog.h"

ConnectionPool::ConnectionPool(std::string connectionString, size_t size, Setup setup)
    : connectionString(std::move(connectionString)), setup(std::move(setup)), free(size) {}

// Waits without a time limit for a slot. Null means the slot is held but the caller must open the
// connection.
std::unique_ptr<pqxx::connection> ConnectionPool::Take() {
    std::unique_lock lock(mutex);
    freed.wait(lock, [&] { return free > 0; });
    --free;
    if (idle.empty())
        return nullptr;
    std::unique_ptr<pqxx::connection> connection = std::move(idle.back());
    idle.pop_back();
    return connection;
}

// Null returns just the slot, which is how a broken connection is dropped without shrinking the
// pool.
void ConnectionPool::Give(std::unique_ptr<pqxx::connection> connection) {
    {
        const std::lock_guard lock(mutex);
        ++free;
        if (connection)
            idle.push_back(std::move(connection));
    }
    // Notified after unlocking, so the woken thread does not run into a held mutex.
    freed.notify_one();
}

std::unique_ptr<pqxx::connection> ConnectionPool::Open() {
    auto connection = std::make_unique<pqxx::connection>(connectionString);
    setup(*connection);
    return connection;
}

bool ConnectionPool::IsConnectionLost(const pqxx::failure& error, const pqxx::connection& connection) {
    if (dynamic_cast<const pqxx::broken_connection*>(&error) || !connection.is_open())
        return true;
    // the server ending the session (57P01 admin shutdown and friends) or a connection error (08)
    const auto* sqlError = dynamic_cast<const pqxx::sql_error*>(&error);
    if (!sqlError)
        return false;
    const std::string& state = sqlError->sqlstate();
    return state.starts_with("57P") || state.starts_with("08");
}

namespace {
std::string FirstLine(const std::string& text) {
    const std::string line = text.substr(0, text.find('\n'));
    return line.empty() ? "no reason given" : line;
}
} // namespace

void ConnectionPool::NoteReachable(Clock::time_point began) {
    // a plain read first: every request passes here, and a lock would make them queue
    if (reachable.load(std::memory_order_relaxed))
        return;
    const std::lock_guard lock(stateMutex);
    // Tested again under the lock, since another thread may have changed the state in between.
    if (reachable || began < lastChange)
        return;
    reachable = true;
    lastChange = Clock::now();
    ServiceLog::Line("the database answers again");
}

void ConnectionPool::NoteUnreachable(Clock::time_point began, const std::string& reason) {
    const std::lock_guard lock(stateMutex);
    // With the state already unreachable, further failures add no log lines.
    if (!reachable || began < lastChange)
        return;
    reachable = false;
    lastChange = Clock::now();
    ServiceLog::Line("cannot reach the database: " + FirstLine(reason));
}
