// Namespace entries, paths, creation, clones, copies and streams on real index files.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "daemon/core/index/entries/guards.h"
#include "daemon/core/index/entries/ids.h"
#include "daemon/core/index/key.h"
#include "daemon/core/index/paths.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/retain/save_link.h"
#include "daemon/core/index/test_support.h"
#include "testing/full_sections.h"
#include "testing/log_capture.h"

namespace pelk::index {
namespace {

using test::Drive;
using test::exec;
using test::int_of;

// Flattens an error to the text the tests compare. BadPath and Stale give their own reason, while
// NotADirectory maps to a fixed phrase, so tests that care about its path read that field
// separately. Other kinds fall back to the debug text, which makes an unexpected error readable in
// the failed comparison.
std::string reason_of(const IndexError& e) {
  if (auto* p = e.as<IndexError::BadPath>()) return p->reason;
  if (auto* s = e.as<IndexError::Stale>()) return s->reason;
  if (e.is<IndexError::NotADirectory>()) return "not a folder";
  return e.debug();
}

// Success turns into "(accepted)", so a call that should have been refused fails the string
// comparison with a clear value, and error() is read only when there is an error.
template <class T>
std::string refusal(const IndexResult<T>& r) {
  return r.ok() ? std::string("(accepted)") : reason_of(r.error());
}

// A block of `len` bytes held by the index, with a distinct hash per seed.
void add_block(sql::Conn& c, int64_t file, int idx, int64_t offset, int seed, int64_t len = 100) {
  // Room for 64 hex digits and the terminator. The seed is zero-padded to 32 bytes, so seeds 1 and
  // 2 give distinct hashes without any data being hashed.
  char hex[65];
  snprintf(hex, sizeof hex, "%064x", seed);
  std::string hash = std::string("unhex('") + hex + "')";
  // OR IGNORE lets two blocks share one object when a seed is used again; the object then keeps
  // the length it was first given. It goes in before the blocks row that names its hash.
  exec(c, "INSERT OR IGNORE INTO objects (hash, len) VALUES (" + hash + ", " + std::to_string(len) + ")");
  exec(c, "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (" + std::to_string(file) + ", " +
              std::to_string(idx) + ", " + std::to_string(offset) + ", " + hash + ")");
}

// The row's existence is what counts: uploading_elsewhere only asks whether remote_uploads has a
// row for the id, so the device name and the zero times have no bearing on that guard.
void list_as_uploading_elsewhere(sql::Conn& c, int64_t id) {
  exec(c, "INSERT INTO remote_uploads (file_id, device, sent, heard_ms, progress_ms, started_ms) VALUES (" +
              std::to_string(id) + ", 'other', 0, 0, 0, 0)");
}

TEST(DrivePaths, ComponentRulesInTableOrder) {
  const std::string name255(255, 'a');
  const std::string accents255 = std::string(85, 'x') + [] {
    std::string s;
    for (int i = 0; i < 85; ++i) s += "\xc3\xa9";  // é, two bytes each: 85 + 170 = 255 bytes
    return s;
  }();
  struct Case {
    std::string path;
    std::string reason;  // empty: accepted
  } cases[] = {
      {"", "a drive path starts at the root with '/'"},
      {"a/b", "a drive path starts at the root with '/'"},
      {"/", ""},
      {"/" + name255, ""},
      {"/" + accents255, ""},
      {"/" + name255 + "a", "has a component over 255 bytes"},
      {"/a/./b", "has a relative component"},
      {"/a/..", "has a relative component"},
      {"/a//b", "has an empty component"},
      {"/a/", "has an empty component"},
      {std::string("/a\0b", 4), "has a NUL in a component"},
      // The first failing component wins, and within one the relative check comes first.
      {"/../" + name255 + "a", "has a relative component"},
      {"//..", "has an empty component"},
  };
  for (const Case& c : cases) {
    auto r = components(c.path);
    if (c.reason.empty()) {
      EXPECT_TRUE(r.ok()) << c.path.size() << ": " << r.error().display();
    } else {
      ASSERT_FALSE(r.ok()) << c.path;
      auto* bad = r.error().as<IndexError::BadPath>();
      ASSERT_NE(bad, nullptr);
      EXPECT_EQ(bad->reason, c.reason) << c.path;
      // The error carries the whole input path, not the component that failed. Comparing as
      // std::string also covers the bytes after the embedded NUL.
      EXPECT_EQ(bad->path, c.path);
    }
  }
  // The root is a valid path with no components, which is why resolve("/") answers its starting
  // node without a single lookup.
  EXPECT_TRUE(components("/")->empty());
}

TEST(DrivePaths, ParentWalkResolves1024NamesAndCalls1025ACycle) {
  Drive d;
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  exec(c, "BEGIN");
  // Row i is the child of row i - 1 and row 0 is the root, so id i sits exactly i levels deep. All
  // rows can be named 'n' because no two of them share a parent.
  for (int i = 1; i <= 1025; ++i) {
    exec(c, "INSERT INTO files (id, parent, name, dir, size) VALUES (" + std::to_string(i) + ", " +
                std::to_string(i - 1) + ", 'n', 1, 0)");
  }
  exec(c, "COMMIT");
  auto deep = ix.path_of(1024);
  ASSERT_TRUE(deep.ok());
  ASSERT_TRUE(deep->has_value());
  // Each level contributes "/n", two bytes, so 1024 levels make 2048.
  EXPECT_EQ((*deep)->size(), 1024u * 2);
  // This chain has no loop in it, yet it gets the cycle error: the walk is bounded by length, and
  // one name past 1024 is already too many.
  auto too_deep = ix.path_of(1025);
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(too_deep.error().as<IndexError::BadPath>()->path, "id 1025");
  EXPECT_EQ(reason_of(too_deep.error()), "parent chain is a cycle");

  // A real cycle fails the same way; a missing parent row answers none.
  exec(c, "PRAGMA foreign_keys = OFF");
  // Row 1 now hangs under row 3, so climbing from 2 goes 2, 1, 3, 2 and never meets the root. The
  // rename keeps row 1 from sharing both parent and name with row 4, which is already the 'n'
  // under row 3.
  exec(c, "UPDATE files SET parent = 3, name = 'm' WHERE id = 1");
  EXPECT_EQ(refusal(ix.path_of(2)), "parent chain is a cycle");
  exec(c, "INSERT INTO files (id, parent, name, dir, size) VALUES (5000, 4999, 'orphan', 0, 0)");
  ASSERT_TRUE(ix.path_of(5000).ok());
  EXPECT_FALSE(ix.path_of(5000)->has_value());
  EXPECT_EQ(*ix.path_of(0).value(), "/");
}

// One folder with three live files and a displaced one serves the whole test. Later steps build on
// earlier ones: the guards rely on the files still being at generation 0, and the final is_empty
// check relies on the displaced row outliving the deletes.
TEST(Namespace, LookupsListingsAndGuards) {
  Drive d;
  Index ix = d.open();
  int64_t docs = ix.mkdir_in(0, "Docs").value();
  int64_t upper = ix.create_file(docs, "Zeta").value();
  int64_t lower = ix.create_file(docs, "alpha").value();
  int64_t gone = ix.create_file(docs, "gone").value();
  int64_t cafe = ix.create_file(docs, "caf\xc3\xa9").value();  // stored composed
  exec(ix.conn(), "UPDATE files SET displaced = 1 WHERE id = " + std::to_string(gone));

  // Byte order: upper case first; displaced rows never listed; a page boundary excludes the name.
  std::vector<std::string> names;
  std::vector<FileEntry> listed = ix.children(docs).value();
  for (const FileEntry& e : listed) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "alpha", "caf\xc3\xa9"}));
  // The page begins strictly after "Zeta" and holds one entry, so it stops at alpha although the
  // accented name follows too.
  auto page = ix.children_page(docs, "Zeta", 1).value();
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].first.id, lower);
  // An empty boundary name starts at the first child. The largest unsigned limit does not fit
  // SQLite's signed 64-bit integers, and it still has to list all three live names.
  EXPECT_EQ(ix.children_page(docs, "", UINT64_MAX)->size(), 3u);

  // Lookups by folded key find other cases and normalisations; resolve walks them.
  EXPECT_EQ(ix.child_named(docs, "ZETA").value()->first.id, upper);
  EXPECT_EQ(ix.child_named(docs, "CAFE\xcc\x81").value()->first.id, cafe);  // decomposed, upper case
  EXPECT_FALSE(ix.child_named(docs, "gone").value().has_value());
  EXPECT_EQ(resolve(ix.conn(), "/docs/ALPHA").value()->id, lower);
  EXPECT_FALSE(resolve(ix.conn(), "/docs/missing").value().has_value());
  auto through_file = resolve(ix.conn(), "/Docs/alpha/x");
  ASSERT_FALSE(through_file.ok());
  EXPECT_EQ(through_file.error().as<IndexError::NotADirectory>()->path, "/Docs/alpha/x");
  // Under the root, child of the empty name is the root itself; child_named never answers it.
  EXPECT_EQ(child(ix.conn(), 0, "").value()->id, 0);
  EXPECT_FALSE(ix.child_named(0, "").value().has_value());

  // Displaced rows still answer by id; live_path_of does not.
  EXPECT_TRUE(ix.entry(gone).value().has_value());
  EXPECT_EQ(ix.span(gone).value()->name, "gone");
  // Displacing the row here changed only its displaced column. Parent and name are intact, so a
  // path can still be built from them.
  EXPECT_EQ(*ix.path_of(gone).value(), "/Docs/gone");
  EXPECT_FALSE(ix.live_path_of(gone).value().has_value());
  EXPECT_EQ(*ix.live_path_of(lower).value(), "/Docs/alpha");

  // live_page: never the root, never displaced, negative after counts as 0.
  std::set<int64_t> ids;
  std::vector<EntryAt> all = ix.live_page(-5, 100).value();
  for (const auto& [e, generation] : all) ids.insert(e.id);
  EXPECT_EQ(ids, (std::set<int64_t>{docs, upper, lower, cafe}));

  // Guards.
  EXPECT_TRUE(live_at(ix.conn(), lower, 0).ok());
  EXPECT_EQ(refusal(live_at(ix.conn(), lower, 1)), "its content changed after this write was checked");
  // Three routes lead to the same refusal: gone is displaced, docs is a folder and 999 has no row.
  // The expected generation of 0 plays no part, because live_at compares generations only once the
  // row has proved to be a live file.
  for (int64_t id : {gone, docs, int64_t{999}}) EXPECT_EQ(refusal(live_at(ix.conn(), id, 0)), "it is no longer a live file");
  EXPECT_TRUE(live_folder(ix.conn(), 0).ok());
  // For gone and lower the guard's SQL yields 0, since both are files. For 999 there is no row at
  // all, and value_or(0) in live_folder turns that into the same refusal, so a missing id never
  // passes as a folder.
  for (int64_t id : {gone, lower, int64_t{999}}) {
    auto r = live_folder(ix.conn(), id);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().as<IndexError::NotADirectory>()->path, "id " + std::to_string(id));
  }

  // Entry fields that come from other tables.
  sql::Conn& c = ix.conn();
  exec(c, "INSERT INTO pin_failures (file_id, at, reason, stalled_at) VALUES (" + std::to_string(lower) +
              ", 0, 'disk full', 0)");
  // An object of 7 bytes with dirty_seq set, tied to lower by the blocks row below, is what makes
  // that entry report uploading and 7 owed bytes.
  exec(c, "INSERT INTO objects (hash, len, dirty_seq) VALUES (zeroblob(32), 7, 1)");
  exec(c, "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (" + std::to_string(lower) +
              ", 0, 0, zeroblob(32))");
  // Listed on upper, not on lower, so the two flags can be told apart: lower is uploading from
  // here, upper is uploading elsewhere, and neither may leak into the other.
  list_as_uploading_elsewhere(c, upper);
  FileEntry e = ix.entry(lower).value().value();
  EXPECT_EQ(e.pin_failure, "disk full");
  EXPECT_TRUE(e.uploading);
  EXPECT_EQ(e.owed_bytes, 7);
  EXPECT_FALSE(e.uploading_elsewhere);
  // entry() leaves the path empty; a caller that needs one asks path_of.
  EXPECT_TRUE(e.path.empty());
  EXPECT_TRUE(ix.entry(upper).value()->uploading_elsewhere);

  // Public ids; is_empty counts displaced rows.
  auto keys = ix.public_ids(0).value().value();
  // The pair holds the item's own public id and its parent's. The root has no parent above it, so
  // it answers its own id twice, while lower answers the id of docs as the second.
  EXPECT_EQ(keys.first, "00000000000000000000000000000000");
  EXPECT_EQ(keys.second, keys.first);
  EXPECT_EQ(ix.public_ids(lower).value()->second, *ix.public_id(docs).value());
  EXPECT_EQ(ix.live_by_public_id(*ix.public_id(lower).value()).value(), lower);
  EXPECT_FALSE(ix.live_by_public_id(*ix.public_id(gone).value()).value().has_value());
  EXPECT_FALSE(ix.is_empty().value());
  exec(c, "DELETE FROM remote_uploads");
  // The displaced row moves under the root before docs is deleted, so its parent still exists
  // afterwards and it can be the one row left besides the root.
  exec(c, "UPDATE files SET parent = 0 WHERE id = " + std::to_string(gone));
  exec(c, "DELETE FROM files WHERE id != 0 AND displaced IS NULL AND dir = 0");
  // AND binds tighter than OR here: docs itself goes unconditionally, its children only if they
  // are live.
  exec(c, "DELETE FROM files WHERE id = " + std::to_string(docs) + " OR parent = " + std::to_string(docs) +
              " AND displaced IS NULL");
  EXPECT_FALSE(ix.is_empty().value());  // the displaced row remains
}

