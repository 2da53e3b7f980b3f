// tests/services/SqliteSettingsStoreTest.cpp — the settings store on real SQLite files: what it
// keeps, what it survives, and what it does with files it did not expect.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <memory>
#include <random>
#include <thread>

#include "platform/backends/sqlite/LocalLeaderboard.h"
#include "platform/backends/sqlite/SqliteSettingsStore.h"
#include "platform/core/Time.h"
#include "services/ServicesTestSupport.h"

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using namespace std::chrono_literals;

namespace {

// A second connection to the same file, as another instance of the game or another program.
class RawConnection {
public:
    // sqlite3_open creates a missing file once something is written, which MakeWithSql relies on.
    // No busy timeout is set, so a statement that meets another connection's lock fails at once.
    explicit RawConnection(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    }
    // Closing rolls back an open transaction and releases its locks. The test of a store that is
    // busy at opening ends the lock this way.
    ~RawConnection() { sqlite3_close(db); }
    // A copy would close the same handle a second time.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // The string may hold several statements separated by semicolons. They run in order and the
    // first error stops them and is returned.
    int Exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
    // Returns the first column of the first row as text. A failed prepare, a result without rows
    // and a NULL all give an empty string, so the caller cannot tell them apart.
    std::string Scalar(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string text;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
            // The text belongs to the statement, so it is copied before sqlite3_finalize frees it.
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        return text;
    }

private:
    sqlite3* db = nullptr;
};

class SqliteSettingsStoreTest : public ::testing::Test {
protected:
    // Each call opens a store of its own on the same directory, so a second call shows what really
    // reached the file. In `Open()->GetInt(...)` the store lives until the end of that statement.
    // The sink points into `log`, which the stores must not outlive, and their lines all gather
    // there.
    std::unique_ptr<SqliteSettingsStore> Open(std::chrono::milliseconds busyTimeout = 2s) {
        return std::make_unique<SqliteSettingsStore>(dir.Path(), log.Sink(), busyTimeout);
    }
    std::filesystem::path StoreFile() const { return dir / "settings.db"; }

