/*
 * Runs snapshot restores against an in-memory backend and checks what ends up on disk. A test
 * fills a fixture's store with sealed generation bodies, usually writes a HEAD naming them, and
 * then restores into the fixture's root. HEAD is written after the bodies because it lists the
 * Generation values that storing them returns, and a defect is planted by changing the store or
 * those values. The result, the installed database, the last-seen record and stderr are then
 * compared with exact expectations. Sample points can be passed in, so tests that depend on where
 * sampling lands stay deterministic.
 */
#include "daemon/core/durability/snapshot/restore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "daemon/core/durability/snapshot/install.h"
#include "daemon/core/durability/snapshot/last_seen.h"
#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/locks.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "testing/log_capture.h"
#include "testing/snapshot_fixture.h"

namespace pelk::snapshot {
namespace {

using testing::FixtureFile;
using testing::SnapshotFixture;

// Compared as a whole string, so a change to the restore's wording must be made here too. It is
// expected when no last-seen record existed beforehand and must be absent when one did.
const std::string kNoRecordNote =
    "this root holds no record of the last snapshot generation it saw, so a rollback of the backend cannot be "
    "detected: the bucket's newest generation is trusted as the latest";

// The same fill and size give the same bytes, so a test can name a block inside an image again
// later by building it anew and hashing it.
std::string block(char fill, size_t n = 100) { return std::string(n, fill); }

cipher::Hash hash_of(const std::string& content) { return cipher::block_hash(platform::as_bytes(content)); }

// Points that land exactly on the given blocks (the first one again for the rest).
std::function<IoResult<SamplePoints>()> points_on(const std::vector<cipher::Hash>& hashes) {
  // Captures the hashes by copy, because the returned function outlives the temporary list that
  // callers pass in.
  return [hashes]() -> IoResult<SamplePoints> {
    SamplePoints p{};
    // With one hash, point 0 takes it and all later points fall back to index 0, so they repeat
    // the same block. Repeats count once: the damaged-block case below expects "1 of 1". An empty
    // list leaves the points value-initialised.
    for (size_t i = 0; i < p.size(); ++i) p[i] = hashes.empty() ? SamplePoint{} : hashes[i < hashes.size() ? i : 0];
    return p;
  };
}

// EXPECT_TRUE records a failed query but does not return, so the result is tested again before it
// is dereferenced. The outer check is for success, the inner one for a value being there.
int64_t int_of(sql::Conn& c, const std::string& q) {
  auto v = c.query_int(q);
  EXPECT_TRUE(v.ok()) << q << ": " << (v ? "" : v.error().message);
  return v && *v ? **v : -1;
}

// Reads column 0 of the first row, so it suits queries that are known to yield a row.
Bytes blob_of(sql::Conn& c, const std::string& q) {
  auto s = c.prepare(q);
  EXPECT_TRUE(s.ok()) << q;
  auto row = s->step();
  EXPECT_TRUE(row.ok() && *row) << q;
  return s->blob(0);
}

// Matches whole lines; a note that merely contains the text does not count.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Uses the throwing directory_iterator, so the root must exist when this is called, even after a
// restore that failed.
std::vector<std::string> staging_left(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(root)) {
    std::string name = e.path().filename().string();
    // rfind with position 0 can match only at the start, which makes this a prefix test:
    // ".restore-00" and a bare ".restore-" count, "x.restore-" does not.
    if (name.rfind(".restore-", 0) == 0) out.push_back(name);
  }
  return out;
}

// GoogleTest constructs a new object for each TEST_F, so store, key and root start fresh. Tests
// that loop over cases create a SnapshotFixture per pass instead, since a root can be restored
// into once.
class RestoreTest : public ::testing::Test {
 protected:
  // Sampling is random unless points are given, so a test that uses the default must hold wherever
  // the points land.
  SnapshotResult<Restored> run(const std::function<IoResult<SamplePoints>()>& points = random_sample_points) {
    return restore(f.store, f.prefix, f.cipher, f.root(), points);
  }

