// Opening an index: creation of the whole schema, a current index opened without a write, a newer
// build's index refused untouched, identity of index files.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "daemon/core/index/locks.h"
#include "daemon/core/index/migrations.h"
#include "daemon/core/index/schema.h"
#include "daemon/core/index/test_support.h"
#include "platform/files.h"
#include "testing/crash.h"
#include "testing/log_capture.h"

namespace pelk::index {
namespace {

using test::Drive;
using test::exec;
using test::int_of;
using test::text_of;

TEST(IndexOpen, MissingIndexIsCreatedWithTheWholeSchema) {
  Drive d;
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  EXPECT_EQ(int_of(c, "PRAGMA user_version"), 7);
  EXPECT_EQ(int_of(c, "SELECT v FROM schema_floor"), 1);
  EXPECT_EQ(text_of(c, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'residency\\_v3\\_%' ESCAPE '\\'"), 10);
  EXPECT_EQ(text_of(c, "SELECT id || ',' || parent || ',' || name || ',' || dir || ',' || size || ',' || public_id FROM files"),
            "0,0,,1,0,00000000000000000000000000000000");
  EXPECT_EQ(text_of(c, "SELECT id || ',' || generation FROM published_rows"), "0,0");

  // Every table, index and trigger the open owns, by name.
  const char* names[] = {
      "files", "files_movie_seconds_stale", "files_public_id", "files_public_live", "files_by_parent", "files_live",
      "files_displaced", "files_pinned", "ids", "objects", "blocks", "locations", "locations_by_okey", "pin_failures",
      "streams", "pending", "pending_by_hash", "staged_map", "staged_file", "staged_stamp", "installing",
      "payload_claims", "compaction_holds", "compaction_asks", "ship_epoch", "ship_intents", "blocks_by_offset",
      "blocks_by_hash", "objects_dirty", "objects_recency", "objects_evict", "objects_speculative", "used_high",
      "used_high_del", "used_high_down", "residency_totals", "map_version", "map_files_ins", "map_files_upd_v2",
      "map_files_del", "map_loc_ins", "map_loc_upd", "map_loc_del", "map_streams_ins", "map_streams_upd",
      "map_streams_del", "snapshot_state", "snapshot_pending", "snapshot_generations", "snapshot_refs",
      "snapshot_refs_by_generation", "manifest_dirty", "man_files_ins", "man_files_upd", "man_files_del",
      "man_blocks_ins", "man_blocks_upd", "man_blocks_del", "man_loc_ins", "man_loc_upd", "man_loc_del",
      "man_streams_ins", "man_streams_upd", "man_streams_del", "publication", "publication_pending",
      "publication_lost", "slots_left", "held_aside", "created_empty", "staged_packs", "drive_layout",
      "publication_fence", "conflict_copies", "feed_cursor", "remote_ahead", "folder_alias", "heads_seen",
      "walk_report", "ns_changes", "ns_epoch", "ns_files_ins", "ns_files_upd", "ns_files_del", "ns_trim",
      "remote_uploads", "remote_apply", "remote_upload_held_upd", "remote_upload_held_del", "schema_floor",
      "published_rows", "name_key_fold", "files_live_key", "retained", "retain_seq", "restored", "snapshot_passed_over"};
  for (const char* n : names) {
    EXPECT_EQ(int_of(c, std::string("SELECT COUNT(*) FROM sqlite_master WHERE name = '") + n + "'"), 1) << n;
  }
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'map_files_upd'"), 0);
  EXPECT_GT(int_of(c, "SELECT epoch FROM ns_epoch"), 0);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM pragma_table_xinfo('files') WHERE name = 'name_key'"), 1);
}

TEST(IndexOpen, CurrentIndexOpensWithoutWriting) {
  Drive d;
  { Index first = d.open(); }
  sql::Conn watcher = d.raw();
  exec(watcher, "PRAGMA journal_mode");  // keeps the -wal and -shm in place while we look
  Index warm = d.open();                  // the checkpointed file gets its -wal back
  int64_t version_before = int_of(watcher, "PRAGMA data_version");
  struct stat before {};
  ASSERT_EQ(::stat((d.path + "-wal").c_str(), &before), 0);

  { Index again = d.open(); }
  Index third = d.open();

  EXPECT_EQ(int_of(watcher, "PRAGMA data_version"), version_before);
  struct stat after {};
  ASSERT_EQ(::stat((d.path + "-wal").c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  auto current = schema_is_current(third.conn());
  ASSERT_TRUE(current.ok());
  EXPECT_TRUE(*current);
}

TEST(IndexOpen, DroppedTriggerIsPutBackAlone) {
  Drive d;
  int64_t objects = 0;
  {
    Index ix = d.open();
    exec(ix.conn(), "INSERT INTO files (id, parent, name, size) VALUES (5, 0, 'a.txt', 3)");
    exec(ix.conn(), "DROP TRIGGER man_loc_del");
    objects = int_of(ix.conn(), "SELECT COUNT(*) FROM sqlite_master");
    auto current = schema_is_current(ix.conn());
    ASSERT_TRUE(current.ok());
    EXPECT_FALSE(*current);
  }
  Index ix = d.open();
  EXPECT_EQ(int_of(ix.conn(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'man_loc_del'"), 1);
  EXPECT_EQ(int_of(ix.conn(), "SELECT COUNT(*) FROM sqlite_master"), objects + 1);
  EXPECT_EQ(int_of(ix.conn(), "SELECT COUNT(*) FROM files"), 2);  // seeds never duplicate a row
}

TEST(IndexOpen, OlderResidencyTriggersAreReplacedAndCountersRecounted) {
  // A trigger of an older set, counting a block's bytes once more, left in place of a current one
  // or beside all ten current ones.
  const char* older = "CREATE TRIGGER residency_v2_block_in AFTER INSERT ON blocks BEGIN "
                      "UPDATE files SET local_bytes = local_bytes + 1000 WHERE id = NEW.file_id; END;";
  for (bool beside_all_ten : {false, true}) {
    SCOPED_TRACE(beside_all_ten);
    Drive d;
    {
      Index ix = d.open();
      exec(ix.conn(),
           "INSERT INTO files (id, parent, name, size) VALUES (5, 0, 'a.mov', 30);"
           "INSERT INTO objects (hash, len, resident) VALUES (zeroblob(32), 10, 1);"
           "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (5, 0, 0, zeroblob(32)), (5, 1, 10, zeroblob(32));");
      if (!beside_all_ten) exec(ix.conn(), "DROP TRIGGER residency_v3_block_in;");
      exec(ix.conn(), std::string(older) +
                          "UPDATE files SET local_bytes = 999 WHERE id = 5;"
                          "UPDATE residency_totals SET resident_bytes = 7;");
    }
    Index ix = d.open();
    EXPECT_EQ(int_of(ix.conn(), "SELECT local_bytes FROM files WHERE id = 5"), 20);
    EXPECT_EQ(int_of(ix.conn(), "SELECT resident_bytes FROM residency_totals"), 10);
    EXPECT_EQ(int_of(ix.conn(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'residency_v2_block_in'"), 0);
    EXPECT_EQ(int_of(ix.conn(), "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'residency%'"), 10);
    // From now on every change counts once.
    exec(ix.conn(), "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (5, 2, 20, zeroblob(32))");
    EXPECT_EQ(int_of(ix.conn(), "SELECT local_bytes FROM files WHERE id = 5"), 30);
  }
}

std::string bytes_of(const std::string& path) {
  auto r = platform::read_file(path);
  return r ? std::move(r).value() : std::string("(missing)");
}

TEST(IndexOpen, NewerFloorIsRefusedAndNothingChanges) {
  enum class Left {
    closed,       // a cleanly closed file, no -wal or -shm
    writer_open,  // another connection of this process still holds the -wal and -shm
    killed,       // a process killed mid-transaction left its commits in the -wal, and the -shm
  };
  for (Left left : {Left::closed, Left::writer_open, Left::killed}) {
    SCOPED_TRACE(static_cast<int>(left));
    Drive d;
    { Index ix = d.open(); }
    const std::string newer = "UPDATE schema_floor SET v = 8; PRAGMA user_version = 12;";
    sql::Conn writer;
    if (left == Left::killed) {
      auto end = testing::run_child([&] {
        sql::Conn c = d.raw();
        exec(c, "PRAGMA wal_autocheckpoint = 0;" + newer +
                    "BEGIN; INSERT INTO files (id, parent, name, size) VALUES (7, 0, 'half', 0);");
        ::kill(::getpid(), SIGKILL);
      });
      ASSERT_EQ(end.signal, SIGKILL) << end.describe();
    } else {
      writer = d.raw();
      exec(writer, newer);
      if (left == Left::closed) writer = sql::Conn();
      else exec(writer, "SELECT COUNT(*) FROM files");
    }
    std::string db = bytes_of(d.path), wal = bytes_of(d.path + "-wal"), shm = bytes_of(d.path + "-shm");
    ASSERT_EQ(wal == "(missing)", left == Left::closed);
    ASSERT_EQ(shm == "(missing)", left == Left::closed);

    auto r = Index::open(d.path);
    ASSERT_FALSE(r.ok());
    ASSERT_TRUE(r.error().is<IndexError::NewerSchema>()) << r.error().debug();
    EXPECT_EQ(r.error().display(),
              "index.sqlite was written by a newer PELK Drive (schema 12) and needs a build that reads at least schema 8; "
              "this build reads 7. Nothing was changed. To serve the drive, install the newer build again; or, to stay "
              "on this build, move index.sqlite and its -wal and -shm files out of the drive's folder, and the next "
              "start rebuilds the index from the backend (manifest::rebuild, when no index snapshot this build can read "
              "is there) and sets aside, never deletes, any bytes it cannot place");
    // Compared whole but not printed: the files are mostly binary.
    EXPECT_TRUE(bytes_of(d.path) == db) << "index.sqlite changed";
    EXPECT_TRUE(bytes_of(d.path + "-wal") == wal) << "-wal changed";
    EXPECT_TRUE(bytes_of(d.path + "-shm") == shm) << "-shm changed";
    // The refusal gave the locks back: a restore could take the index now.
    EXPECT_TRUE(lifecycle_lock(d.path, true).ok());
  }
}

TEST(IndexOpen, HigherVersionWithReadableFloorOpensAndKeepsItsVersion) {
  Drive d;
  { Index ix = d.open(); }
  {
    sql::Conn c = d.raw();
    exec(c, "UPDATE schema_floor SET v = 3; PRAGMA user_version = 9;");
  }
  Index ix = d.open();
  EXPECT_EQ(int_of(ix.conn(), "PRAGMA user_version"), 9);
  EXPECT_EQ(int_of(ix.conn(), "SELECT v FROM schema_floor"), 3);
}

TEST(IndexOpen, NotADatabaseFailsAsDb) {
  Drive d;
  d.dir.write("index.sqlite", std::string(8192, 'x'));
  auto r = Index::open(d.path);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().is<IndexError::Db>()) << r.error().debug();
  EXPECT_EQ(bytes_of(d.path), std::string(8192, 'x'));
  EXPECT_TRUE(lifecycle_lock(d.path, true).ok());
}

TEST(IndexOpen, FromConnGivesAHandleWithoutLocks) {
  Drive d;
  auto r = Index::from_conn(d.raw());
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_FALSE(r->holds_locks());
  EXPECT_EQ(writer_shares(writer_lock_path(d.path)), 0);
  EXPECT_EQ(int_of(r->conn(), "PRAGMA user_version"), 7);
}

// Handles of one process open and close on one index from many threads at once; a closing handle's
// checkpoint must make the others wait, not fail.
TEST(IndexOpen, ConcurrentOpensInOneProcessAllSucceed) {
  Drive d;
  { Index first = d.open(); }
  std::atomic<int> failures{0};
  std::mutex said;
  for (int round = 0; round < 10; ++round) {
    // Every handle closed: the last close checkpointed and removed the -wal; now eight open at once.
    std::atomic<int> waiting{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        ++waiting;
        while (waiting.load() < 8) std::this_thread::yield();
        auto ix = Index::open(d.path);
        if (!ix) {
          ++failures;
          return;
        }
        auto wrote = ix->transaction([&](sql::Conn& c) -> IndexResult<void> {
          PELK_TRY(c.run("INSERT INTO files (id, parent, name, size) VALUES (?1, 0, ?2, 0)", 100 + round * 10 + t,
                         "f" + std::to_string(round * 10 + t)));
          return {};
        });
        if (!wrote) {
          std::lock_guard hold(said);
          ADD_FAILURE() << "round " << round << " thread " << t << ": " << wrote.error().display();
        }
      });
    }
    for (auto& th : threads) th.join();
  }
  EXPECT_EQ(failures.load(), 0);
  Index ix = d.open();
  EXPECT_EQ(int_of(ix.conn(), "SELECT COUNT(*) FROM files"), 1 + 8 * 10);
}

// The index is every name and path of a drive in plaintext: under the usual umask its files and
// its lock files are this account's alone, the log and shared-memory files SQLite makes included.
TEST(IndexOpen, TheIndexItsLogAndItsLockFilesAreMadeOwnerOnly) {
  const mode_t was = ::umask(022);
  Drive d;
  std::vector<std::pair<std::string, unsigned>> modes;
  {
    Index ix = d.open();
    exec(ix.conn(), "CREATE TABLE owner_only_probe (x)");
    for (const std::string& path : {d.path, d.path + "-wal", d.path + "-shm", lifecycle_lock_path(d.path),
                                    writer_lock_path(d.path)}) {
      struct stat st {};
      modes.emplace_back(path, ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000);
    }
  }
  ::umask(was);
  for (const auto& [path, mode] : modes) EXPECT_EQ(mode, 0600u) << path;
}

// An index an older build made 0644 is narrowed at the next open, with one line that says so.
TEST(IndexOpen, AnIndexLeftOpenToOtherAccountsIsNarrowedWithOneLine) {
  Drive d;
  { Index first = d.open(); }
  ASSERT_EQ(::chmod(d.path.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(writer_lock_path(d.path).c_str(), 0644), 0);
  testing::StderrCapture err;
  for (int i = 0; i < 2; ++i) Index again = d.open();
  struct stat st {};
  ASSERT_EQ(::stat(d.path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(writer_lock_path(d.path).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(err.count("pelkos-core: " + d.path + " (this Mac's plaintext index of a drive: every name and path in "
                      "it) was mode 0644, so every account on this Mac could read it; narrowed to 0600."),
            1u)
      << err.text();
  EXPECT_EQ(err.count("was mode"), 1u) << err.text();
}

// Opening one more connection keeps the locks the open ones hold. Closing any descriptor of a
// file drops every POSIX lock the process holds on it, so a mode check that opened the index's
// files the ordinary way left the kept connections unlocked: the next process to open the index
// then reset its -shm under their mapping, and the process holding them died of SIGBUS.
TEST(IndexOpen, AnotherOpenLeavesTheOpenConnectionsLockedForOtherProcesses) {
  Drive d;
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // The holder: one connection kept open while another is opened and closed.
    auto kept = Index::open(d.path);
    if (!kept || !kept->conn().exec("CREATE TABLE probe (x); INSERT INTO probe VALUES (1)").ok()) ::_exit(2);
    { auto another = Index::open(d.path); }
    char c = 'r';
    if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(3);
    const bool wrote = kept->conn().exec("INSERT INTO probe VALUES (2)").ok();
    auto n = kept->conn().query_int("SELECT count(*) FROM probe");
    ::_exit(wrote && n.ok() && *n && **n == 2 ? 0 : 4);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  {
    // Another process reads beside it, as a tool or a test reads beside the running daemon.
    auto reader = sql::Conn::open(d.path, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(reader.ok());
    auto n = reader->query_int("SELECT count(*) FROM probe");
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(n->value_or(0), 1);
  }
  c = 'g';
  ASSERT_EQ(::write(go[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : "exit " + std::to_string(WEXITSTATUS(status)));
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

TEST(IndexKeys, OneKeyPerFileAndMillisNeverBefore1970) {
  Drive a, b;
  Index a1 = a.open();
  Index a2 = a.open();
  Index b1 = b.open();
  EXPECT_TRUE(a1.key() == a2.key());
  EXPECT_FALSE(a1.key() == b1.key());
  sql::Conn memory = std::move(sql::Conn::open(":memory:", SQLITE_OPEN_READWRITE)).value();
  EXPECT_EQ(index_key(memory).name(), "");
  EXPECT_EQ(millis_of(-5, 999999999), 0);
  EXPECT_EQ(millis_of(1, 2500000), 1002);
  EXPECT_GT(now_millis(), 1700000000000);
}

}  // namespace
}  // namespace pelk::index
