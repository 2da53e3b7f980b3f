// platform/backends/sqlite/SqliteSettingsStore.cpp
#include "platform/backends/sqlite/SqliteSettingsStore.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <system_error>

#include "platform/backends/sqlite/SqliteDatabase.h"

namespace {
// Keeps integer and float settings in one SQLite table, with a map beside it as the working copy.
// A setter changes the map, marks the key unsaved and runs Sync, which writes the pending keys in
// one transaction. A getter refreshes the map from the file first, except for a pending key or
// when the database epoch has moved, and then answers from the map. An epoch other than the one
// last seen makes Sync merge file and map before it writes.
const char* const kCreateSql = "CREATE TABLE settings ("
                               " key TEXT PRIMARY KEY NOT NULL,"
                               " value NOT NULL CHECK (typeof(value) IN ('integer', 'real'))"
                               ") WITHOUT ROWID";

std::optional<SettingValue> ValueAt(const SqliteStatement& row, int column) {
    if (row.IsInteger(column)) {
        // SQLite integers have 64 bits, so a stored 3000000000 comes back as 2147483647 instead of
        // wrapping in the cast.
        constexpr std::int64_t lowest = std::numeric_limits<int>::min();
        constexpr std::int64_t highest = std::numeric_limits<int>::max();
        const std::int64_t value = row.Integer(column);
        return SettingValue::Int(static_cast<int>(value < lowest    ? lowest
                                                  : value > highest ? highest
                                                                    : value));
    }
    if (row.IsFloat(column)) {
        return SettingValue::Float(static_cast<float>(row.Float(column)));
    }
    // Text, a blob or NULL cannot be a setting; callers skip the row and keep what the map holds.
    return std::nullopt;
}

int StoreValue(sqlite3* db, const std::string& key, const SettingValue& value) {
    // The value column has no declared type, so SQLite converts nothing: 1.0 stays a real and 1 an
    // integer, which is how ValueAt tells them apart.
    SqliteStatement upsert(db, "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                               "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    upsert.Bind(1, key);
    if (value.IsFloat()) {
        upsert.Bind(2, static_cast<double>(value.floatValue));
    } else {
        upsert.Bind(2, static_cast<std::int64_t>(value.intValue));
    }
    // Bind failures surface here too, so the caller needs only this one code to abandon its
    // transaction.
    return upsert.Run();
}
} // namespace

SqliteSettingsStore::SqliteSettingsStore(const std::filesystem::path& dataDirectory, LogSink log,
                                         std::chrono::milliseconds busyTimeout, SqliteDatabase::Access access)
    : database(std::make_unique<SqliteDatabase>(FileIn(dataDirectory),
                                                SqliteDatabase::Schema{"settings store", kCreateSql},
                                                std::move(log), busyTimeout, access)) {
    // seenEpoch starts at 0, so a file that has opened counts as new and all its usable rows are
    // loaded into the map.
    Sync();
}

SqliteSettingsStore::~SqliteSettingsStore() {
    // A last try for writes that found the file busy.
    Sync();
}

std::filesystem::path SqliteSettingsStore::FileIn(const std::filesystem::path& dataDirectory) {
    return dataDirectory / "settings.db";
}

bool SqliteSettingsStore::HasKey(const std::string& key) const {
    return Find(key).has_value();
}

int SqliteSettingsStore::GetInt(const std::string& key, int fallback) const {
    const std::optional<SettingValue> value = Find(key);
    return value ? value->AsInt() : fallback;
}

float SqliteSettingsStore::GetFloat(const std::string& key, float fallback) const {
    const std::optional<SettingValue> value = Find(key);
    return value ? value->AsFloat() : fallback;
}

void SqliteSettingsStore::SetInt(const std::string& key, int value) {
    Write(key, SettingValue::Int(value));
}

void SqliteSettingsStore::SetFloat(const std::string& key, float value) {
    Write(key, SettingValue::Float(value));
}

void SqliteSettingsStore::Save() {
    // Pending keys must be committed first, since a checkpoint moves only committed writes.
    Sync();
    database->Checkpoint();
}

std::vector<std::pair<std::string, std::string>> SqliteSettingsStore::Entries() const {
    // After an epoch move the map answers alone. Merging is left to Sync, which also marks the
    // held keys for writing.
    if (FileIsCurrent()) {
        database->Read([this](sqlite3* db) {
            SqliteStatement rows(db, "SELECT key, value FROM settings");
            int rc = SQLITE_OK;
            while ((rc = rows.Step()) == SQLITE_ROW) {
                const std::string key = rows.Text(0);
                // A pending key is newer here than in the file, so its row must not overwrite the
                // map.
                if (const std::optional<SettingValue> value = ValueAt(rows, 1);
                    value && !unsaved.contains(key)) {
                    values[key] = *value;
                }
            }
            return rc == SQLITE_DONE ? SQLITE_OK : rc;
        });
    }
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [key, value] : values) {
        entries.emplace_back(key, value.Text());
    }
    return entries;
}

