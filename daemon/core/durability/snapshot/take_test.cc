/*
 * Runs takes against a temporary drive index and an in-memory store, then compares what they leave
 * in the returned result, the store's HEAD and bodies, the index's own rows and the work folder
 * beside the index. Failures come in through the store: a subclass overrides one call, fail()
 * breaks one key, and a during_put hook acts in the middle of an upload. Earlier history is faked
 * with put_head, put_bodies and set_lineage; the lineage has to agree with HEAD's newest entry for
 * a plain take to build on it, unless a passed-over record does. Lock contention is produced by a
 * forked child, since takes inside one process already run one at a time.
 */
#include "daemon/core/durability/snapshot/take.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "daemon/core/durability/snapshot/bookkeeping.h"
#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/durability/snapshot/last_seen.h"
#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/durability/snapshot/scavenge.h"
#include "daemon/core/durability/snapshot/snapshot_lock.h"
#include "daemon/core/index/locks.h"
#include "testing/log_capture.h"
#include "testing/memory_store.h"
#include "testing/snapshot_drive.h"

namespace pelk::snapshot {
namespace {

using testing::kSnapshotPrefix;
using testing::MemoryStore;
using testing::SnapshotDrive;

// 28,800 seconds into its UTC day, that is 08:00, so an hour earlier is still the same day and
// 86,400 seconds earlier is the day before. The retention cases depend on this.
constexpr uint64_t kNow = 1'800'000'000;

// Keeps what `hold` took in a child process until this goes; held() says whether it took it.
class HeldElsewhere {
 public:
  // `hold` runs in the child only, after the fork, and its result must convert to bool to say
  // whether the lock was obtained.
  template <class F>
  explicit HeldElsewhere(F hold) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(done_) != 0) return;
    child_ = ::fork();
    // The child drops its own copy of the write end of done_; while it kept one, its read below
    // would never see end of file and the parent would wait for it forever.
    if (child_ == 0) {
      ::close(ready[0]);
      ::close(done_[1]);
      // Stays alive across the blocking read, and _exit runs no destructors, so the lock lasts
      // until the child process ends.
      auto kept = hold();
      char ok = kept ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      char c;
      (void)!::read(done_[0], &c, 1);  // returns when the parent closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done_[0]);
    // Stays 'n' if the child dies before it reports: the parent has closed its own write end, so
    // the read then returns 0 instead of blocking.
    char ok = 'n';
    held_ = child_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 'y';
    ::close(ready[0]);
  }
  // Closing the pipe is what lets the child go, so it must come before waitpid; the other order
  // would deadlock. Once waitpid returns, the child and its hold are gone.
  ~HeldElsewhere() {
    ::close(done_[1]);
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  int done_[2] = {-1, -1};
  pid_t child_ = -1;
  bool held_ = false;
};

class Take : public ::testing::Test {
 protected:
  // A second take in a test passes a later `at`, by convention kNow + 60, so that the generations
  // differ in time.
  SnapshotResult<Taken> take_now(TakeOptions options = testing::roomy_take(), uint64_t at = kNow) {
    return take(drive_.index_path(), drive_.cipher(), store_, kSnapshotPrefix, at, options);
  }
  // A HEAD that is absent or unreadable fails the test but yields an empty list, so the caller
  // carries on; check the size before indexing into the result.
  std::vector<Generation> head() {
    auto h = read_head(store_, kSnapshotPrefix, drive_.cipher());
    EXPECT_TRUE(h && std::holds_alternative<Present>(*h));
    if (!h || !std::holds_alternative<Present>(*h)) return {};
    return std::get<Present>(*h).generations;
  }
  static std::vector<uint64_t> numbers(const std::vector<Generation>& list) {
    std::vector<uint64_t> out;
    for (const auto& g : list) out.push_back(g.generation);
    return out;
  }
  bool work_folder_left() const { return std::filesystem::exists(sidecar(drive_.index_path(), ".snapshot-work")); }

