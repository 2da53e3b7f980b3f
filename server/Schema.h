// server/Schema.h — the database's tables, brought up to date when a service starts. Every
// change is a numbered migration recorded in `schema_version`; the whole upgrade runs in one
// transaction under an advisory lock, so processes starting together migrate once and the others
// find it done.
#pragma once
#include <pqxx/pqxx>
#include <stdexcept>

// The database was migrated by a newer service: this one refuses to touch it.
class SchemaTooNew : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Schema {
public:
    // The version this service writes and reads.
    static int CurrentVersion();

    // Applies the missing migrations up to `version` (an older one only to make, in a test, a
    // database as an earlier release left it); returns how many it applied. Throws SchemaTooNew
    // when the database is newer than this service.
    static int Migrate(pqxx::connection& connection, int version = CurrentVersion());
};