std::optional<SettingValue> SqliteSettingsStore::Find(const std::string& key) const {
    if (FileIsCurrent() && !unsaved.contains(key)) {
        database->Read([&](sqlite3* db) {
            SqliteStatement row(db, "SELECT value FROM settings WHERE key = ?1");
            row.Bind(1, key);
            const int rc = row.Step();
            // A key without a row is no error: the map is left alone, and a value it already holds
            // is still returned.
            if (rc == SQLITE_ROW) {
                if (const std::optional<SettingValue> value = ValueAt(row, 0)) {
                    values[key] = *value;
                }
            }
            return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
        });
    }
    const auto found = values.find(key);
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

void SqliteSettingsStore::Write(const std::string& key, const SettingValue& value) {
    // The map comes before the mark because Sync looks up each unsaved key with values.at(), which
    // throws for a missing one.
    values[key] = value;
    unsaved.insert(key);
    Sync();
}

// Brings the file and this run's copy together. When a file became usable since the last look
// (the first open, a busy one that opened later, a fresh one after a damaged one was set aside),
// everything held here is written to it and everything else in it is read. Then every pending
// write goes in one transaction.
void SqliteSettingsStore::Sync() {
    // A second round only when the write itself reopened or replaced the file.
    for (int round = 0; round < 2; ++round) {
        if (!FileIsCurrent()) {
            // The file may be a fresh, empty one, so everything held is marked for writing. On the
            // first open the map is empty and nothing is marked.
            for (const auto& [key, value] : values) {
                unsaved.insert(key);
            }
            database->Read([this](sqlite3* db) {
                SqliteStatement rows(db, "SELECT key, value FROM settings");
                int rc = SQLITE_OK;
                while ((rc = rows.Step()) == SQLITE_ROW) {
                    if (const std::optional<SettingValue> value = ValueAt(rows, 1)) {
                        // What this run holds wins: with 3 in the map and 5 in the file, the 3
                        // stays and is written below.
                        values.try_emplace(rows.Text(0), *value);
                    }
                }
                return rc == SQLITE_DONE ? SQLITE_OK : rc;
            });
            // Taken after the read, so an epoch move during it counts as seen.
            seenEpoch = database->Epoch();
        }
        // With nothing pending no transaction is begun, so a plain open takes no write lock.
        if (unsaved.empty()) {
            return;
        }
        const bool written = database->Write([this](sqlite3* db) {
            for (const std::string& key : unsaved) {
                if (const int rc = StoreValue(db, key, values.at(key)); rc != SQLITE_OK) {
                    return rc;
                }
            }
            return SQLITE_OK;
        });
        if (written) {
            // Cleared only after a commit. After a failure every key stays pending for the next
            // Sync, as the transaction landed none of them.
            unsaved.clear();
        }
        // If the epoch moved during the write, the file now in use may lack keys that were not
        // pending, so another round marks the whole map.
        if (FileIsCurrent()) {
            return;
        }
    }
}

bool SqliteSettingsStore::FileIsCurrent() const {
    return database->Epoch() == seenEpoch;
}

std::filesystem::path DefaultDataDirectory(bool make) {
    std::filesystem::path base;
    const char* const dataHome = std::getenv("XDG_DATA_HOME");
    // A relative value such as "data" is ignored, as it would depend on where the game was
    // started.
    if (dataHome && *dataHome && std::filesystem::path(dataHome).is_absolute()) {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            // The entry belongs to the C library and is not freed.
            const passwd* const user = getpwuid(getuid());
            home = user ? user->pw_dir : nullptr;
        }
        base = home ? std::filesystem::path(home) / ".local" / "share" : std::filesystem::path(".");
    }
    const std::filesystem::path directory = base / "pullstar";
    std::error_code error; // a directory that cannot be made is reported by the store that opens it
    if (make) {
        std::filesystem::create_directories(directory, error);
    }
    return directory;
}