  SnapshotFixture f;
};

TEST_F(RestoreTest, ANewestBodyGoneInstallsTheOneBeforeAndMarksWhatItPassedOver) {
  Generation g1 = f.put_body(1, f.index_image({{"a", {block('a')}}}));
  // Passes the digest of the generation before it, which chains the bodies together.
  Generation g2 = f.put_body(2, f.index_image({{"a", {block('a')}}, {"b", {block('b')}}}), g1.digest);
  Generation g3 = f.put_body(3, f.index_image({{"a", {block('a')}}, {"b", {block('b')}}, {"c", {block('c')}}}),
                             g2.digest);
  // Removes the object but keeps the Generation value, so HEAD still names a body that the backend
  // no longer has.
  ASSERT_TRUE(f.store.remove(f.body_key(g3)).ok());
  f.put_head({g1, g2, g3});

  testing::StderrCapture err;
  auto r = run();
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->generation, 2u);
  EXPECT_EQ(r->at, g2.at);
  EXPECT_EQ(r->files, 2u);
  EXPECT_EQ(err.count("pelkos: index snapshot " + f.body_key(g3) +
                      " rejected: named, but gone from the backend; trying the generation before it"),
            1u);
  EXPECT_TRUE(contains(r->notes, kNoRecordNote));
  // The record holds generation 3, the newest one HEAD names, although 2 was installed. Recording
  // 2 would hide a later backend that has lost generation 3.
  EXPECT_EQ(read_last_seen(f.index_path()), (LastSeen{3, g3.digest}));

  sql::Conn c = f.open_restored();
  // The skipped generation is stored in the database with its digest, separately from
  // snapshot_state, which describes the installed one.
  EXPECT_EQ(int_of(c, "SELECT generation FROM snapshot_passed_over"), 3);
  EXPECT_EQ(blob_of(c, "SELECT digest FROM snapshot_passed_over"), Bytes(g3.digest.begin(), g3.digest.end()));
  EXPECT_EQ(int_of(c, "SELECT generation FROM snapshot_state"), 2);
  EXPECT_EQ(blob_of(c, "SELECT digest FROM snapshot_state"), Bytes(g2.digest.begin(), g2.digest.end()));
  EXPECT_EQ(int_of(c, "SELECT at FROM snapshot_state"), static_cast<int64_t>(g2.at));
  // The comparison is done in SQL and yields 1 or 0, so int_of can check a whole table at once;
  // the ordered subquery fixes the order of concatenation. Only the installed generation has its
  // references known: 1 was never loaded and 3 could not be.
  EXPECT_EQ(int_of(c, "SELECT group_concat(generation || ':' || refs_known, ' ') = '1:0 2:1 3:0' "
                      "FROM (SELECT * FROM snapshot_generations ORDER BY generation)"),
            1);
}

TEST_F(RestoreTest, AfterwardsNothingIsResidentOrOwedAndTheCopysOwnBookkeepingIsGone) {
  Generation g1 = f.put_body(1, f.index_image({{"a", {block('a')}}}));
  // Two blocks in "a" and one each in "b" and "d" make the four objects counted below.
  Bytes image = f.index_image({{"a", {block('a'), block('x')}}, {"b", {block('b')}}, {"d", {block('d')}}},
                              [](sql::Conn& c) {
                                // "b" lost its only location; the copy remembers snapshot work of its own.
                                auto h = hash_of(block('b'));
                                // Without a location the block of "b" cannot be found on the
                                // backend, so the file is still restored but reported as a hole.
                                ASSERT_TRUE(c.run("DELETE FROM locations WHERE hash = ?1", sql::Blob{h}).ok());
                                // Plants values the restore must not carry over. Generation 5 is
                                // not in HEAD, so its row and references must go; the reference
                                // 'old' sits under generation 2, the one being installed, so
                                // recomputing must replace it rather than add to it.
                                ASSERT_TRUE(c.exec("UPDATE ns_epoch SET epoch = 42;"
                                                   "INSERT INTO snapshot_passed_over VALUES (0, 9, zeroblob(32));"
                                                   "INSERT INTO snapshot_pending (only, generation, id, at) "
                                                   "VALUES (0, 7, zeroblob(16), 1);"
                                                   "INSERT INTO snapshot_generations VALUES (1, 1), (5, 1);"
                                                   "INSERT INTO snapshot_refs VALUES ('gone-pack', 5), ('old', 2);")
                                                .ok());
                              });
  Generation g2 = f.put_body(2, image, g1.digest);
  f.put_head({g1, g2});

  auto r = run();
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->generation, 2u);
  EXPECT_EQ(r->files, 3u);
  EXPECT_EQ(r->holes, std::vector<std::string>{"/b"});
  EXPECT_EQ(read_last_seen(f.index_path()), (LastSeen{2, g2.digest}));
  EXPECT_TRUE(staging_left(f.root()).empty());
  // The restore let go of the lock: a rebuild could take it exclusively now.
  EXPECT_TRUE(index::lifecycle_lock(f.index_path(), true).ok());

  sql::Conn c = f.open_restored();
  // The image describes blocks cached on the drive it was taken from. None of that data is in the
  // new root, so no object may count as resident, recently used or waiting for upload.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM objects WHERE resident <> 0 OR last_used <> 0 OR dirty_seq IS NOT NULL"), 0);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM objects"), 4);
  // The per-file sums and the grand total must agree with the cleared object rows, or later
  // accounting would start from the wrong base.
  EXPECT_EQ(int_of(c, "SELECT SUM(local_bytes) + SUM(owed_bytes) FROM files"), 0);
  EXPECT_EQ(int_of(c, "SELECT resident_bytes FROM residency_totals"), 0);
  // Resetting the rows must leave this schema object in place, exactly once.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'residency_v3_object_changed'"), 1);
  EXPECT_NE(int_of(c, "SELECT epoch FROM ns_epoch"), 42);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM snapshot_passed_over"), 0);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM snapshot_pending"), 0);
  // Generation 1 stays known because the copy already had the row (1, 1) and HEAD still lists it;
  // in the test before, the image had no such row and it came out as 1:0. Generation 2 is known
  // from the recomputation, and 5 is gone.
  EXPECT_EQ(int_of(c, "SELECT group_concat(generation || ':' || refs_known, ' ') = '1:1 2:1' "
                      "FROM (SELECT * FROM snapshot_generations ORDER BY generation)"),
            1);
  // The installed generation's references are recomputed from its located blocks; those of
  // generations HEAD no longer retains are gone.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM snapshot_refs WHERE generation <> 2"), 0);
  // Both blocks of "a" lie in one payload and so give one row, "d" gives the second, and "b" has
  // no location and gives none. The SUM checks that the two rows are those two keys.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) = 2 AND SUM(okey IN ('" + f.payload_key("a") + "', '" + f.payload_key("d") +
                          "')) = 2 FROM snapshot_refs WHERE generation = 2"),
            1);
  // The state row must carry the map version the restored database has now, so that it describes
  // the map as it stands after the restore's own edits.
  EXPECT_EQ(int_of(c, "SELECT map_version = (SELECT v FROM map_version) FROM snapshot_state"), 1);
  EXPECT_TRUE(index::Index::open(f.index_path()).ok());
}

