// Two machines editing one drive at once and converging: each publishes what it owes through the
// test publisher and takes in the other's versions through the change feed, in turns, until both
// hold the same namespace with the same contents, conflict copies included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "daemon/core/index/test_support.h"
#include "daemon/core/publication/adopt/sync.h"
#include "platform/crypto.h"
#include "testing/test_publisher.h"
#include "testing/two_machines.h"

namespace pelk::testing {
namespace {

using index::test::exec;

struct Convergence : ::testing::Test {
  static void SetUpTestSuite() {
    std::string why;
    moto = MotoServer::start(&why).release();
    ASSERT_NE(moto, nullptr) << why;
  }
  static void TearDownTestSuite() {
    delete moto;
    moto = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(moto, nullptr);
    std::string why;
    two = TwoMachines::start(*moto, &why);
    ASSERT_TRUE(two) << why;
  }

  // The live item at a drive path ("/Docs/a.txt"), or -1.
  static int64_t at(Machine& m, const std::string& path) {
    if (path == "/") return 0;
    int64_t id = 0;
    size_t from = 1;
    while (from <= path.size()) {
      size_t to = path.find('/', from);
      if (to == std::string::npos) to = path.size();
      auto child = m.index.child_named(id, path.substr(from, to - from));
      if (!child.ok() || !child->has_value()) return -1;
      id = (*child)->first.id;
      from = to + 1;
    }
    return id;
  }

  // Gives a file new content, as a save that shipped its blocks would leave it: `blocks` blocks of
  // 100 bytes whose hashes are made of `fill`, each in a committed pack of the machine's own.
  static void write(Machine& m, int64_t id, uint8_t fill, uint8_t blocks = 1) {
    const std::string file = std::to_string(id);
    char pack[65];
    std::snprintf(pack, sizeof pack, "%064x", static_cast<unsigned>(fill));
    exec(m.index.conn(), "DELETE FROM blocks WHERE file_id = " + file);
    for (uint8_t i = 0; i < blocks; i++) {
      char hex[65];  // the block hash: the fill, then the block index
      std::snprintf(hex, sizeof hex, "%060x%04x", static_cast<unsigned>(fill), static_cast<unsigned>(i));
      const std::string hash = std::string("unhex('") + hex + "')";
      exec(m.index.conn(), "INSERT OR IGNORE INTO objects (hash, len, resident) VALUES (" + hash + ", 100, 1)");
      exec(m.index.conn(), "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (" + file + ", " +
                               std::to_string(i) + ", " + std::to_string(i * 100) + ", " + hash + ")");
      exec(m.index.conn(), "INSERT OR IGNORE INTO locations (hash, okey, offset, sealed_len) VALUES (" + hash + ", '" +
                               TwoMachines::kPrefix + "c/" + m.device + "/p/" + pack + "', " +
                               std::to_string(i * 128) + ", 128)");
    }
    exec(m.index.conn(), "UPDATE files SET size = " + std::to_string(blocks * 100) +
                             ", generation = generation + 1 WHERE id = " + file);
  }

  int64_t create(Machine& m, const std::string& folder, const std::string& name, uint8_t fill, uint8_t blocks = 1) {
    auto id = m.index.create_file(at(m, folder), name);
    EXPECT_TRUE(id.ok()) << id.error().display();
    if (!id.ok()) return -1;
    write(m, *id, fill, blocks);
    return *id;
  }

  // A local rename or delete of the live item at `path`; the item must be there.
  static void rename(Machine& m, const std::string& path, const std::string& folder, const std::string& name) {
    auto done = m.index.rename_retaining(at(m, path), at(m, folder), name, {});
    ASSERT_TRUE(done.ok()) << done.error().display();
    ASSERT_NE(done->outcome, retain::Change::Outcome::NoSuchLiveItem) << path;
  }
  static void remove(Machine& m, const std::string& path) {
    auto done = m.index.remove_retaining(at(m, path), false, {});
    ASSERT_TRUE(done.ok()) << done.error().display();
    ASSERT_NE(done->outcome, retain::Change::Outcome::NoSuchLiveItem) << path;
  }

  void publish(Machine& m) {
    auto turn = publish_owed(m.index, m.gateway, TwoMachines::kDrive, TwoMachines::kPrefix,
                             cipher::Cipher(two->drive_key()));
    ASSERT_TRUE(turn.ok()) << m.device << ": " << turn.error();
  }