    TempDirectory dir;
    CapturedLog log;
};

// --- keeping values ---

TEST_F(SqliteSettingsStoreTest, KeysAreAbsentUntilWritten) {
    const auto store = Open();
    EXPECT_FALSE(store->HasKey("volume"));
    EXPECT_EQ(store->GetInt("playcount"), 0);
    EXPECT_EQ(store->GetInt("playcount", 7), 7);
    EXPECT_EQ(store->GetFloat("volume"), 0.0f);
    EXPECT_THAT(store->Entries(), IsEmpty());

    // The written value equals the default, so HasKey has to look for presence and not for a value
    // other than zero.
    store->SetInt("playcount", 0);
    EXPECT_TRUE(store->HasKey("playcount"));
    EXPECT_FALSE(store->HasKey("volume"));
    EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(SqliteSettingsStoreTest, ValuesComeBackExactlyAfterReopening) {
    struct Case {
        std::string key;
        SettingValue value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"int.zero", SettingValue::Int(0), "0"},
        {"int.negative", SettingValue::Int(-1), "-1"},
        {"int.max", SettingValue::Int(INT_MAX), "2147483647"},
        {"int.min", SettingValue::Int(INT_MIN), "-2147483648"},
        {"float.one", SettingValue::Float(1.0f), "1.0"},
        {"float.zero", SettingValue::Float(0.0f), "0.0"},
        {"float.tenth", SettingValue::Float(0.1f), "0.1"},
        {"float.tiny", SettingValue::Float(1e-7f), "1.0e-07"},
        {"float.huge", SettingValue::Float(3.4e38f), "3.4e+38"},
    };
    {
        // The block destroys this store, so the reads below come from the file and not from its
        // memory.
        const auto store = Open();
        for (const Case& c : cases) {
            ApplySetting(*store, {c.key, c.value});
        }
    }
    const auto store = Open();
    const auto entries = store->Entries();
    ASSERT_THAT(entries, SizeIs(cases.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.value.IsFloat()) {
            // Exact equality, no tolerance: the float has to come back with the same bits, even
            // for 0.1.
            EXPECT_EQ(store->GetFloat(c.key), c.value.floatValue);
        } else {
            EXPECT_EQ(store->GetInt(c.key), c.value.intValue);
        }
        EXPECT_NE(std::find(entries.begin(), entries.end(), std::pair{c.key, c.text}), entries.end());
    }
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
}

TEST_F(SqliteSettingsStoreTest, LastWriteOfAKeyWinsIncludingItsKind) {
    {
        const auto store = Open();
        store->SetInt("volume", 1);
        // The key changes from integer to float. Reading "0.25" after reopening shows that the new
        // kind replaced the old one along with the value.
        store->SetFloat("volume", 0.25f);
        store->SetInt("tutorial", 1);
        store->SetInt("tutorial", 0);
    }
    const auto store = Open();
    EXPECT_THAT(store->Entries(), ElementsAre(std::pair<std::string, std::string>{"tutorial", "0"},
                                              std::pair<std::string, std::string>{"volume", "0.25"}));
}

TEST_F(SqliteSettingsStoreTest, KeysAreStoredVerbatimWhateverTheyHoldInside) {
    // The length 10 is passed because a plain literal would end at the NUL and leave "nul". Keys
    // that hold quotes or SQL would break a store that pasted them into its statements.
    const std::vector<std::string> keys = {
        "it's", "\"quoted\"", "x'); DROP TABLE settings; --", "%s%n",
        "",     "ключ 鍵",    std::string("nul\0inside", 10), "line\nbreak",
    };
    {
        const auto store = Open();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Values start at 1, since an absent key reads as 0 and would pass for the first key
            // otherwise.
            store->SetInt(keys[i], static_cast<int>(i) + 1);
        }
    }
    const auto store = Open();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(::testing::PrintToString(keys[i]));
        EXPECT_EQ(store->GetInt(keys[i]), static_cast<int>(i) + 1);
    }
    // One entry per key: no two keys were merged, as would happen if one were cut at its NUL or
    // newline.
    EXPECT_THAT(store->Entries(), SizeIs(keys.size()));
    EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(SqliteSettingsStoreTest, AnotherInstanceSeesEachWriteAtOnce) {
    // Two games on one data directory: each counts its finished game on top of the other's.
    const auto first = Open();
    const auto second = Open();
    first->SetInt("playcount", first->GetInt("playcount") + 1);
    // Trace: the first store reads 0 and writes 1, then the second has to read that 1 and write 2.
    // A store that kept the values it saw at opening would write 1 here and lose a game.
    second->SetInt("playcount", second->GetInt("playcount") + 1);
    EXPECT_EQ(first->GetInt("playcount"), 2);
    EXPECT_TRUE(second->HasKey("playcount"));
    EXPECT_THAT(first->Entries(), ElementsAre(std::pair<std::string, std::string>{"playcount", "2"}));
}

// --- durability ---

TEST_F(SqliteSettingsStoreTest, EveryWriteSurvivesTheProcessBeingKilledRightAfter) {
    // Empties the stdio buffers so that the child does not inherit a copy of pending output.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Never destroyed, never saved: the write has to be on disk when SetInt returns.
        auto* store = new SqliteSettingsStore(dir.Path(), [](const std::string&) {});
        store->SetInt("playcount", 5);
        store->SetFloat("volume", 0.5f);
        // SIGKILL cannot be caught, so no destructor, exit handler or Save gets to run.
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Makes sure the child really died by a signal. Had it ended normally, the test would prove
    // nothing about being killed.
    ASSERT_TRUE(WIFSIGNALED(status));

    // Opened after waitpid, so the child's connection is gone and the values can only come from
    // what it left on disk.
    const auto store = Open();
    EXPECT_EQ(store->GetInt("playcount"), 5);
    EXPECT_EQ(store->GetFloat("volume"), 0.5f);
    EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(SqliteSettingsStoreTest, SaveMovesEverythingIntoTheDatabaseFileItself) {
    // What a power cut leaves is the database file: after Save it must hold every value without
    // the write-ahead log beside it.
    const auto store = Open();
    // The store stays open across both copies. SQLite moves the log into the database file when
    // the last connection closes, so closing it here would hide what Save does.
    store->SetInt("playcount", 3);
    TempDirectory before;
    // Copies the database file alone, without the "-wal" file beside it, which is how a store that
    // lost its log would look.
    std::filesystem::copy_file(StoreFile(), before / "settings.db");
    store->Save();
    TempDirectory after;
    std::filesystem::copy_file(StoreFile(), after / "settings.db");

    EXPECT_FALSE(SqliteSettingsStore(before.Path(), log.Sink()).HasKey("playcount"))
        << "before Save the value lives in the log only";
    EXPECT_EQ(SqliteSettingsStore(after.Path(), log.Sink()).GetInt("playcount"), 3);
}

// --- files that are not what the store expects ---

struct ForeignFile {
    // The name becomes the last part of the test's name, so it has to be unique and made of
    // letters and digits. `make` is given the full path at which the store will look for its file.
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    std::string reason; // what the log line says was wrong
};

// GoogleTest finds this overload by argument type and prints the name in place of a dump of the
// object's bytes.
void PrintTo(const ForeignFile& file, std::ostream* out) {
    *out << file.name;
}

std::string RandomBytes(std::size_t count) {
    // Seeded anew on each call, so the bytes are the same every time and a short result is the
    // beginning of a longer one.
    std::mt19937 generator(8);
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator());
    }
    return bytes;
}