TEST(Creating, NamesAreUniqueByKeyAndFoldersAreReused) {
  Drive d;
  Index ix = d.open();
  int64_t f = ix.create_file(0, "Report.txt").value();
  int64_t folder = ix.mkdir_in(0, "Music").value();
  struct Case {
    const char* name;
    std::string reason;
  } taken[] = {{"report.TXT", "a live row already holds this name"},
               {"MUSIC", "a live row already holds this name"}};
  // Both names clash by folded key, and the second clash is with a folder: files and folders share
  // one set of names within a parent.
  for (const Case& c : taken) EXPECT_EQ(refusal(ix.create_file(0, c.name)), c.reason) << c.name;
  // mkdir_in treats an existing folder as success and answers its id, where create_file refuses
  // the same clash. Only the folder call can therefore be repeated without an error.
  EXPECT_EQ(ix.mkdir_in(0, "music").value(), folder);
  auto over_file = ix.mkdir_in(0, "REPORT.txt");
  ASSERT_FALSE(over_file.ok());
  // mkdir_in knows only a parent id and a name, so the error names the bare component as the
  // caller spelled it. make_dirs below reports the full drive path it was given.
  EXPECT_EQ(over_file.error().as<IndexError::NotADirectory>()->path, "REPORT.txt");
  EXPECT_EQ(refusal(ix.create_file(f, "x")), "not a folder");

  // A created file is empty, at generation 0, with a created-empty mark at its mtime.
  sql::Conn& c = ix.conn();
  std::string id = std::to_string(f);
  EXPECT_EQ(int_of(c, "SELECT size + generation FROM files WHERE id = " + id), 0);
  EXPECT_EQ(int_of(c, "SELECT (SELECT at FROM created_empty WHERE id = " + id + ") = mtime FROM files WHERE id = " + id), 1);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM created_empty WHERE id = " + std::to_string(folder)), 0);

  // make_dirs makes what is missing and refuses to pass through a file.
  exec(c, "BEGIN IMMEDIATE");
  // make_dirs opens no transaction itself, and the ids it takes need the watermark read and raised
  // as one unit, hence the BEGIN IMMEDIATE above. Music already exists, so only Live and 1999 are
  // inserted.
  int64_t deep = make_dirs(c, {"Music", "Live", "1999"}, "/Music/Live/1999").value();
  // Report.txt is found as a file at the first component, before anything is inserted, so the
  // COMMIT that follows keeps nothing from this call.
  auto through = make_dirs(c, {"Report.txt", "x"}, "/Report.txt/x");
  exec(c, "COMMIT");
  EXPECT_EQ(*ix.path_of(deep).value(), "/Music/Live/1999");
  ASSERT_FALSE(through.ok());
  EXPECT_EQ(through.error().as<IndexError::NotADirectory>()->path, "/Report.txt/x");
}