  // GoogleTest builds a new fixture object for each test, so no index or store contents carry over
  // between them.
  SnapshotDrive drive_;
  MemoryStore store_;
};

TEST_F(Take, TheFirstTakePublishesGenerationOneAsARootAndTheNextBuildsOnIt) {
  auto first = take_now();
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(first->generation, 1u);
  EXPECT_TRUE(first->notes.empty());
  EXPECT_EQ(first->head_key, drive_.head_key());
  // The sealed body is the database image plus a fixed 45 bytes of framing, so an image of 4096
  // bytes would give 4141.
  EXPECT_EQ(first->sealed, first->copied + 45);
  auto list = head();
  ASSERT_EQ(list.size(), 1u);
  // An all-zero parent digest marks a root: there was no earlier generation to link to.
  EXPECT_EQ(list[0].parent, Digest{});
  EXPECT_EQ(list[0].at, kNow);
  EXPECT_EQ(drive_.body_key(list[0]), first->body_key);
  // The HEAD was created with the put that expects no object.
  bool created = false;
  for (const auto& call : store_.calls())
    if (call.op == MemoryStore::Op::PutIf && call.key == drive_.head_key()) created = true;
  EXPECT_TRUE(created);
  auto body = store_.object(first->body_key);
  ASSERT_TRUE(body);
  EXPECT_TRUE(check_body(*body, list[0], drive_.cipher()));
  // The index row and the last-seen record must both name the same generation and digest as HEAD,
  // or the next take could not tell that it descends from it.
  EXPECT_EQ(drive_.lineage(), (Lineage{1, list[0].digest}));
  EXPECT_EQ(read_last_seen(drive_.index_path()), (LastSeen{1, list[0].digest}));
  EXPECT_FALSE(drive_.has_pending());
  EXPECT_FALSE(work_folder_left());

  auto second = take_now(testing::roomy_take(), kNow + 60);
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_EQ(second->generation, 2u);
  list = head();
  EXPECT_EQ(numbers(list), (std::vector<uint64_t>{1, 2}));
  // Generations form a chain: the parent field carries the digest of the entry published before.
  EXPECT_EQ(list[1].parent, list[0].digest);
  EXPECT_EQ(drive_.retained(), (std::vector<std::pair<uint64_t, bool>>{{1, true}, {2, true}}));
}

// The take has already read a HEAD ending in 7 when the hook swaps in one ending in 8, so its
// conditional put no longer matches. Both sides chose number 8, which is why the other body must
// survive: only the id tells the two apart.
TEST_F(Take, AHeadReplacedDuringTheTakeIsAConflictThatDeletesOnlyItsOwnBody) {
  Generation six = SnapshotDrive::entry(6), seven = SnapshotDrive::entry(7);
  drive_.set_lineage(seven);
  drive_.put_head(store_, {six, seven});
  drive_.put_bodies(store_, {six, seven});
  Generation theirs = SnapshotDrive::entry(8, 9);
  std::string mine;
  store_.during_put([&](const std::string& key) {
    // Acts once, on the first put that is not HEAD, which is this take's body. `mine` is set
    // before the hook writes to the store, so a nested call returns here instead of recursing.
    if (key == drive_.head_key() || !mine.empty()) return;
    mine = key;
    drive_.put_head(store_, {six, seven, theirs});
    drive_.put_bodies(store_, {theirs});
  });

  auto r = take_now();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), SnapshotError::Kind::Conflict) << r.error().text();
  EXPECT_FALSE(store_.object(mine));
  for (const auto& g : {six, seven, theirs}) EXPECT_TRUE(store_.object(drive_.body_key(g))) << g.generation;
  EXPECT_EQ(numbers(head()), (std::vector<uint64_t>{6, 7, 8}));
  EXPECT_FALSE(drive_.has_pending());
  // Neither payload references nor lineage may move for a generation that HEAD never named.
  EXPECT_TRUE(drive_.refs().empty());
  EXPECT_EQ(drive_.lineage(), (Lineage{7, seven.digest}));
}