// Without HEAD the generation number has to come from the object's name; using 4 rather than 1
// shows that it is read and not assumed.
TEST(RestoreByListing, WithoutAUsableHeadTheListedNamesAreTriedAndTheBodyItselfIsRecorded) {
  struct Case {
    const char* what;
    bool unreadable_head;
    std::string note;
  };
  const Case cases[] = {
      {"no HEAD", false,
       "the backend has no snapshot HEAD; trying generations by listed name, which HEAD would have vouched for"},
      {"a HEAD that does not open", true,
       "the snapshot HEAD is unusable (HEAD does not open under this key: tampered with, truncated, or another "
       "key's); trying generations by listed name, which HEAD would have vouched for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SnapshotFixture f;
    Generation g = f.put_body(4, f.index_image({{"a", {block('a')}}}));
    // Replaces the missing HEAD with 80 bytes that were not sealed under the fixture's key, so one
    // body serves both cases and only the note differs.
    if (c.unreadable_head) f.store.seed(head_key(f.prefix, f.cipher), Bytes(80, 0x55));

    auto r = restore(f.store, f.prefix, f.cipher, f.root());
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->generation, 4u);
    // The time of a generation comes from HEAD, so here it is absent from the result and stored as
    // 0 in snapshot_state.
    EXPECT_FALSE(r->at);
    EXPECT_TRUE(contains(r->notes, c.note));
    // No HEAD vouched for it: the body's own digest is what was seen.
    EXPECT_EQ(read_last_seen(f.index_path()), (LastSeen{4, g.digest}));
    sql::Conn conn = f.open_restored();
    EXPECT_EQ(int_of(conn, "SELECT group_concat(generation || ':' || refs_known) = '4:1' FROM snapshot_generations"),
              1);
    EXPECT_EQ(int_of(conn, "SELECT at FROM snapshot_state"), 0);
    EXPECT_EQ(int_of(conn, "SELECT COUNT(*) FROM snapshot_passed_over"), 0);
  }
}

TEST(RestoreFailures, AStoreFailureEndsTheRestoreAndLeavesNothingBehind) {
  // The failure is hit at two stages: while fetching the body, and after the body has been
  // accepted, when a staging copy may already exist.
  for (bool while_sampling : {false, true}) {
    SCOPED_TRACE(while_sampling ? "a sampled range" : "the body");
    SnapshotFixture f;
    Generation older = f.put_body(1, f.index_image({{"a", {block('a')}}}));
    Generation g = f.put_body(2, f.index_image({{"a", {block('a')}}}), older.digest);
    f.put_head({older, g});
    // The file has one block, so whichever random points are drawn, sampling has to read this
    // payload. A failed call differs from a missing object: a missing body moves on to the
    // generation before, a failure ends the restore.
    f.store.fail(while_sampling ? f.payload_key("a") : f.body_key(g), StoreError::failed("connection reset"));

    auto r = restore(f.store, f.prefix, f.cipher, f.root());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), SnapshotError::Kind::Store);
    EXPECT_EQ(r.error().text(), "snapshot backend: connection reset");
    EXPECT_FALSE(std::filesystem::exists(f.index_path()));
    EXPECT_TRUE(staging_left(f.root()).empty());
    // The older generation was never tried: a broken store is no reason to settle for less.
    for (const auto& call : f.store.calls()) EXPECT_NE(call.key, f.body_key(older));
  }
}