TEST(Creating, IdsAreNeverReusedAcrossDeletesAndRestarts) {
  Drive d;
  int64_t highest = 0;
  {
    Index ix = d.open();
    for (int i = 0; i < 3; ++i) highest = ix.create_file(0, "f" + std::to_string(i)).value();
    // With the top row gone, the largest id in files plus one would be this very id again. Only
    // the watermark keeps it from being handed out a second time.
    exec(ix.conn(), "DELETE FROM files WHERE id = " + std::to_string(highest));
    int64_t next = ix.create_file(0, "again").value();
    EXPECT_GT(next, highest);
    highest = next;
    exec(ix.conn(), "DELETE FROM files WHERE id = " + std::to_string(next));
    // A failed create takes no id.
    EXPECT_FALSE(ix.create_file(0, "F0").ok());
  }
  {
    Index ix = d.open();
    // The row holding highest was deleted too, so getting exactly highest + 1 shows two things:
    // the watermark outlived the closed index, and the refused F0 did not move it.
    EXPECT_EQ(ix.create_file(0, "after restart").value(), highest + 1);
    // Without the watermark row the next id is the largest existing one plus one, never lower.
    exec(ix.conn(), "DELETE FROM ids");
    int64_t top = int_of(ix.conn(), "SELECT MAX(id) FROM files");
    EXPECT_EQ(ix.create_file(0, "rebuilt").value(), top + 1);
  }
}