// The lineage says 5 while HEAD's newest is 7, which alone would count as not descending from
// HEAD. The passed-over record for 7 bridges that gap, so the take is numbered 7 + 1 = 8 and not 5
// + 1 = 6.
TEST_F(Take, AfterARestorePassedOverNewerGenerationsTheNextTakeSupersedesThem) {
  Generation five = SnapshotDrive::entry(5), six = SnapshotDrive::entry(6), seven = SnapshotDrive::entry(7);
  drive_.put_head(store_, {five, six, seven});
  drive_.put_bodies(store_, {five, six});  // 7's body is gone: the restore installed 5
  drive_.set_lineage(five);
  drive_.set_passed_over(seven);

  auto r = take_now();
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->generation, 8u);
  EXPECT_EQ(r->notes, std::vector<std::string>{"this index was restored from generation 5 because the restore "
                                               "passed over the generations up to 7: publishing 8 supersedes them"});
  auto list = head();
  EXPECT_EQ(numbers(list), (std::vector<uint64_t>{5, 6, 7, 8}));
  // The parent is HEAD's newest entry, not the generation the index was restored from, which keeps
  // the chain in HEAD unbroken.
  EXPECT_EQ(list.back().parent, seven.digest);
  // The record is used up by the publication; the next take relies on the lineage alone.
  EXPECT_FALSE(drive_.has_passed_over());
  // From here on the index descends from HEAD's newest again.
  auto next = take_now(testing::roomy_take(), kNow + 60);
  ASSERT_TRUE(next) << next.error().text();
  EXPECT_EQ(next->generation, 9u);
}

// Eight generations exist and the take adds a ninth. If they all fall on one day, the newest eight
// stay and generation 1 goes; if generation 1 is from the day before, it is kept beside the eight
// of today.
TEST_F(Take, NineTakesInOneDayKeepEightAndPruneTheOldestBody) {
  struct Case {
    const char* name;
    uint64_t first_at;  // the time of the oldest of the eight already published
    std::vector<uint64_t> kept;
    uint64_t pruned;
  };
  const Case cases[] = {
      {"all today", kNow - 3600, {2, 3, 4, 5, 6, 7, 8, 9}, 1},
      {"the oldest yesterday", kNow - 86'400, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotDrive drive;
    MemoryStore store;
    std::vector<Generation> eight;
    // Only generation 1 takes its time from the case; 2 to 8 lie at kNow - 598 to kNow - 592, in
    // ascending order.
    for (uint64_t n = 1; n <= 8; ++n) eight.push_back(SnapshotDrive::entry(n, 0, n == 1 ? c.first_at : kNow - 600 + n));
    drive.put_head(store, eight);
    drive.put_bodies(store, eight);
    drive.set_lineage(eight.back());

    auto r = take(drive.index_path(), drive.cipher(), store, kSnapshotPrefix, kNow, testing::roomy_take());
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->pruned, c.pruned);
    EXPECT_FALSE(r->prune_error);
    auto h = read_head(store, kSnapshotPrefix, drive.cipher());
    ASSERT_TRUE(h && std::holds_alternative<Present>(*h));
    EXPECT_EQ(numbers(std::get<Present>(*h).generations), c.kept);
    // The body must be gone exactly when HEAD stopped naming it: deleted in the first case, still
    // there in the second.
    EXPECT_EQ(store.object(drive.body_key(eight[0])).has_value(), c.pruned == 0);
  }
}

// Pruning comes after the new HEAD is in place, so a refused delete cannot undo the publication.
// HEAD already starts at 2, and the error names generation 1, whose body was not removed.
TEST_F(Take, APruneFailureLeavesTheTakeASuccessAndSaysWhichGeneration) {
  std::vector<Generation> eight;
  for (uint64_t n = 1; n <= 8; ++n) eight.push_back(SnapshotDrive::entry(n, 0, kNow - 600 + n));
  drive_.put_head(store_, eight);
  drive_.set_lineage(eight.back());
  store_.fail(drive_.body_key(eight[0]), StoreError::failed("delete refused"));

  auto r = take_now();
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->pruned, 0u);
  EXPECT_EQ(r->prune_error, "generation 1: delete refused");
  EXPECT_EQ(numbers(head()).front(), 2u);
}