// With no HEAD and no body that opens, the restore works through the listing until it reaches its
// limit of 64 attempts.
TEST_F(RestoreTest, SeventyListedNamesTryTheSixtyFourHighestFirst) {
  for (uint64_t g = 1; g <= 70; ++g) {
    BodyId id{};
    // Deriving the id from the number makes the names distinct and lets the loop below rebuild
    // them.
    id.fill(static_cast<uint8_t>(g));
    f.store.seed(body_key(f.prefix, f.cipher, g, id), Bytes(100, 0x11));
  }
  testing::StderrCapture err;
  auto r = run();
  ASSERT_FALSE(r.ok());
  ASSERT_EQ(r.error().kind(), SnapshotError::Kind::NoneUsable) << r.error().text();
  const auto& rejected = r.error().rejected();
  ASSERT_EQ(rejected.size(), 64u);
  for (size_t i = 0; i < rejected.size(); ++i) {
    // Index 0 is generation 70 and index 63 is generation 7, so generations 6 to 1 are never
    // tried.
    const uint64_t g = 70 - i;
    BodyId id{};
    id.fill(static_cast<uint8_t>(g));
    EXPECT_EQ(rejected[i].first, body_key(f.prefix, f.cipher, g, id));
    EXPECT_EQ(rejected[i].second,
              "100 bytes that do not open under this key: truncated, tampered with, or sealed by another key");
  }
  EXPECT_EQ(err.count("rejected: 100 bytes that do not open"), 64u);
  EXPECT_TRUE(staging_left(f.root()).empty());
}

// One generation whose body is broken in one way, and the reason the restore gives it up with.
struct Rejection {
  const char* what;
  // Puts HEAD's only generation; answers the reason expected.
  std::function<std::string(SnapshotFixture&)> make;
  // Set where the reason ends in text that comes from SQLite or from opening the index; only the
  // fixed beginning is compared then.
  bool prefix_only = false;
};

// File 1 is "a": one block of 262144 bytes at offset 0 and one of 1000 bytes after it, 263144
// bytes together. The edits further down rely on these ids and offsets.
Bytes plain_image(SnapshotFixture& f, const std::function<void(sql::Conn&)>& edit = {}) {
  return f.index_image({{"a", {block('a', 262144), block('b', 1000)}}}, edit);
}

// For plaintexts that are wrong inside. Number and id are the same in the name and in the seal, so
// the body opens and the rejection has to come from reading its contents. The reason is handed
// back so a row can end in one return.
std::string sealed_with(SnapshotFixture& f, Bytes plaintext, const std::string& reason) {
  BodyId id{};
  id.fill(0x31);
  f.put_head({f.put_sealed(1, id, f.seal_body(1, id, std::move(plaintext)))});
  return reason;
}

// The edit is made before the body is sealed, so length, digest and header all match and only the
// checks on the database itself can reject it.
std::string with_image_edit(SnapshotFixture& f, const std::function<void(sql::Conn&)>& edit, std::string reason) {
  f.put_head({f.put_body(1, plain_image(f, edit))});
  return reason;
}

// ASSERT_TRUE returns from the enclosing function and therefore needs one that returns void. A
// failure ends this helper, not the test that called it.
void exec(sql::Conn& c, const std::string& q) { ASSERT_TRUE(c.exec(q).ok()) << q << ": " << c.exec(q).error().message; }