TEST(Cloning, TreeCopiesLiveRowsWithStreamsButNoPinsPlaceholdersOrDisplacedRows) {
  Drive d;
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  int64_t src = ix.mkdir_in(0, "Album").value();
  int64_t sub = ix.mkdir_in(src, "Disc 1").value();
  int64_t song = ix.create_file(sub, "track.flac").value();
  int64_t cover = ix.create_file(src, "cover.jpg").value();
  int64_t old = ix.create_file(src, "old.jpg").value();
  int64_t promise = ix.create_file(sub, "uploading.flac").value();
  // Two 100-byte blocks at offsets 0 and 100 agree with the size of 200 set just below, so the
  // song is a consistent file with content.
  add_block(c, song, 0, 0, 1);
  add_block(c, song, 1, 100, 2);
  exec(c, "UPDATE files SET size = 200, mtime = 1234, pinned = 1 WHERE id = " + std::to_string(song));
  ASSERT_TRUE(ix.set_stream(cover, "tags", std::vector<uint8_t>{1, 2, 3}).ok());
  exec(c, "UPDATE files SET displaced = 5 WHERE id = " + std::to_string(old));
  // A size with no blocks, plus the remote_uploads row, gives the shape of a placeholder. The
  // clone has to leave it out, since there is no content here to copy.
  exec(c, "UPDATE files SET size = 999 WHERE id = " + std::to_string(promise));
  list_as_uploading_elsewhere(c, promise);
  int64_t dest = ix.mkdir_in(0, "Copies").value();

  auto made = ix.clone_node(src, dest, "Album copy");
  ASSERT_TRUE(made.ok()) << made.error().display();
  ASSERT_TRUE(made->has_value());
  // The result has two layers: the outer one holds an error, the inner one is none when the source
  // is not live. Both were asserted above, so the double dereference is valid.
  auto [top, path] = **made;
  EXPECT_EQ(path, "/Copies/Album copy");

  auto at = [&](const std::string& p) { return resolve(c, p).value(); };
  ASSERT_TRUE(at("/Copies/Album copy/Disc 1/track.flac").has_value());
  int64_t song2 = at("/Copies/Album copy/Disc 1/track.flac")->id;
  int64_t cover2 = at("/Copies/Album copy/cover.jpg")->id;
  std::string s2 = std::to_string(song2);
  // The copied file, which has content, lands at generation 1, while both copied folders stay at
  // 0.
  EXPECT_EQ(int_of(c, "SELECT generation FROM files WHERE id = " + s2), 1);
  EXPECT_EQ(int_of(c, "SELECT generation FROM files WHERE id = " + std::to_string(top)), 0);
  EXPECT_EQ(int_of(c, "SELECT generation FROM files WHERE id = " + std::to_string(at("/Copies/Album copy/Disc 1")->id)), 0);
  // Packs two columns into one number. The mtime is below 10000, so the expected 2001234 splits
  // cleanly into size 200 and mtime 1234, both taken from the source and not from the time of
  // cloning.
  EXPECT_EQ(int_of(c, "SELECT size * 10000 + mtime FROM files WHERE id = " + s2), 200 * 10000 + 1234);
  EXPECT_EQ(int_of(c, "SELECT pinned FROM files WHERE id = " + s2), 0);
  // Joins the copy's block rows to the source's on index, hash and offset. A count of 2 means both
  // source blocks have a match, so the copy points at the same objects.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM blocks b JOIN blocks o ON o.idx = b.idx AND o.hash = b.hash "
                      "AND o.byte_offset = b.byte_offset WHERE b.file_id = " + s2 + " AND o.file_id = " +
                      std::to_string(song)),
            2);
  EXPECT_EQ(ix.stream(cover2, "tags").value(), (sql::Bytes{1, 2, 3}));
  // Content may be shared but identity may not: a copy that kept the public id would make lookups
  // by that id ambiguous.
  EXPECT_NE(*ix.public_id(song2).value(), *ix.public_id(song).value());
  EXPECT_FALSE(at("/Copies/Album copy/old.jpg").has_value());
  EXPECT_FALSE(at("/Copies/Album copy/Disc 1/uploading.flac").has_value());
  // Still one listing and, below, one displaced row: the clone skipped the placeholder and the old
  // cover without duplicating or altering their rows.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM remote_uploads"), 1);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM files WHERE displaced IS NOT NULL"), 1);

  // Refusals: the subtree guard, a taken name, names that are not one component, and a listed
  // source; a displaced source or the root answer none.
  int64_t file_in_sub = ix.create_file(sub, "note").value();
  struct Case {
    int64_t source, folder;
    std::string name, reason;
  } refused[] = {
      {src, src, "x", "a folder cannot be cloned into its own subtree"},
      {src, sub, "x", "a folder cannot be cloned into its own subtree"},
      {song, dest, "ALBUM COPY", "a live row already holds this name; a clone never replaces"},
      {cover, sub, "TRACK.FLAC", "a live row already holds this name; a clone never replaces"},
      {song, dest, std::string(256, 'n'), "not one path component"},
      {song, dest, "a/b", "not one path component"},
      {song, dest, std::string("a\0b", 3), "not one path component"},
      {song, dest, "..", "not one path component"},
      {song, dest, "", "not one path component"},
      {promise, dest, "copy", "another Mac is still uploading it"},
      {song, file_in_sub, "x", "not a folder"},
  };
  // The first two cases show that the subtree guard covers the folder itself as well as its
  // descendants. The two taken names differ from the existing ones only in case, so the clash is
  // found by folded key.
  for (const Case& r : refused) EXPECT_EQ(refusal(ix.clone_node(r.source, r.folder, r.name)), r.reason) << r.name;
  // 255 bytes is the longest name accepted, the neighbour of the 256-byte one refused above.
  EXPECT_TRUE(ix.clone_node(song, dest, std::string(255, 'n')).ok());
  // A source that is not there to copy is not an error. A displaced row, the root and an unknown
  // id all succeed with no value, so callers have to look at the inner optional too.
  EXPECT_FALSE(ix.clone_node(old, dest, "y").value().has_value());
  EXPECT_FALSE(ix.clone_node(0, dest, "root").value().has_value());
  EXPECT_FALSE(ix.clone_node(999999, dest, "missing").value().has_value());

  // A destination whose parent chain loops never reaches the root: refused, naming the destination.
  int64_t a = ix.mkdir_in(0, "loop a").value();
  int64_t b = ix.mkdir_in(a, "loop b").value();
  // The two folders become each other's parent, so climbing from b goes b, a, b without end. The
  // clone reports this with a reason of its own, different from the one path_of gives for a cycle.
  exec(c, "UPDATE files SET parent = " + std::to_string(b) + " WHERE id = " + std::to_string(a));
  auto looped = ix.clone_node(song, b, "x");
  ASSERT_FALSE(looped.ok());
  ASSERT_TRUE(looped.error().is<IndexError::BadPath>()) << looped.error().debug();
  EXPECT_EQ(looped.error().as<IndexError::BadPath>()->path, "id " + std::to_string(b));
  EXPECT_EQ(reason_of(looped.error()), "parent chain does not reach the root");
}