// Four payloads cover the cases: claimed for collection, claimed but held by a compaction, live,
// and live without a block. Only the first is left out of the image; the last is copied but gets
// no reference row, because no block uses it.
TEST_F(Take, TheImageLeavesOutLocationsInPayloadsBeingCollectedAndKeepsTheMapVersion) {
  {
    // Scoped so that this connection is closed before the take opens the index.
    sql::Conn conn = drive_.conn();
    // `h` fills the whole hash and also serves as the block's idx, so the rows stay distinct and a
    // block finds its location by hash.
    auto put = [&](uint8_t h, const char* okey, bool with_block) {
      std::array<uint8_t, 32> hash{};
      hash.fill(h);
      ASSERT_TRUE(conn.run("INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (?1, ?2, 0, 10)",
                           sql::Blob{hash}, okey));
      if (with_block) {
        ASSERT_TRUE(conn.run("INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (1, ?1, 0, ?2)",
                             static_cast<int64_t>(h), sql::Blob{hash}));
      }
    };
    put(1, "pack-collected", true);
    put(2, "pack-compacting", true);
    put(3, "pack-live", true);
    put(4, "pack-unreferenced", false);
    // Both packs carry a claim; the hold row is the only difference, and it is what keeps
    // pack-compacting in the image.
    ASSERT_TRUE(conn.exec("INSERT INTO payload_claims (okey, at) VALUES ('pack-collected', 1), ('pack-compacting', 1);"
                          "INSERT INTO compaction_holds (okey, new) VALUES ('pack-compacting', NULL);"));
  }
  // Read before the take, so that the equality below shows the copy captured this version and
  // trimming did not advance it.
  uint64_t live_version = [&] {
    sql::Conn conn = drive_.conn();
    return static_cast<uint64_t>(conn.query_int("SELECT v FROM map_version")->value_or(0));
  }();

  auto r = take_now();
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->map_version, live_version);
  EXPECT_EQ(drive_.refs(), (std::vector<std::pair<std::string, uint64_t>>{{"pack-compacting", 1}, {"pack-live", 1}}));

  auto body = store_.object(r->body_key);
  ASSERT_TRUE(body);
  // Opens the body in place: afterwards the buffer holds the plaintext, and the SQLite image
  // starts at kBodyHeader.
  ASSERT_TRUE(check_body(*body, head().back(), drive_.cipher()));
  std::string image = drive_.root() + "/image.sqlite";
  {
    FILE* f = std::fopen(image.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(body->data() + kBodyHeader, 1, body->size() - kBodyHeader, f);
    std::fclose(f);
  }
  auto copy = sql::Conn::open(image, SQLITE_OPEN_READONLY);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->query_int("SELECT v FROM map_version")->value_or(-1), static_cast<int64_t>(live_version));
  EXPECT_EQ(copy->query_text("SELECT group_concat(okey, ' ') FROM (SELECT okey FROM locations ORDER BY okey)")->value_or(""),
            "pack-compacting pack-live pack-unreferenced");
}

// fork allows publishing over a HEAD the index does not descend from, but not over one that cannot
// be decoded: what it names is unknown, so replacing it could orphan bodies.
TEST_F(Take, AHeadItCannotReadIsNeverOverwritten) {
  const Bytes garbage(200, 0x11);
  store_.seed(drive_.head_key(), garbage);
  auto r = take_now({.floor = 0, .fork = true});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), SnapshotError::Kind::HeadUnreadable) << r.error().text();
  EXPECT_EQ(store_.object(drive_.head_key()), garbage);
  // The garbage HEAD is the only object, so no body was left in the store.
  EXPECT_EQ(store_.keys().size(), 1u);
  EXPECT_FALSE(drive_.has_pending());
}

// A store that refuses every unconditional put.
class RefusingPuts : public MemoryStore {
 public:
  Result<void, StoreError> put(const std::string&, std::span<const uint8_t>) override {
    return Err(StoreError::failed("upload refused"));
  }
};