const Rejection kRejections[] = {
    {"gone", [](SnapshotFixture& f) {
       Generation g = f.put_body(1, plain_image(f));
       EXPECT_TRUE(f.store.remove(f.body_key(g)).ok());
       f.put_head({g});
       return std::string("named, but gone from the backend");
     }},
    {"more bytes than HEAD records", [](SnapshotFixture& f) {
       Generation g = f.put_body(1, plain_image(f));
       // HEAD now claims one byte less than the object holds. The expected text is taken from the
       // store by making the same read with the same limit, so the two cannot drift apart.
       g.len -= 1;
       f.put_head({g});
       return f.store.get(f.body_key(g), g.len).error().text();
     }},
    {"another digest", [](SnapshotFixture& f) {
       Generation g = f.put_body(1, plain_image(f));
       // Flips one bit in HEAD's copy of the digest. The body and its length stay right, so only
       // comparing digests can notice.
       g.digest[5] ^= 1;
       f.put_head({g});
       return std::to_string(g.len) + " bytes that are not the generation HEAD records";
     }},
    {"sealed by another key", [](SnapshotFixture& f) {
       // The second fixture has a different key; generation and id are the same, which leaves the
       // key as the only difference.
       SnapshotFixture other(99);
       BodyId id{};
       id.fill(0x31);
       Bytes sealed = other.seal_body(1, id, SnapshotFixture::body_plaintext(plain_image(f)));
       const size_t n = sealed.size();
       f.put_head({f.put_sealed(1, id, std::move(sealed))});
       return std::to_string(n) +
              " bytes that do not open under this key: truncated, tampered with, or sealed by another key";
     }},
    {"copied under another generation's name", [](SnapshotFixture& f) {
       BodyId id{};
       id.fill(0x31);
       // Sealed as generation 2 but stored as generation 1. The seal covers the number, so the
       // body fails to open just as with a wrong key, and a body cannot pass for another
       // generation.
       Bytes sealed = f.seal_body(2, id, SnapshotFixture::body_plaintext(plain_image(f)));
       const size_t n = sealed.size();
       f.put_head({f.put_sealed(1, id, std::move(sealed))});
       return std::to_string(n) +
              " bytes that do not open under this key: truncated, tampered with, or sealed by another key";
     }},
    {"flags 1", [](SnapshotFixture& f) {
       Bytes p = SnapshotFixture::body_plaintext(plain_image(f));
       // Byte 20 holds the flags, between the end of the magic at byte 19 and the length that
       // starts at byte 21.
       p[20] = 1;
       return sealed_with(f, std::move(p), "opens, but is not an index snapshot this build can read");
     }},
    {"a length one less than the image", [](SnapshotFixture& f) {
       Bytes p = SnapshotFixture::body_plaintext(plain_image(f));
       const uint64_t n = p.size() - kBodyHeader - 1;
       // Writes the length in little-endian order: i = 0 puts the lowest byte at 21 and i = 7 the
       // highest at 28.
       for (int i = 0; i < 8; ++i) p[21 + i] = static_cast<uint8_t>(n >> (8 * i));
       return sealed_with(f, std::move(p), "opens, but is not an index snapshot this build can read");
     }},
    {"another magic", [](SnapshotFixture& f) {
       Bytes p = SnapshotFixture::body_plaintext(plain_image(f));
       p[19] = '1';
       return sealed_with(f, std::move(p), "opens, but is not an index snapshot this build can read");
     }},
    {"no database", [](SnapshotFixture& f) {
       // The wrapping is valid but the contents lack SQLite's file header, so the message ends
       // with SQLite's own error text.
       Bytes junk(4096, 0x42);
       return sealed_with(f, SnapshotFixture::body_plaintext(junk),
                          "not an index this build can read: file is not a database");
     }},
    {"integrity", [](SnapshotFixture& f) {
       // A name changed inside the unique index of live names only: the index no longer matches its
       // table, which only SQLite's own check notices.
       Bytes image = f.index_image({{"zzzz-unique", {block('a')}}});
       // The image exists only in memory and the connection opens a path, so it is written out
       // once to look up the page number.
       const std::string scratch = f.dir.write("scratch.sqlite", std::string(image.begin(), image.end()));
       int64_t page = 0;
       {
         auto c = sql::Conn::open(scratch, SQLITE_OPEN_READONLY);
         EXPECT_TRUE(c.ok());
         page = int_of(*c, "SELECT rootpage FROM sqlite_schema WHERE name = 'files_live'");
       }
       // SQLite numbers pages from 1, so page 5 would start at byte 4 * 4096 = 16384. This relies
       // on the image using 4096-byte pages and on the index fitting in its root page.
       auto begin = image.begin() + (page - 1) * 4096;
       const std::string name = "zzzz-unique";
       auto at = std::search(begin, begin + 4096, name.begin(), name.end());
       EXPECT_NE(at, begin + 4096);
       // Turns the name into "zzzy-unique". The length is unchanged, so the page stays well formed
       // and only its agreement with the table is lost.
       at[3] = 'y';
       return sealed_with(f, SnapshotFixture::body_plaintext(image), "integrity_check: ");
     }, true},
    {"foreign keys", [](SnapshotFixture& f) {
       return with_image_edit(f, [](sql::Conn& c) {
         exec(c, "PRAGMA foreign_keys = OFF; INSERT INTO pin_failures VALUES (999, 1, 'x', 1)");
       }, "foreign_key_check: rows in pin_failures reference nothing");
     }},
    {"a file inside a file", [](SnapshotFixture& f) {
       return with_image_edit(f, [](sql::Conn& c) {
         // The parent, id 1, exists, so the foreign key holds; it is the file "a", and that is
         // what the check on the tree has to catch.
         exec(c, "INSERT INTO files (id, parent, name, dir, size) VALUES (2, 1, 'x', 0, 0)");
       }, "file 2 is not inside a folder");
     }},
    {"a gap between blocks", [](SnapshotFixture& f) {
       return with_image_edit(f, [](sql::Conn& c) {
         // The first block ends at 262144, so this leaves 37856 bytes covered by nothing.
         exec(c, "UPDATE blocks SET byte_offset = 300000 WHERE idx = 1");
       }, "file 1's blocks have a gap or an overlap");
     }},
    {"overlapping blocks", [](SnapshotFixture& f) {
       return with_image_edit(f, [](sql::Conn& c) {
         // Offset 100 lies inside the first block, which runs to 262144.
         exec(c, "UPDATE blocks SET byte_offset = 100 WHERE idx = 1");
       }, "file 1's blocks have a gap or an overlap");
     }},
    {"blocks short of the size", [](SnapshotFixture& f) {
       return with_image_edit(f, [](sql::Conn& c) {
         // The size becomes 263145 while the blocks still add up to 263144; they remain
         // contiguous, so the gap check passes.
         exec(c, "UPDATE files SET size = size + 1 WHERE id = 1");
       }, "file 1's blocks do not add up to its size");
     }},
    {"a location that is no byte range", [](SnapshotFixture& f) {
       return with_image_edit(f, [](sql::Conn& c) {
         exec(c, "UPDATE locations SET offset = -1 WHERE offset = 0");
       }, "a location is not a byte range");
     }},
    {"every sampled block damaged", [](SnapshotFixture& f) {
       f.put_head({f.put_body(1, plain_image(f))});
       Bytes payload = *f.store.object(f.payload_key("a"));
       // XOR with a nonzero value changes each byte but not the length, so range reads still
       // succeed and the damage shows only when a block is opened.
       for (uint8_t& b : payload) b ^= 0x5a;
       f.store.seed(f.payload_key("a"), payload);
       return "1 of 1 sampled blocks are damaged on the backend (first: " + f.payload_key("a") +
              ": a sampled block does not open): this snapshot does not describe this backend's data";
     }},
    {"every sampled payload gone", [](SnapshotFixture& f) {
       f.put_head({f.put_body(1, plain_image(f))});
       EXPECT_TRUE(f.store.remove(f.payload_key("a")).ok());
       return std::string("none of 1 sampled blocks exist on the backend");
     }},
    {"a newer build's index", [](SnapshotFixture& f) {
       // The rows stay consistent and the data readable; the refusal comes from opening the copy
       // as an index.
       return with_image_edit(f, [](sql::Conn& c) { exec(c, "UPDATE schema_floor SET v = 8"); },
                              "does not open as an index: ");
     }, true},
};