TEST(Cloning, CloneOntoFillsOnlyAnEmptyFileAtTheExpectedGeneration) {
  Drive d;
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  int64_t src = ix.create_file(0, "src").value();
  add_block(c, src, 0, 0, 3);
  exec(c, "UPDATE files SET size = 100, mtime = 77 WHERE id = " + std::to_string(src));
  ASSERT_TRUE(ix.set_stream(src, "s", std::vector<uint8_t>{9}).ok());
  int64_t empty = ix.create_file(0, "empty").value();
  // A stream on the target does not count as content, so the copy is still allowed. It is there to
  // show later that the source's streams replace the target's.
  ASSERT_TRUE(ix.set_stream(empty, "stale", std::vector<uint8_t>{1}).ok());
  int64_t full = ix.create_file(0, "full").value();
  exec(c, "UPDATE files SET size = 5 WHERE id = " + std::to_string(full));
  int64_t mapped = ix.create_file(0, "mapped").value();  // size 0, yet it has a block map
  add_block(c, mapped, 0, 0, 5);
  int64_t folder = ix.mkdir_in(0, "folder").value();
  int64_t gone = ix.create_file(0, "gone").value();
  exec(c, "UPDATE files SET displaced = 1 WHERE id = " + std::to_string(gone));
  int64_t listed = ix.create_file(0, "listed").value();
  list_as_uploading_elsewhere(c, listed);
  int64_t landing = ix.create_file(0, "landing").value();
  exec(c, "INSERT INTO installing (file_id, session, version, started) VALUES (" + std::to_string(landing) +
              ", 1, 0, 0)");

  // blamed is the id the Stale error must carry: the source's when the source is at fault, the
  // target's when the target is. One empty target can serve many cases because a refusal leaves it
  // untouched.
  struct Case {
    int64_t source, target, expected;
    const char* reason;
    int64_t blamed;
  } refused[] = {
      {src, src, 0, "a file cannot be copied onto itself", src},
      {folder, empty, 0, "it is not a live file", folder},
      {gone, empty, 0, "it is not a live file", gone},
      {listed, empty, 0, "another Mac is still uploading it", listed},
      {landing, empty, 0, "a landing is still writing its map", landing},
      {src, landing, 0, "a landing is still writing its map", landing},
      {src, folder, 0, "it is no longer a live file", folder},
      {src, full, 0, "it already holds content; a copy lands only on an empty file", full},
      {src, mapped, 0, "it already holds content; a copy lands only on an empty file", mapped},
      {src, empty, 1, "its content changed after this copy was checked", empty},
  };
  // The first case also fixes an order of checks: src holds a block and a size, yet copying it
  // onto itself is refused for being the same file, not for holding content.
  for (const Case& r : refused) {
    auto got = ix.clone_onto(r.source, r.target, r.expected);
    ASSERT_FALSE(got.ok()) << r.reason;
    EXPECT_EQ(reason_of(got.error()), r.reason);
    EXPECT_EQ(got.error().as<IndexError::Stale>()->id, r.blamed) << r.reason;
  }
  EXPECT_EQ(ix.streams(empty)->size(), 1u);  // refusals changed nothing

  // Answers the target's new generation: it was expected at 0 and moves to 1.
  EXPECT_EQ(ix.clone_onto(src, empty, 0).value(), 1);
  std::string e = std::to_string(empty);
  // 100 * 1000 + 77 is 100077: size and mtime both come from the source.
  EXPECT_EQ(int_of(c, "SELECT size * 1000 + mtime FROM files WHERE id = " + e), 100 * 1000 + 77);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM blocks WHERE file_id = " + e), 1);
  // The mark says the file was created empty, so it has to go once the file has content.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM created_empty WHERE id = " + e), 0);
  auto names = ix.streams(empty).value();
  ASSERT_EQ(names.size(), 1u);
  // The target's own "stale" stream is gone and only the source's remains, so streams are
  // replaced, not merged.
  EXPECT_EQ(names[0].first, "s");
  // Now it holds content: a second copy is refused.
  EXPECT_EQ(refusal(ix.clone_onto(src, empty, 1)), "it already holds content; a copy lands only on an empty file");
}