// Each case stops the take at a different point before HEAD: the room check, the copy, and the
// body upload. The outcome must be the same: no pending row, no lineage, no work folder and no
// HEAD.
TEST(TakeFailures, FailuresBeforeHeadIsWrittenLeaveNothingBehind) {
  struct Case {
    const char* name;
    bool refuse_puts;
    TakeOptions options;
    std::string error;
  };
  TakeOptions no_room = testing::roomy_take();
  // 2^62 bytes, more than a volume can have free, so the room check must fail.
  no_room.floor = uint64_t{1} << 62;
  TakeOptions no_time = testing::roomy_take();
  // With zero seconds allowed, the copy is over its limit as soon as the deadline is looked at.
  no_time.deadline = std::chrono::seconds(0);
  const Case cases[] = {
      {"the volume lacks room", false, no_room, "snapshot not started: "},
      {"the copy runs past its deadline", false, no_time,
       "snapshot copy cancelled, nothing uploaded: ran past its 0 s deadline"},
      {"the body put fails", true, testing::roomy_take(), "snapshot backend: upload refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotDrive drive;
    MemoryStore plain;
    RefusingPuts refusing;
    // Bound by reference so that the override of put is reached through virtual dispatch.
    MemoryStore& store = c.refuse_puts ? refusing : plain;
    auto r = take(drive.index_path(), drive.cipher(), store, kSnapshotPrefix, kNow, c.options);
    ASSERT_FALSE(r);
    // Only the start is compared, because the message about room goes on with details that depend
    // on the machine.
    EXPECT_EQ(r.error().text().substr(0, c.error.size()), c.error);
    EXPECT_FALSE(drive.has_pending());
    EXPECT_FALSE(drive.lineage());
    EXPECT_FALSE(std::filesystem::exists(sidecar(drive.index_path(), ".snapshot-work")));
    EXPECT_FALSE(store.object(drive.head_key()));
  }
}

// A store whose reads of bodies hand back other bytes than were written.
class AlteringStore : public MemoryStore {
 public:
  Result<Fetched, StoreError> get(const std::string& key, uint64_t largest) override {
    auto got = MemoryStore::get(key, largest);
    // Flips one bit in the middle of the returned copy; the stored object stays intact, and HEAD
    // is passed through so that only the body check can fail.
    if (got && key.find("/HEAD") == std::string::npos) got->bytes[got->bytes.size() / 2] ^= 1;
    return got;
  }
};

TEST(TakeVerification, ABodyThatDoesNotReadBackAsSealedIsAbandoned) {
  SnapshotDrive drive;
  AlteringStore store;
  auto r = take(drive.index_path(), drive.cipher(), store, kSnapshotPrefix, kNow, testing::roomy_take());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), SnapshotError::Kind::Corrupt);
  // Holds the name of a leftover object, only to make a failed expectation readable.
  std::string key;
  for (const auto& k : store.keys()) key = k;
  EXPECT_TRUE(store.keys().empty()) << key;
  EXPECT_FALSE(drive.has_pending());
  EXPECT_NE(r.error().text().find("read back from the backend is not the snapshot that was sealed"), std::string::npos)
      << r.error().text();
}

// A store whose conditional writes fail without an answer until told to answer.
class UnansweredHeadPuts : public MemoryStore {
 public:
  bool answering = false;
  Result<void, StoreError> put_if(const std::string& key, std::span<const uint8_t> bytes,
                                  const std::optional<std::string>& etag) override {
    if (answering) return MemoryStore::put_if(key, bytes, etag);
    return Err(StoreError::failed("connection reset"));
  }
};

// An error from the conditional put does not say whether HEAD was written. Deleting the body could
// leave HEAD naming a missing one, so the take keeps body and pending row, and the next take
// decides by reading HEAD.
TEST(TakeHeadPut, AHeadPutWithoutAnAnswerKeepsTheBodyAndThePendingRowForTheNextTake) {
  SnapshotDrive drive;
  UnansweredHeadPuts store;
  auto r = take(drive.index_path(), drive.cipher(), store, kSnapshotPrefix, kNow, testing::roomy_take());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "snapshot backend: connection reset");
  EXPECT_TRUE(drive.has_pending());
  auto left = store.keys();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].find(drive.head_key()), std::string::npos);

  // The HEAD was not written after all: the next take discards that body and publishes anew.
  store.answering = true;
  auto next = take(drive.index_path(), drive.cipher(), store, kSnapshotPrefix, kNow + 60, testing::roomy_take());
  ASSERT_TRUE(next) << next.error().text();
  // Number 1 is used again, since HEAD never named the first attempt.
  EXPECT_EQ(next->generation, 1u);
  EXPECT_EQ(next->notes, std::vector<std::string>{"discarded generation 1, interrupted before HEAD named it"});
  EXPECT_FALSE(store.object(left[0]));
}