TEST(RestoreRejects, EachDefectWithItsReasonAndInstallsNothing) {
  for (const Rejection& row : kRejections) {
    SCOPED_TRACE(row.what);
    SnapshotFixture f;
    const std::string reason = row.make(f);
    // Points on the first block: the one a single sample of "a" can land on.
    auto r = restore(f.store, f.prefix, f.cipher, f.root(), points_on({hash_of(block('a', 262144))}));
    ASSERT_FALSE(r.ok());
    ASSERT_EQ(r.error().kind(), SnapshotError::Kind::NoneUsable) << r.error().text();
    ASSERT_EQ(r.error().rejected().size(), 1u);
    const auto& [key, said] = r.error().rejected()[0];
    // The name starts with the zero-padded generation number; the random id after the dash is left
    // out of the comparison.
    EXPECT_EQ(key.rfind(folder(f.prefix, f.cipher) + "00000000000000000001-", 0), 0u) << key;
    if (row.prefix_only)
      EXPECT_EQ(said.rfind(reason, 0), 0u) << said;
    else
      EXPECT_EQ(said, reason);
    EXPECT_FALSE(std::filesystem::exists(f.index_path()));
    EXPECT_TRUE(staging_left(f.root()).empty());
  }
}

TEST(RestoreSamples, GonePayloadsWarnUnlessEveryOneIsGone) {
  struct Case {
    size_t gone;
    bool passes;
  };
  // Covers none, some and all of the sixteen payloads gone; losing a few is tolerated with a
  // warning, losing all rejects the snapshot.
  for (const Case& c : {Case{0, true}, Case{3, true}, Case{16, false}}) {
    SCOPED_TRACE(c.gone);
    SnapshotFixture f;
    std::vector<FixtureFile> files;
    std::vector<cipher::Hash> hashes;
    // Sixteen files of one block each, "a" to "p", give sixteen payloads with a sample point on
    // each, so removing one payload loses exactly one sample.
    for (char ch = 'a'; ch < 'a' + 16; ++ch) {
      files.push_back({std::string(1, ch), {block(ch)}});
      hashes.push_back(hash_of(block(ch)));
    }
    Generation g = f.put_body(1, f.index_image(files));
    f.put_head({g});
    for (size_t i = 0; i < c.gone; ++i) ASSERT_TRUE(f.store.remove(f.payload_key(files[i].name)).ok());

    testing::StderrCapture err;
    auto r = restore(f.store, f.prefix, f.cipher, f.root(), points_on(hashes));
    const std::string warning = "pelkos: index snapshot " + f.body_key(g) + ": " + std::to_string(c.gone) +
                                " of 16 sampled payloads are gone from the backend; blocks inside them cannot be read";
    if (c.passes) {
      ASSERT_TRUE(r.ok()) << r.error().text();
      EXPECT_EQ(err.count(warning), c.gone > 0 ? 1u : 0u);
    } else {
      ASSERT_FALSE(r.ok());
      ASSERT_EQ(r.error().rejected().size(), 1u);
      EXPECT_EQ(r.error().rejected()[0].second, "none of 16 sampled blocks exist on the backend");
    }
    // A looser match than the full warning, so a warning with a wrong count or for the rejected
    // case would also be noticed.
    EXPECT_EQ(err.count("sampled payloads are gone"), c.gone > 0 && c.passes ? 1u : 0u);
  }
}