TEST(Timing, SetMtimeTouchesFilesAndFoldersAndNotTheJournal) {
  Drive d;
  Index ix = d.open();
  int64_t f = ix.create_file(0, "f").value();
  int64_t folder = ix.mkdir_in(0, "d").value();
  // sqlite_sequence keeps the highest AUTOINCREMENT value used, and deleting rows does not lower
  // it. An unchanged value therefore shows that no journal row was added, not even one removed
  // again.
  int64_t head = int_of(ix.conn(), "SELECT seq FROM sqlite_sequence WHERE name = 'ns_changes'");
  EXPECT_TRUE(ix.set_mtime(f, 42).value());
  EXPECT_TRUE(ix.set_mtime(folder, 41).value());
  // An unknown id answers false instead of failing, unlike the listed file below, which is refused
  // with an error.
  EXPECT_FALSE(ix.set_mtime(999, 42).value());
  EXPECT_EQ(ix.entry(f).value()->mtime, 42);
  EXPECT_EQ(ix.entry(folder).value()->mtime, 41);
  EXPECT_EQ(int_of(ix.conn(), "SELECT seq FROM sqlite_sequence WHERE name = 'ns_changes'"), head);
  list_as_uploading_elsewhere(ix.conn(), f);
  auto held = ix.set_mtime(f, 43);
  ASSERT_FALSE(held.ok());
  EXPECT_NE(held.error().display().find("uploading-elsewhere"), std::string::npos);
}