// A store that answers conditional writes as done without writing anything.
class ForgetfulHeadPuts : public MemoryStore {
 public:
  Result<void, StoreError> put_if(const std::string&, std::span<const uint8_t>,
                                  const std::optional<std::string>&) override {
    return {};
  }
};

// A put reported as done is not taken at its word: the take reads HEAD back and records no lineage
// unless the new generation is in it.
TEST(TakeHeadPut, AHeadThatDoesNotNameTheNewGenerationAfterThePutIsDiverged) {
  SnapshotDrive drive;
  ForgetfulHeadPuts store;
  auto r = take(drive.index_path(), drive.cipher(), store, kSnapshotPrefix, kNow, testing::roomy_take());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), SnapshotError::diverged("HEAD does not name generation 1 right after publishing it").text());
  EXPECT_FALSE(drive.lineage());
  EXPECT_TRUE(drive.has_pending());  // the next take reconciles it
}

TEST_F(Take, ALeftoverWorkFolderIsRemovedAndNotedByAScavengeAndByATake) {
  std::string work = sidecar(drive_.index_path(), ".snapshot-work");
  const std::vector<std::string> removed{"removed a plaintext index copy an interrupted snapshot left at " + work};
  // Returns nothing because ASSERT macros need a void function; a failure here ends only the
  // lambda, not the test.
  auto leave_copy = [&] {
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    std::ofstream(work + "/copy.sqlite") << "plaintext";
  };
  leave_copy();
  auto scavenged = scavenge(drive_.index_path());
  ASSERT_TRUE(scavenged) << scavenged.error().text();
  EXPECT_EQ(*scavenged, removed);
  EXPECT_FALSE(work_folder_left());
  // A second scavenge finds nothing, so the note appears once per leftover.
  EXPECT_TRUE(scavenge(drive_.index_path())->empty());

  leave_copy();
  auto r = take_now();
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->notes, removed);
  EXPECT_FALSE(work_folder_left());
}

// The hook runs inside the take's own body upload, while the snapshot lock is held. The scavenge
// must give up at once, since waiting would block the take it waits for, and it reports this as a
// note, not as an error.
TEST_F(Take, ScavengingWhileATakeRunsIsSkippedWithANote) {
  std::vector<std::string> notes;
  store_.during_put([&](const std::string& key) {
    if (key == drive_.head_key()) return;
    auto r = scavenge(drive_.index_path());
    ASSERT_TRUE(r);
    notes = *r;
  });
  ASSERT_TRUE(take_now());
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "skipped the check for plaintext an interrupted snapshot left behind: " +
                          SnapshotError::busy().text() + "; the next snapshot makes it under its own lock");
}

TEST_F(Take, AnotherProcessHoldingTheSnapshotLockMakesItBusy) {
  HeldElsewhere other([&] { return lock(drive_.index_path()); });
  ASSERT_TRUE(other.held());
  auto r = take_now();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "another index snapshot of this drive is already running");
  // The lock comes before the first store call, so a busy take causes no traffic.
  EXPECT_TRUE(store_.calls().empty());
}

TEST_F(Take, AnotherProcessHoldingTheWriterLockFailsTheTakeBeforeItsSnapshotLock) {
  HeldElsewhere other([&] { return index::writer_lock(drive_.index_path()); });
  ASSERT_TRUE(other.held());
  auto r = take_now();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), SnapshotError::Kind::Index) << r.error().text();
  EXPECT_TRUE(store_.calls().empty());
  // The snapshot lock was never taken: a scavenge gets it.
  auto notes = scavenge(drive_.index_path());
  ASSERT_TRUE(notes);
  // A scavenge that fails to get the snapshot lock returns a note saying so; an empty list
  // therefore means it got the lock.
  EXPECT_TRUE(notes->empty());
}

}  // namespace
}  // namespace pelk::snapshot