TEST_F(RestoreTest, AnEmptyIndexHasNothingToSample) {
  f.put_head({f.put_body(1, f.index_image({}))});
  testing::StderrCapture err;
  auto r = run();
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->files, 0u);
  EXPECT_EQ(err.count("sampled"), 0u);
  // With no blocks there is nothing to read a range of, and that must not be taken for "none
  // exist".
  for (const auto& call : f.store.calls()) EXPECT_NE(call.op, testing::MemoryStore::Op::GetRange);
}

TEST_F(RestoreTest, NeverInstallsOverAnIndexOrACompanion) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    SCOPED_TRACE(suffix);
    SnapshotFixture g;
    g.put_head({g.put_body(1, g.index_image({{"a", {block('a')}}}))});
    // Counted after the setup, so the equality below shows that the restore refuses before it
    // contacts the store at all.
    const size_t calls = g.store.calls().size();
    ASSERT_TRUE(platform::make_private_folder(g.root()).ok());
    const std::string there = g.dir.write("root/index.sqlite" + std::string(suffix), "mine");
    auto r = restore(g.store, g.prefix, g.cipher, g.root());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), SnapshotError::Kind::NotEmpty);
    EXPECT_EQ(r.error().text(), there + " exists: a restore installs only into an empty drive root, never over an index");
    EXPECT_EQ(g.store.calls().size(), calls);
    EXPECT_EQ(*platform::read_file(there), "mine");
  }
}

TEST(RestoreInstall, RefusesALeftCompanionAndATargetThatAppeared) {
  testing::TempDir d;
  const std::string staged = d.write("stage/index.sqlite", "copy");
  const std::string target = d.join("index.sqlite");
  // Even an empty journal is enough for a refusal: its presence means the staged copy may not have
  // been closed properly.
  d.write("stage/index.sqlite-journal", "");
  auto left = install(staged, target, d.path());
  ASSERT_FALSE(left.ok());
  EXPECT_EQ(left.error().text(),
            "snapshot not published: the candidate left a -journal file behind; not installing a copy that may be "
            "incomplete");
  ASSERT_EQ(::unlink(d.join("stage/index.sqlite-journal").c_str()), 0);
  d.write("index.sqlite-shm", "");
  auto appeared = install(staged, target, d.path());
  ASSERT_FALSE(appeared.ok());
  EXPECT_EQ(appeared.error().kind(), SnapshotError::Kind::NotEmpty);
  EXPECT_FALSE(std::filesystem::exists(target));
  ASSERT_EQ(::unlink(d.join("index.sqlite-shm").c_str()), 0);
  // The same staged file installs once both obstacles are removed, so the two refusals left it
  // untouched.
  ASSERT_TRUE(install(staged, target, d.path()).ok());
  EXPECT_EQ(*platform::read_file(target), "copy");
}