TEST(Streams, ByteExactNamesAndNoContentChange) {
  Drive d;
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  int64_t f = ix.create_file(0, "f").value();
  // Clears marks left by creating the file, so the one counted at the end must come from the
  // stream calls.
  exec(c, "DELETE FROM manifest_dirty");
  std::string id = std::to_string(f);
  // Folds generation, mtime and size into one number, so a single comparison after the stream
  // calls covers the three columns.
  int64_t before = int_of(c, "SELECT generation * 1000000 + mtime % 1000000 + size FROM files WHERE id = " + id);
  int64_t version = int_of(c, "SELECT v FROM map_version");
  int64_t head = int_of(c, "SELECT seq FROM sqlite_sequence WHERE name = 'ns_changes'");
  // set_stream answers the id of the item that now holds the stream. For a live file that is the
  // file itself; for a retained one it is another item, as the next test shows.
  EXPECT_EQ(ix.set_stream(f, "tag", std::vector<uint8_t>{1}).value(), f);
  EXPECT_EQ(ix.set_stream(f, "tag", std::vector<uint8_t>{2, 2}).value(), f);
  EXPECT_EQ(ix.set_stream(f, "Tag", std::vector<uint8_t>{3, 3, 3}).value(), f);
  auto listed = ix.streams(f).value();
  // Three writes leave two streams: the second "tag" replaced the first, while "Tag" is a name of
  // its own. In byte order upper case sorts first.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0], (std::pair<std::string, int64_t>{"Tag", 3}));
  EXPECT_EQ(listed[1], (std::pair<std::string, int64_t>{"tag", 2}));
  EXPECT_EQ(ix.stream(f, "tag").value(), (sql::Bytes{2, 2}));
  EXPECT_FALSE(ix.stream(f, "TAG").value().has_value());
  EXPECT_TRUE(ix.remove_stream(f, "Tag").value());
  EXPECT_FALSE(ix.remove_stream(f, "Tag").value());
  EXPECT_FALSE(ix.remove_stream(999, "tag").value());
  EXPECT_EQ(int_of(c, "SELECT generation * 1000000 + mtime % 1000000 + size FROM files WHERE id = " + id), before);
  EXPECT_EQ(int_of(c, "SELECT seq FROM sqlite_sequence WHERE name = 'ns_changes'"), head);
  // The file's own columns and the journal stand still, but map_version must rise and the file
  // must be marked in manifest_dirty, once, however many stream calls there were.
  EXPECT_GT(int_of(c, "SELECT v FROM map_version"), version);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM manifest_dirty WHERE id = " + id), 1);

  // Writing to an unknown id is an error, whereas removing from one above merely answered false.
  auto missing = ix.set_stream(999, "x", std::vector<uint8_t>{});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().as<IndexError::BadPath>()->path, "id 999");
  EXPECT_EQ(reason_of(missing.error()), "no such file");

  exec(c, "DELETE FROM files WHERE id = " + id);
  // The streams went with the file's row, and listing an id that has no row gives an empty list,
  // not an error.
  EXPECT_TRUE(ix.streams(f)->empty());
}