// The connection closes on return, before a store opens the file. A failed ASSERT leaves this
// function but not the calling test.
void MakeWithSql(const std::filesystem::path& file, const std::string& sql) {
    RawConnection connection(file);
    ASSERT_EQ(connection.Exec(sql), SQLITE_OK);
}

// The base fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SqliteSettingsStoreForeignFileTest : public SqliteSettingsStoreTest,
                                           public ::testing::WithParamInterface<ForeignFile> {};

TEST_P(SqliteSettingsStoreForeignFileTest, IsSetAsideWithOneLineAndAFreshStoreIsMade) {
    GetParam().make(StoreFile());
    // Read before the store opens, as the comparison below needs the bytes from before the rename.
    const std::string original = ReadFile(StoreFile());

    const auto store = Open();

    ASSERT_THAT(log.lines, SizeIs(1));
    const std::vector<std::string> names = dir.Names();
    const auto setAside = std::find_if(
        names.begin(), names.end(), [](const std::string& n) { return n.starts_with("settings.damaged-"); });
    // The name is dereferenced in the checks below, so the test has to stop if none was found.
    ASSERT_NE(setAside, names.end()) << ::testing::PrintToString(names);
    // MatchesRegex needs the whole name to match: eight digits, a dash, six digits and ".db", with
    // nothing after them.
    EXPECT_THAT(*setAside, ::testing::MatchesRegex(R"(settings\.damaged-[0-9]{8}-[0-9]{6}\.db)"));
    EXPECT_THAT(log.lines[0], AllOf(HasSubstr(StoreFile().string()), HasSubstr((dir / *setAside).string()),
                                    HasSubstr(GetParam().reason), Not(HasSubstr("\n"))));
    EXPECT_EQ(ReadFile(dir / *setAside), original) << "the old file is kept as it was";

    EXPECT_FALSE(store->HasKey("volume"));
    store->SetFloat("volume", 1.0f);
    // A second store on the same directory finds the value and logs nothing more, so the
    // replacement file is a valid store and is not set aside in turn.
    EXPECT_EQ(Open()->GetFloat("volume"), 1.0f);
    EXPECT_THAT(log.lines, SizeIs(1));
}