TEST_F(RestoreTest, AnotherProcessHoldingTheIndexGetsInUse) {
  f.put_head({f.put_body(1, f.index_image({{"a", {block('a')}}}))});
  ASSERT_TRUE(platform::make_private_folder(f.root()).ok());
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  // The lock has to be held by a different process. The pipes fix the order: the child reports on
  // `ready` once it has tried for the lock, then waits on `done` until the parent has run its
  // restore.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child closes its own copy of the write end of `done`; otherwise its read would never see
  // end of file and it would wait forever.
  if (child == 0) {
    ::close(done[1]);
    // Takes the lock shared, not exclusive; that is already enough to keep a restore out.
    auto held = index::lifecycle_lock(f.index_path(), false);
    char b = held ? 'y' : 'n';
    (void)!::write(ready[1], &b, 1);
    (void)!::read(done[0], &b, 1);  // until the parent has looked
    ::_exit(0);
  }
  char b = 0;
  ASSERT_EQ(::read(ready[0], &b, 1), 1);
  ASSERT_EQ(b, 'y');
  auto r = run();
  ::close(done[1]);
  // The child is released and reaped before the result is asserted on, so a failing assertion
  // cannot leave it blocked.
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_FALSE(r.ok());
  ASSERT_EQ(r.error().kind(), SnapshotError::Kind::Index) << r.error().text();
  ASSERT_TRUE(r.error().index_error());
  EXPECT_TRUE(r.error().index_error()->is<index::IndexError::InUse>()) << r.error().text();
  EXPECT_FALSE(std::filesystem::exists(f.index_path()));
  for (int fd : {ready[0], ready[1], done[0]}) ::close(fd);
}

TEST_F(RestoreTest, ALeftoverStagingFolderIsRemovedWithANote) {
  f.put_head({f.put_body(1, f.index_image({{"a", {block('a')}}}))});
  const std::string leftover = f.dir.join("root/.restore-0011223344556677");
  f.dir.write("root/.restore-0011223344556677/index.sqlite", "plaintext");
  // A plain file here, not a folder: the cleanup goes by the name's prefix and has to handle both.
  f.dir.write("root/.restore-", "a bare prefix counts too");
  auto r = run();
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_TRUE(contains(r->notes, "removed a staging copy an interrupted restore left at " + leftover));
  EXPECT_TRUE(staging_left(f.root()).empty());
}

TEST_F(RestoreTest, ALastSeenGenerationAheadOfTheBackendIsNotedAndKept) {
  Generation g = f.put_body(10, f.index_image({{"a", {block('a')}}}));
  f.put_head({g});
  ASSERT_TRUE(platform::make_private_folder(f.root()).ok());
  Digest seen{};
  seen.fill(0x12);
  // Written before the restore, as if this root had already seen generation 12, while the
  // backend's newest is 10.
  write_last_seen(f.index_path(), seen, 12);
  auto r = run();
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_TRUE(contains(r->notes, "POSSIBLE ROLLBACK: this Mac last saw snapshot generation 12 but the backend's newest "
                                 "is 10; newer history was deleted or an old HEAD replayed, and the restored map may "
                                 "be older than the drive"));
  EXPECT_FALSE(contains(r->notes, kNoRecordNote));
  // The record stays at 12 with its digest. Lowering it to 10 would silence the warning on the
  // next restore.
  EXPECT_EQ(read_last_seen(f.index_path()), (LastSeen{12, seen}));
}

TEST(RestoreNoSnapshots, CountsTheOtherKeysThatHaveSome) {
  for (uint64_t others : {0u, 2u}) {
    SCOPED_TRACE(others);
    SnapshotFixture f;
    for (uint64_t i = 0; i < others; ++i) {
      // Same prefix but another key, and the folder name depends on the key, so these snapshots
      // are invisible to the restore except as a count.
      SnapshotFixture other(static_cast<uint8_t>(50 + i), f.prefix);
      const std::string dir = folder(f.prefix, other.cipher);
      f.store.seed(dir + "HEAD", Bytes(60, 1));
      // Two objects per folder, so two other keys must be reported as 2 and not 4.
      f.store.seed(dir + "00000000000000000001-00000000000000000000000000000000", Bytes(60, 1));
    }
    // An object under the prefix that is not in a snapshot folder must not be counted as a key.
    f.store.seed(join(f.prefix, "packs/x"), Bytes(10, 1));
    auto r = restore(f.store, f.prefix, f.cipher, f.root());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), SnapshotError::Kind::NoSnapshots);
    EXPECT_EQ(r.error().numbers(), std::vector<uint64_t>{others});
  }
}

}  // namespace
}  // namespace pelk::snapshot