TEST(Streams, WritesToARetainedItemMakeOneLateGeneration) {
  Drive d;
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  int64_t f = ix.create_file(0, "draft.txt").value();
  add_block(c, f, 0, 0, 4);
  ASSERT_TRUE(ix.set_stream(f, "old", std::vector<uint8_t>{1}).ok());
  exec(c, "BEGIN IMMEDIATE");
  retain::Actor actor;
  actor.label = "tester";
  // Called directly on the connection, so the test supplies the transaction around it.
  ASSERT_TRUE(retain::retain(c, f, "/draft.txt", false, retain::RetainReason::Deleted, actor, std::nullopt,
                             std::nullopt, now_millis())
                  .ok());
  exec(c, "COMMIT");

  // Removing a stream that is nowhere makes nothing.
  EXPECT_FALSE(ix.remove_stream(f, "absent").value());
  // The root and the draft, and no third row: a removal with nothing to remove does not start a
  // late generation.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM files"), 2);

  testing::StderrCapture err;
  int64_t late = ix.set_stream(f, "new", std::vector<uint8_t>{7}).value();
  // Read right after the first write, the one that makes the late generation, so the message is
  // known to belong to it.
  std::string said = err.text();
  EXPECT_NE(late, f);
  // The second write names f again but lands on the same late item. Without this reuse, each write
  // would leave another copy behind.
  EXPECT_EQ(ix.set_stream(f, "newer", std::vector<uint8_t>{8}).value(), late);
  EXPECT_TRUE(ix.remove_stream(f, "old").value());  // the copy on the late generation goes
  EXPECT_EQ(ix.stream(f, "old").value(), (sql::Bytes{1}));  // the retained row keeps its own
  EXPECT_FALSE(ix.stream(late, "old").value().has_value());
  EXPECT_EQ(ix.stream(late, "new").value(), (sql::Bytes{7}));
  EXPECT_NE(said.find("pelkos-core: a stream write reached retained item " + std::to_string(f) +
                      "; kept as a new retained generation, item " + std::to_string(late) +
                      ", which later writes to it extend"),
            std::string::npos)
      << said;
  std::string l = std::to_string(late);
  // The late generation got the draft's block map as well as its streams, so it stands as a whole
  // item.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM blocks WHERE file_id = " + l), 1);
  EXPECT_EQ(int_of(c, "SELECT displaced IS NOT NULL AND parent = 0 FROM files WHERE id = " + l), 1);
  EXPECT_EQ(int_of(c, "SELECT conflict FROM retained WHERE id = " + l), 1);
  // Links the late item back to the one it was split from.
  EXPECT_EQ(int_of(c, "SELECT fork_of FROM retained WHERE id = " + l), f);
  // The root, the draft and a single late generation, after two writes and a removal.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM files"), 3);

  // late_generation of an item that is not retained is refused.
  int64_t live = ix.create_file(0, "live").value();
  exec(c, "BEGIN IMMEDIATE");
  int64_t fresh = next_file_id(c).value();
  EXPECT_EQ(refusal(retain::late_generation(c, live, fresh, 0, "t")), "it is not retained");
  // Takes back the id reserved by next_file_id as well, since raising the watermark was part of
  // this transaction.
  c.rollback();
}

TEST(Durability, OnlyChangesThatMustSurviveAPowerCutRaiseSynchronousToFull) {
  Drive d;
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  int64_t live = ix.create_file(0, "live.txt").value();
  ASSERT_TRUE(ix.set_stream(live, "tag", std::vector<uint8_t>{1}).ok());
  int64_t kept = ix.create_file(0, "kept.txt").value();
  ASSERT_TRUE(ix.set_stream(kept, "tag", std::vector<uint8_t>{1}).ok());
  exec(c, "BEGIN IMMEDIATE");
  retain::Actor actor;
  ASSERT_TRUE(retain::retain(c, kept, "/kept.txt", false, retain::RetainReason::Deleted, actor, std::nullopt,
                             std::nullopt, now_millis())
                  .ok());
  exec(c, "COMMIT");
  int64_t empty = ix.create_file(0, "empty").value();

  // The cases share one index and run in order. The removal from the retained file needs the
  // "more" stream written just before it, and the last case needs its target still empty at
  // generation 0.
  struct Case {
    const char* what;
    std::function<bool()> run;
    int full_sections;
  } cases[] = {
      {"a stream write to a live file", [&] { return ix.set_stream(live, "tag", std::vector<uint8_t>{2}).ok(); }, 0},
      {"a stream removal from a live file", [&] { return ix.remove_stream(live, "tag").ok(); }, 0},
      {"a stream write to a retained file", [&] { return ix.set_stream(kept, "more", std::vector<uint8_t>{3}).ok(); }, 1},
      {"a stream removal from a retained file", [&] { return ix.remove_stream(kept, "more").ok(); }, 1},
      {"a clone", [&] { return ix.clone_node(live, 0, "live copy.txt").ok(); }, 1},
      {"a copy onto an empty file", [&] { return ix.clone_onto(live, empty, 0).ok(); }, 1},
  };
  for (const Case& k : cases) {
    // A new counter for each case, so taken() covers that case's call alone.
    testing::FullSections full(c.raw());
    EXPECT_TRUE(k.run()) << k.what;
    EXPECT_EQ(full.taken(), k.full_sections) << k.what;
    // In SQLite 1 is NORMAL and 2 is FULL. Reading 1 after every case shows that the raised
    // setting was put back and does not slow the writes that follow.
    EXPECT_EQ(int_of(c, "PRAGMA synchronous"), 1) << k.what;
  }
}

}  // namespace
}  // namespace pelk::index