  void sync(Machine& m) {
    adopt::Fetcher fetch = [&m](const std::string& key) -> Result<std::vector<uint8_t>, adopt::FetchFailure> {
      auto got = m.store.get(key, 64ull << 20);
      if (!got.ok()) return Err(got.error().text());
      return std::move(got->bytes);
    };
    auto pass = adopt::sync(m.index.conn(), m.identity(two->drive_key()), m.source(), fetch);
    ASSERT_TRUE(pass.ok()) << m.device << ": " << pass.error().display();
    EXPECT_FALSE(pass->halt.has_value()) << m.device << " halted its pass: " << halted(*pass->halt);
  }

  static std::string halted(const adopt::Halt& halt) {
    if (auto* f = halt.as<adopt::Halt::Feed>()) return "the feed failed: " + f->message;
    if (auto* r = halt.as<adopt::Halt::Refused>()) return "refused " + r->change.public_id + ": " + r->change.reason;
    if (auto* f = halt.as<adopt::Halt::Fetch>()) return "not fetched: " + f->text;
    if (auto* g = halt.as<adopt::Halt::Gap>()) {
      return "a gap after seq " + std::to_string(g->cursor_seq) + " to " + std::to_string(g->first_seq);
    }
    return "?";
  }

  static std::string short_digest(const std::string& text) {
    auto digest = platform::sha256(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return platform::to_hex(digest).substr(0, 16);
  }

  // Every live item: its path, kind and size, for a file the digest of its block map, and the
  // digest of its named streams when it has any.
  static std::vector<std::string> listing(Machine& m) {
    auto s = m.index.conn().prepare(
        "WITH RECURSIVE tree(id, path, dir, size) AS (SELECT 0, '', 1, 0 UNION ALL "
        "SELECT f.id, tree.path || '/' || f.name, f.dir, f.size FROM files f JOIN tree ON f.parent = tree.id "
        "WHERE f.id <> 0 AND f.displaced IS NULL) "
        "SELECT path, dir, size, (SELECT group_concat(m, ';') FROM (SELECT b.byte_offset || ':' || hex(b.hash) || "
        "':' || o.len AS m FROM blocks b JOIN objects o ON o.hash = b.hash WHERE b.file_id = tree.id "
        "ORDER BY b.idx)), (SELECT group_concat(m, ';') FROM (SELECT name || '=' || lower(hex(data)) AS m FROM streams "
        "WHERE file_id = tree.id ORDER BY name)) FROM tree WHERE id <> 0 ORDER BY path");
    EXPECT_TRUE(s.ok());
    std::vector<std::string> out;
    if (!s.ok()) return out;
    while (s->step().value_or(false)) {
      std::string line = s->text(0) + (s->int64(1) ? " folder" : " file " + std::to_string(s->int64(2)));
      if (!s->int64(1)) line += " " + short_digest(s->text(3));
      if (!s->is_null(4)) line += " streams " + short_digest(s->text(4));
      out.push_back(line);
    }
    return out;
  }

  // What a machine still has to settle with the authority: ops in flight, lost races, deferred
  // changes, owed live rows and orphans; empty once it has converged.
  static std::string unsettled(Machine& m) {
    auto left = m.index.conn().query_text(
        "SELECT group_concat(what, ', ') FROM ("
        "SELECT 'op of ' || public_id AS what FROM publication_pending "
        "UNION ALL SELECT 'lost race of ' || public_id FROM publication WHERE conflict IS NOT NULL "
        "UNION ALL SELECT 'deferred ' || public_id || ' (' || reason || ')' FROM remote_ahead "
        "UNION ALL SELECT 'owed row ' || d.id FROM manifest_dirty d JOIN files f ON f.id = d.id "
        "WHERE d.id <> 0 AND f.displaced IS NULL)");
    std::string out = left.ok() ? left->value_or("") : left.error().display();
    auto orphans = m.index.publication_orphans();
    if (!orphans.ok() || !orphans->empty()) out += " and orphans";
    return out;
  }

  // The block-map digest the listing shows for the file at `path`.
  static std::string digest_at(Machine& m, const std::string& path) {
    for (const std::string& line : listing(m)) {
      if (!line.starts_with(path + " file ")) continue;
      const std::string rest = line.substr(path.size() + 6);  // "<size> <digest>[ streams <digest>]"
      const size_t from = rest.find(' ') + 1;
      return rest.substr(from, rest.find(' ', from) - from);
    }
    return "(no file at " + path + ")";
  }

  // Turns of publishing and taking in, until a whole round changes neither machine.
  void converge() {
    std::vector<std::string> before_a, before_b;
    Machine& first = b_first ? two->b() : two->a();
    Machine& second = b_first ? two->a() : two->b();
    for (int round = 0; round < 12; round++) {
      publish(first);
      publish(second);
      sync(first);
      sync(second);
      if (HasFatalFailure()) return;
      auto now_a = listing(two->a()), now_b = listing(two->b());
      if (now_a == before_a && now_b == before_b && unsettled(two->a()).empty() && unsettled(two->b()).empty()) {
        return;
      }
      before_a = std::move(now_a);
      before_b = std::move(now_b);
      clock.advance(11'000);  // past the windows of orphans and save links
    }
    ADD_FAILURE() << "the machines were still moving after 12 rounds: A has " << unsettled(two->a()) << "; B has "
                  << unsettled(two->b());
  }

  index::test::HeldWallClock clock;
  bool b_first = false;  // whether B publishes and syncs first in every round
  static inline MotoServer* moto = nullptr;
  std::unique_ptr<TwoMachines> two;
};

// Run once with A publishing first in every round and once with B: the machine that publishes
// first wins every race, and the other's work is what becomes the conflict copies.
struct RacingEdits : Convergence, ::testing::WithParamInterface<bool> {};

TEST_P(RacingEdits, ConcurrentEditsRenamesDeletesAndSameNameCreationsEndTheSameOnBothMachines) {
  Machine& a = two->a();
  Machine& b = two->b();

  // A starts the drive; B, fresh, takes it in by walking the heads.
  ASSERT_TRUE(a.index.mkdir_in(0, "Docs").ok());
  ASSERT_TRUE(a.index.mkdir_in(0, "Photos").ok());
  create(a, "/Docs", "a.txt", 1);
  create(a, "/Docs", "b.txt", 2, 2);
  create(a, "/Photos", "p.jpg", 3);
  converge();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> start = listing(a);
  ASSERT_EQ(start.size(), 5u);
  ASSERT_EQ(listing(b), start);

  // Both edit at once, neither having seen the other's work.
  write(a, at(a, "/Docs/a.txt"), 11);
  write(b, at(b, "/Docs/a.txt"), 12, 3);
  rename(a, "/Docs/b.txt", "/Docs", "b-renamed.txt");
  remove(b, "/Photos/p.jpg");
  clock.advance(11'000);
  create(a, "/Docs", "new.txt", 21);
  create(b, "/Docs", "new.txt", 22, 2);
  ASSERT_TRUE(a.index.mkdir_in(0, "Shared").ok());
  ASSERT_TRUE(b.index.mkdir_in(0, "Shared").ok());
  create(a, "/Shared", "x.txt", 31);
  create(b, "/Shared", "y.txt", 32);
  clock.advance(11'000);
  b_first = GetParam();
  const std::string a_edit = digest_at(a, "/Docs/a.txt"), b_edit = digest_at(b, "/Docs/a.txt");
  const std::string b_txt = digest_at(a, "/Docs/b-renamed.txt");
  const std::string a_new = digest_at(a, "/Docs/new.txt"), b_new = digest_at(b, "/Docs/new.txt");
  const std::string x_txt = digest_at(a, "/Shared/x.txt"), y_txt = digest_at(b, "/Shared/y.txt");

  converge();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> end_a = listing(a);
  EXPECT_EQ(listing(b), end_a);

  // What both must show: the rename and the delete taken in, the racing edit of the machine that
  // published second kept beside the winner as its conflict copy, both files made as new.txt kept,
  // and one Shared folder holding both machines' files.
  const std::string copy = std::string(" (conflict copy, Mac ") + (b_first ? "a0a0a0a0" : "b0b0b0b0") + ").txt file ";
  const std::vector<std::string> want = {
      "/Docs folder",
      b_first ? "/Docs/a" + copy + "100 " + a_edit : "/Docs/a" + copy + "300 " + b_edit,
      b_first ? "/Docs/a.txt file 300 " + b_edit : "/Docs/a.txt file 100 " + a_edit,
      "/Docs/b-renamed.txt file 200 " + b_txt,
      b_first ? "/Docs/new" + copy + "100 " + a_new : "/Docs/new" + copy + "200 " + b_new,
      b_first ? "/Docs/new.txt file 200 " + b_new : "/Docs/new.txt file 100 " + a_new,
      "/Photos folder",
      "/Shared folder",
      "/Shared/x.txt file 100 " + x_txt,
      "/Shared/y.txt file 100 " + y_txt,
  };
  EXPECT_EQ(end_a, want);
  EXPECT_EQ(unsettled(a), "");
  EXPECT_EQ(unsettled(b), "");
}

INSTANTIATE_TEST_SUITE_P(WhoPublishesFirst, RacingEdits, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "B" : "A"; });

// Changes that cross each other's work: an edit racing a delete, a file made in a folder the other
// machine deletes, an edit racing a rename, a file made in a folder the other renames, and two
// files renamed onto one name.
TEST_F(Convergence, ChangesThatCrossEachOthersWorkEndTheSameOnBothMachines) {
  Machine& a = two->a();
  Machine& b = two->b();
  ASSERT_TRUE(a.index.mkdir_in(0, "Docs").ok());
  ASSERT_TRUE(a.index.mkdir_in(0, "Trip").ok());
  ASSERT_TRUE(a.index.mkdir_in(0, "X").ok());
  create(a, "/Docs", "c.txt", 1);
  create(a, "/Docs", "d.txt", 2);
  create(a, "/Docs", "e.txt", 3);
  create(a, "/Docs", "q.jpg", 4);
  converge();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(listing(a).size(), 7u);
  ASSERT_EQ(listing(b), listing(a));

  write(a, at(a, "/Docs/c.txt"), 41);
  remove(b, "/Docs/c.txt");
  remove(a, "/Trip");
  create(b, "/Trip", "t.txt", 42);
  rename(a, "/Docs/d.txt", "/Docs", "d2.txt");
  write(b, at(b, "/Docs/d.txt"), 43);
  rename(b, "/X", "/", "Z");
  create(a, "/X", "inside.txt", 44);
  rename(a, "/Docs/e.txt", "/Docs", "same.txt");
  rename(b, "/Docs/q.jpg", "/Docs", "same.txt");
  clock.advance(11'000);
  const std::string c_edit = digest_at(a, "/Docs/c.txt"), d_first = digest_at(a, "/Docs/d2.txt");
  const std::string d_edit = digest_at(b, "/Docs/d.txt"), e_txt = digest_at(a, "/Docs/same.txt");
  const std::string q_jpg = digest_at(b, "/Docs/same.txt"), t_txt = digest_at(b, "/Trip/t.txt");
  const std::string inside = digest_at(a, "/X/inside.txt");

  converge();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> end_a = listing(a);
  EXPECT_EQ(listing(b), end_a);
  // A published first in every round, so its versions hold the names: the edit outlives B's
  // delete, the rename keeps the file with B's racing edit beside it, the folder A deleted stays
  // for the file B made in it, A's file follows the folder B renamed, and of the two files renamed
  // onto one name B's is the copy.
  const std::vector<std::string> want = {
      "/Docs folder",
      "/Docs/c.txt file 100 " + c_edit,
      "/Docs/d (conflict copy, Mac b0b0b0b0).txt file 100 " + d_edit,
      "/Docs/d2.txt file 100 " + d_first,
      "/Docs/same (conflict copy, Mac b0b0b0b0).txt file 100 " + q_jpg,
      "/Docs/same.txt file 100 " + e_txt,
      "/Trip folder",
      "/Trip/t.txt file 100 " + t_txt,
      "/Z folder",
      "/Z/inside.txt file 100 " + inside,
  };
  EXPECT_EQ(end_a, want);
  EXPECT_EQ(unsettled(a), "");
  EXPECT_EQ(unsettled(b), "");
}

// Folders moved across each other, a tree deleted while a file deep in it is edited, and a file
// renamed on one machine while the other deletes it.
TEST_F(Convergence, CrossedFolderMovesAndTreeDeletesEndTheSameOnBothMachines) {
  Machine& a = two->a();
  Machine& b = two->b();
  ASSERT_TRUE(a.index.mkdir_in(0, "P").ok());
  ASSERT_TRUE(a.index.mkdir_in(0, "Q").ok());
  int64_t tree = a.index.mkdir_in(0, "Tree").value();
  ASSERT_TRUE(a.index.mkdir_in(tree, "sub").ok());
  create(a, "/Tree/sub", "f.txt", 1);
  create(a, "/P", "g.txt", 2);
  converge();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(listing(a).size(), 6u);
  ASSERT_EQ(listing(b), listing(a));

  rename(a, "/P", "/Q", "P");
  rename(b, "/Q", "/P", "Q");
  remove(a, "/Tree");
  write(b, at(b, "/Tree/sub/f.txt"), 11);
  rename(a, "/Q/P/g.txt", "/Q/P", "h.txt");
  remove(b, "/P/g.txt");
  clock.advance(11'000);
  const std::string f_edit = digest_at(b, "/Tree/sub/f.txt"), g_txt = digest_at(a, "/Q/P/h.txt");

  converge();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> end_a = listing(a);
  EXPECT_EQ(listing(b), end_a);
  // A published first: its move of P into Q holds and B's move of Q into P is undone; the edit
  // inside the deleted tree keeps the file and the folders above it; the rename outlives the
  // delete.
  const std::vector<std::string> want = {
      "/Q folder",
      "/Q/P folder",
      "/Q/P/h.txt file 100 " + g_txt,
      "/Tree folder",
      "/Tree/sub folder",
      "/Tree/sub/f.txt file 100 " + f_edit,
  };
  EXPECT_EQ(end_a, want);
  EXPECT_EQ(unsettled(a), "");
  EXPECT_EQ(unsettled(b), "");
}

// The authority restored from a backup taken before both machines' latest work: each machine
// walks the heads, publishes again what the authority lost, and both end with that work.
TEST_F(Convergence, WorkTheRestoredAuthorityLostIsPublishedAgainAndEndsTheSameOnBothMachines) {
  Machine& a = two->a();
  Machine& b = two->b();
  ASSERT_TRUE(a.index.mkdir_in(0, "Docs").ok());
  create(a, "/Docs", "a.txt", 1);
  create(a, "/Docs", "b.txt", 2);
  converge();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(listing(b), listing(a));
  auto backup = a.source().changes(std::nullopt);
  ASSERT_TRUE(backup.ok() && backup->has_value());
  const uint64_t backed_up = (*backup)->changes.back().seq;

  write(a, at(a, "/Docs/a.txt"), 11);
  create(b, "/Docs", "c.txt", 12);
  remove(b, "/Docs/b.txt");
  clock.advance(11'000);
  const std::string a_edit = digest_at(a, "/Docs/a.txt"), c_txt = digest_at(b, "/Docs/c.txt");
  converge();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(listing(b), listing(a));

  two->authority().restore(TwoMachines::kDrive, backed_up);
  converge();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> end_a = listing(a);
  EXPECT_EQ(listing(b), end_a);
  const std::vector<std::string> want = {
      "/Docs folder",
      "/Docs/a.txt file 100 " + a_edit,
      "/Docs/c.txt file 100 " + c_txt,
  };
  EXPECT_EQ(end_a, want);
  EXPECT_EQ(unsettled(a), "");
  EXPECT_EQ(unsettled(b), "");
}

// Named streams set on one machine while the other changes the file's content or its streams.
TEST_F(Convergence, NamedStreamsSetOnBothMachinesEndTheSameOnBoth) {
  Machine& a = two->a();
  Machine& b = two->b();
  ASSERT_TRUE(a.index.mkdir_in(0, "Docs").ok());
  create(a, "/Docs", "s.txt", 1);
  create(a, "/Docs", "t.txt", 2);
  converge();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(listing(b), listing(a));

  const std::vector<uint8_t> red = {'r', 'e', 'd'}, blue = {'b', 'l', 'u', 'e'};
  ASSERT_TRUE(a.index.set_stream(at(a, "/Docs/s.txt"), "tag", red).ok());
  write(b, at(b, "/Docs/s.txt"), 21);
  ASSERT_TRUE(a.index.set_stream(at(a, "/Docs/t.txt"), "tag", red).ok());
  ASSERT_TRUE(b.index.set_stream(at(b, "/Docs/t.txt"), "tag", blue).ok());
  clock.advance(11'000);
  const std::string s_txt = digest_at(a, "/Docs/s.txt"), s_edit = digest_at(b, "/Docs/s.txt");
  const std::string t_txt = digest_at(a, "/Docs/t.txt");
  // The listing's digest of one stream "tag" holding `value`.
  const auto tagged = [](const std::vector<uint8_t>& value) { return short_digest("tag=" + platform::to_hex(value)); };

  converge();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> end_a = listing(a);
  EXPECT_EQ(listing(b), end_a);
  EXPECT_EQ(unsettled(a), "");
  // A published first: its stream on s.txt holds and B's racing content is the conflict copy; the
  // two streams set on t.txt settle on B's, which B published again over A's accepted one.
  const std::vector<std::string> want = {
      "/Docs folder",
      "/Docs/s (conflict copy, Mac b0b0b0b0).txt file 100 " + s_edit,
      "/Docs/s.txt file 100 " + s_txt + " streams " + tagged(red),
      "/Docs/t.txt file 100 " + t_txt + " streams " + tagged(blue),
  };
  EXPECT_EQ(end_a, want);
  EXPECT_EQ(unsettled(a), "");
  EXPECT_EQ(unsettled(b), "");
}

}  // namespace
}  // namespace pelk::testing