// The reasons follow from how far a file gets. Text and noise fail at the signature. HeaderOnly
// has the 16 signature bytes, NUL included, plus 84 random ones: 100 bytes, the length of an
// SQLite header, so it is recognised and then found damaged. The last three are sound databases
// with the wrong tables. The closing lambda turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Files, SqliteSettingsStoreForeignFileTest,
    ::testing::Values(
        ForeignFile{"RandomBytes", [](const auto& file) { WriteFile(file, RandomBytes(9000)); },
                    "not a database"},
        ForeignFile{"Text", [](const auto& file) { WriteFile(file, "volume=1.0\nplaycount=3\n"); },
                    "not a database"},
        ForeignFile{
            "HeaderOnly",
            [](const auto& file) { WriteFile(file, std::string("SQLite format 3\0", 16) + RandomBytes(84)); },
            "damaged"},
        ForeignFile{"DamagedTable",
                    [](const auto& file) {
                        {
                            // The block closes the store before the file is read, so the 50 values
                            // have moved from the log into the database file.
                            SqliteSettingsStore store(file.parent_path(), [](const std::string&) {});
                            for (int i = 0; i < 50; ++i) {
                                store.SetInt("key" + std::to_string(i), i);
                            }
                        }
                        std::string bytes = ReadFile(file);
                        ASSERT_GE(bytes.size(), 8192u);
                        // Replaces 64 bytes with 64 others, so the size stays the same. The first
                        // 4096 bytes keep their valid header, which means the damage lies beyond
                        // what a look at the header would find.
                        bytes.replace(4096, 64, RandomBytes(64)); // the settings table's page
                        WriteFile(file, bytes);
                    },
                    "damaged"},
        ForeignFile{
            "AnotherProgramsTables",
            [](const auto& file) { MakeWithSql(file, "CREATE TABLE players (id INTEGER, name TEXT)"); },
            "another schema"},
        ForeignFile{"SettingsTableWithOtherColumns",
                    [](const auto& file) {
                        // The table has the expected name, so a check for the name alone would
                        // accept this file.
                        MakeWithSql(file, "CREATE TABLE settings (name TEXT, number INTEGER, kind TEXT)");
                    },
                    "another schema"},
        ForeignFile{"TheGamesLeaderboardFile",
                    [](const auto& file) {
                        // The game's own kind of file, with the wrong name: only its tables differ.
                        {
                            LocalLeaderboard board(file.parent_path(), "alice", [](const std::string&) {},
                                                   {.signInDelay = 0.0});
                            board.InitialiseRuntime();
                            board.Update(0);
                            board.Update(Time::ToTicks(0.1));
                            // Sign-in takes place over the two updates at 0 and 0.1 seconds. The
                            // score is reported only once that is done, so that the board has
                            // something to store.
                            ASSERT_TRUE(board.IsInitialised());
                            board.ReportScore(120, "HighScore");
                        }
                        // The board's scope has ended, so its file is closed before it is moved to
                        // the settings file's name.
                        std::filesystem::rename(LocalLeaderboard::FileIn(file.parent_path()), file);
                    },
                    "another schema"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SqliteSettingsStoreTest, ItsCompanionFilesGoAsideWithIt) {
    WriteFile(StoreFile(), RandomBytes(4096));
    // SQLite looks for a log and an index under these names next to settings.db. Left behind, they
    // would be taken for those of the fresh database.
    WriteFile(dir / "settings.db-wal", "wal bytes");
    WriteFile(dir / "settings.db-shm", "shm bytes");

    const auto store = Open();

    ASSERT_THAT(log.lines, SizeIs(1));
    std::vector<std::string> names = dir.Names();
    // Drops the fresh store's own files, which leaves what was set aside. The names are sorted and
    // the main file's name is a prefix of the other two, so it comes first as names[0].
    std::erase_if(names, [](const std::string& n) { return n.starts_with("settings.db"); });
    ASSERT_THAT(names, SizeIs(3)) << "the old file and its two companions";
    EXPECT_EQ(ReadFile(dir / (names[0] + "-wal")), "wal bytes") << "the log is kept as it was";
    EXPECT_TRUE(std::filesystem::exists(dir / (names[0] + "-shm"))); // only an index, rebuilt from the log
}

TEST_F(SqliteSettingsStoreTest, ASecondDamagedFileInTheSameSecondDoesNotReplaceTheFirst) {
    WriteFile(StoreFile(), "first damaged file");
    // The store is destroyed at the end of this statement, so the file is closed before the next
    // line writes over it.
    Open();
    WriteFile(StoreFile(), "second damaged file");
    Open();

    ASSERT_THAT(log.lines, SizeIs(2));
    std::vector<std::string> contents;
    for (const std::string& name : dir.Names()) {
        if (name.starts_with("settings.damaged-")) {
            contents.push_back(ReadFile(dir / name));
        }
    }
    // Both contents have to be there. The order is left open, because the names given within one
    // second need not sort by age.
    EXPECT_THAT(contents, ::testing::UnorderedElementsAre("first damaged file", "second damaged file"));
}

TEST_F(SqliteSettingsStoreTest, AnEmptyFileIsAFreshStoreNotDamage) {
    // What a crash during the very first launch can leave.
    WriteFile(StoreFile(), "");
    const auto store = Open();
    store->SetInt("playcount", 1);
    EXPECT_EQ(Open()->GetInt("playcount"), 1);
    EXPECT_THAT(log.lines, IsEmpty());
    // No name begins with "settings.damaged-", so nothing was set aside.
    EXPECT_THAT(dir.Names(), ::testing::Each(::testing::StartsWith("settings.db")));
}

// --- stores that cannot be written ---

struct Unwritable {
    // fileMode is applied only where storeExists is true. The modes are set by the user who then
    // opens the store and owns the files, so the owner's digit is the one that counts.
    std::string name;
    bool storeExists;
    std::filesystem::perms directoryMode;
    std::filesystem::perms fileMode;
};

void PrintTo(const Unwritable& store, std::ostream* out) {
    *out << store.name;
}

class SqliteSettingsStoreUnwritableTest : public SqliteSettingsStoreTest,
                                          public ::testing::WithParamInterface<Unwritable> {};

TEST_P(SqliteSettingsStoreUnwritableTest, LogsOneLineAndPlaysOnWithWhatItHolds) {
    using std::filesystem::perms;
    const Unwritable& param = GetParam();
    if (param.storeExists) {
        // Written before the rights are taken away. The block closes the store, so its log is in
        // the file by the time `before` is read.
        SqliteSettingsStore earlier(dir.Path(), log.Sink());
        earlier.SetInt("playcount", 4);
        earlier.SetFloat("volume", 0.5f);
    }
    const std::string before = param.storeExists ? ReadFile(StoreFile()) : std::string();

    // The body runs in a child process, so its changes to `log` do not reach the parent; that is
    // why the log is checked inside. False means the test was skipped and there is nothing left to
    // compare.
    if (!RunAsUnprivileged(dir.Path(), [&] {
            if (param.storeExists) {
                std::filesystem::permissions(StoreFile(), param.fileMode);
            }
            std::filesystem::permissions(dir.Path(), param.directoryMode);
            {
                const auto store = Open();
                if (param.storeExists) {
                    EXPECT_EQ(store->GetInt("playcount"), 4);
                    EXPECT_EQ(store->GetFloat("volume"), 0.5f);
                }
                // Three writes and a Save all fail to reach the disk, yet one line in total may be
                // logged. The reads that follow have to be answered from memory.
                store->SetInt("playcount", 5);
                store->SetInt("tutorial", 0);
                store->Save();
                store->SetInt("explosions", 1);
                EXPECT_EQ(store->GetInt("playcount"), 5);
                EXPECT_EQ(store->GetInt("tutorial"), 0);
                EXPECT_TRUE(store->HasKey("explosions"));
            }
            std::filesystem::permissions(dir.Path(), perms::owner_all);
            ASSERT_THAT(log.lines, SizeIs(1));
            EXPECT_THAT(log.lines[0], HasSubstr(StoreFile().string()));
        })) {
        return;
    }

    if (param.storeExists) {
        // Back in the parent, after the child has ended. The child set playcount to 5, but the
        // file must still hold the bytes written with 4.
        EXPECT_EQ(ReadFile(StoreFile()), before) << "an unwritable store is never set aside nor changed";
    }
}

// In 0555 the directory can be read and entered, but no file can be created in it, not even a log
// beside the database. In 0444 the file can be read only. 0755 and 0644 leave the owner's write
// right in place, so each row blocks just what its name says.
INSTANTIATE_TEST_SUITE_P(
    Stores, SqliteSettingsStoreUnwritableTest,
    ::testing::Values(
        Unwritable{"ReadOnlyDirectory", true, std::filesystem::perms(0555), std::filesystem::perms(0644)},
        Unwritable{"ReadOnlyFile", true, std::filesystem::perms(0755), std::filesystem::perms(0444)},
        Unwritable{"ReadOnlyDirectoryAndFile", true, std::filesystem::perms(0555),
                   std::filesystem::perms(0444)},
        Unwritable{"ReadOnlyDirectoryWithoutStore", false, std::filesystem::perms(0555),
                   std::filesystem::perms(0644)}),
    [](const auto& info) { return info.param.name; });

TEST_F(SqliteSettingsStoreTest, ADataDirectoryThatCannotBeMadeLogsOneLine) {
    if (!RunAsUnprivileged(dir.Path(), [&] {
            // The missing "pullstar" directory would have to be created inside this one, which no
            // longer allows it.
            std::filesystem::permissions(dir.Path(), std::filesystem::perms(0555));
            SqliteSettingsStore store(dir / "pullstar", log.Sink());
            store.SetInt("playcount", 1);
            EXPECT_EQ(store.GetInt("playcount"), 1);
            std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
            ASSERT_THAT(log.lines, SizeIs(1));
            EXPECT_THAT(log.lines[0], HasSubstr((dir / "pullstar").string()));
        })) {
        return;
    }
}

TEST_F(SqliteSettingsStoreTest, AFullDiskKeepsWritesUntilThereIsRoomAgain) {
    // Going over the file size limit raises SIGXFSZ, which ends a process by default. When it is
    // ignored, the write fails with an error the store can handle. Both the signal setting and the
    // limit stay in the child.
    RunInChild([] { signal(SIGXFSZ, SIG_IGN); },
               [&] {
                   const auto store = Open();
                   store->SetInt("playcount", 1);

                   // No file may grow: the log cannot take another transaction.
                   rlimit limit{};
                   getrlimit(RLIMIT_FSIZE, &limit);
                   // Only the soft limit drops to 0. The hard limit is kept, because an ordinary
                   // user could not raise it again afterwards.
                   const rlimit full{0, limit.rlim_max};
                   setrlimit(RLIMIT_FSIZE, &full);
                   store->SetInt("playcount", 2);
                   store->SetFloat("volume", 0.75f);
                   // The disk still holds 1 at this point, so 2 has to come from memory.
                   EXPECT_EQ(store->GetInt("playcount"), 2);
                   ASSERT_THAT(log.lines, SizeIs(1));
                   EXPECT_THAT(log.lines[0], HasSubstr(StoreFile().string()));

                   setrlimit(RLIMIT_FSIZE, &limit);
                   // This write succeeds and has to take the two held ones with it. The second log
                   // line tells that writing works again.
                   store->SetInt("tutorial", 0);
                   EXPECT_THAT(log.lines, SizeIs(2)) << "one more line: written again";

                   // Opened while the first store is still alive, so it can see only what is on
                   // disk: 2, 0.75 and 0.
                   const auto reopened = Open();
                   EXPECT_EQ(reopened->GetInt("playcount"), 2);
                   EXPECT_EQ(reopened->GetFloat("volume"), 0.75f);
                   EXPECT_EQ(reopened->GetInt("tutorial"), 0);
               });
}

// --- another instance at work ---

TEST_F(SqliteSettingsStoreTest, AWriteWaitsForAnotherInstanceToFinish) {
    // a wait far longer than the other's, however late a loaded machine runs its thread
    const auto store = Open(60s);
    RawConnection other(StoreFile());
    // BEGIN IMMEDIATE takes the write lock at once, and it is held until the COMMIT in the other
    // thread.
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; INSERT INTO settings VALUES ('explosions', 0)"), SQLITE_OK);
    std::thread finisher([&] {
        std::this_thread::sleep_for(300ms);
        other.Exec("COMMIT");
    });

    store->SetInt("playcount", 1); // begins while the other transaction holds the write lock
    // Has to come before `other` goes out of scope, as the thread uses it; destroying a thread
    // that was not joined would also end the program.
    finisher.join();

    // A wait that ends in time is no problem to report.
    EXPECT_THAT(log.lines, IsEmpty());
    const auto reopened = Open();
    EXPECT_EQ(reopened->GetInt("playcount"), 1);
    EXPECT_EQ(reopened->GetInt("explosions", -1), 0);
}

TEST_F(SqliteSettingsStoreTest, StillBusyAfterTheTimeoutKeepsTheWriteAndNeverSetsTheFileAside) {
    const auto store = Open(50ms);
    // Stored before the lock is taken, so the file holds a value that would be missed if it were
    // set aside.
    store->SetInt("explosions", 1);
    {
        RawConnection other(StoreFile());
        ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
        // Each of these writes outlasts the 50 ms without getting the lock. Both are held in
        // memory, and the pair may log one line.
        store->SetInt("playcount", 3);
        store->SetInt("tutorial", 0);
        EXPECT_EQ(store->GetInt("playcount"), 3);
        other.Exec("COMMIT");
    }
    ASSERT_THAT(log.lines, SizeIs(1));
    EXPECT_THAT(log.lines[0], AllOf(HasSubstr(StoreFile().string()), HasSubstr("busy")));

    // The first write after the lock is gone: it brings the two held values to disk and logs the
    // second line.
    store->SetInt("volume", 1);
    EXPECT_THAT(log.lines, SizeIs(2));
    EXPECT_THAT(dir.Names(), ::testing::Each(::testing::StartsWith("settings.db")));
    const auto reopened = Open();
    EXPECT_EQ(reopened->GetInt("explosions"), 1);
    EXPECT_EQ(reopened->GetInt("playcount"), 3);
    // The default of -1 tells a stored 0 from a key that never arrived.
    EXPECT_EQ(reopened->GetInt("tutorial", -1), 0);
}

TEST_F(SqliteSettingsStoreTest, BusyAtOpeningIsWaitedOutAndTheStoredValuesFoundLater) {
    // This store closes at the end of the statement, so it does not stand in the way of the
    // exclusive lock below.
    Open()->SetInt("playcount", 4);
    // Held by pointer so that the connection can be closed in the middle of the test.
    auto other = std::make_unique<RawConnection>(StoreFile());
    // Exclusive locking keeps every other connection out, readers too.
    ASSERT_EQ(other->Exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE"), SQLITE_OK);

    // The file cannot even be read while it is opened, so this store starts without knowing
    // playcount.
    const auto store = Open(50ms);
    store->SetInt("tutorial", 0);
    ASSERT_THAT(log.lines, SizeIs(1));
    EXPECT_THAT(log.lines[0], HasSubstr("busy"));

    other.reset();
    // The first write after the lock has gone has to open the file, send tutorial and volume to it
    // and pick up what it already held.
    store->SetInt("volume", 1);
    // 4 comes from the file. A 0 would mean the store went on as if the file were new.
    EXPECT_EQ(store->GetInt("playcount"), 4);
    EXPECT_THAT(dir.Names(), ::testing::Each(::testing::StartsWith("settings.db")));
    const auto reopened = Open();
    EXPECT_EQ(reopened->GetInt("playcount"), 4);
    EXPECT_EQ(reopened->GetInt("tutorial", -1), 0);
    EXPECT_EQ(reopened->GetInt("volume"), 1);
}

TEST_F(SqliteSettingsStoreTest, TwoProcessesWritingAtOnceLoseNothingAndDamageNothing) {
    constexpr int kWrites = 300;
    // Each process opens its own store inside this function, because an SQLite connection must not
    // be carried across a fork.
    const auto writeAll = [this](const std::string& prefix) {
        SqliteSettingsStore store(dir.Path(), log.Sink());
        for (int i = 0; i < kWrites; ++i) {
            store.SetInt(prefix + std::to_string(i), i);
        }
    };
    Open(); // both find the store made, so neither has to make it
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        writeAll("child.");
        // _exit skips the destructors, so the child does not delete the directory the parent is
        // still using. Its log is a copy the parent cannot see, so the exit code reports whether
        // it stayed empty.
        _exit(log.lines.empty() ? 0 : 1);
    }
    writeAll("parent.");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child logged a problem";

    // The prefixes keep the keys apart, so 300 writes from each process must give 600 entries;
    // fewer means that a write was lost.
    EXPECT_THAT(Open()->Entries(), SizeIs(2 * kWrites));
    // SQLite answers with the one row "ok" when it finds the file's structure intact.
    EXPECT_EQ(RawConnection(StoreFile()).Scalar("PRAGMA integrity_check"), "ok");
    EXPECT_THAT(log.lines, IsEmpty());
}

// --- where the files live ---

class DefaultDataDirectoryTest : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so the values are kept for TearDown. A
    // variable that is not set is kept as nullopt, which differs from one set to an empty text.
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            // A variable that was not set before is removed again, not left behind empty.
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        }
    }

    TempDirectory dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(DefaultDataDirectoryTest, FollowsTheDataHomeAndMakesTheDirectory) {
    struct Case {
        std::string name;
        std::optional<std::string> dataHome;
        std::filesystem::path expected;
    };
    const std::vector<Case> cases = {
        {"absolute data home", (dir / "data").string(), dir / "data" / "pullstar"},
        {"no data home", std::nullopt, dir / "home" / ".local" / "share" / "pullstar"},
        {"empty data home", "", dir / "home" / ".local" / "share" / "pullstar"},
        {"relative data home is ignored", "relative/data", dir / "home" / ".local" / "share" / "pullstar"},
    };
    // This directory does not exist yet, so the function has to create every level from "home"
    // down to "pullstar".
    setenv("HOME", (dir / "home").c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.dataHome ? setenv("XDG_DATA_HOME", c.dataHome->c_str(), 1) : unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(DefaultDataDirectory(), c.expected);
        // The last three cases expect the same path, so among them the first one shows that the
        // directory is made and the others that an existing one is accepted.
        EXPECT_TRUE(std::filesystem::is_directory(c.expected));
    }
}

} // namespace
