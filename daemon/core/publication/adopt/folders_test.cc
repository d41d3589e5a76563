// Adopting other Macs' folders: same-named folders made on two Macs become one, children merging
// level by level, and a move that would put a folder inside itself, on a real index file.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "testing/adopt_drive.h"

namespace pelk::adopt {
namespace {

using Outcome = ApplyOutcome;
using Drive = testing::AdoptDrive;

// The key should start with k, or tree() prints it as "new". The strings go into the SQL as they
// are, so a name must not hold a quote.
void folder(Drive& t, int64_t id, int64_t parent, const std::string& name, const std::string& key) {
  t.run("INSERT INTO files (id, parent, name, dir, size, mtime, public_id) VALUES (" + std::to_string(id) + ", " +
        std::to_string(parent) + ", '" + name + "', 1, 0, 1000, '" + key + "')");
}
// What this Mac holds for a key, with its feed positions.
void held_at(Drive& t, const std::string& key, const std::string& device, std::optional<int64_t> first_seq,
             std::optional<int64_t> seq) {
  // The publication row has to exist before the update below, which would otherwise match nothing
  // and leave the position unset. The merges are decided by first publication, the folder moves by
  // seq, so the two are given separately.
  t.held(key, 1, device, first_seq);
  t.run("UPDATE publication SET seq = " + (seq ? std::to_string(*seq) : std::string("NULL")) +
        " WHERE public_id = '" + key + "'");
}
// Starts from a file row without content and turns it into a folder.
manifest::CommittedRow folder_row(const std::string& key, const std::string& parent, const std::string& name) {
  manifest::CommittedRow r = Drive::row(key, parent, name, {});
  r.dir = true;
  return r;
}

// Every live row under /Docs by path, with its key ("new" for a key the index drew).
std::string tree(Drive& t) {
  // The walk starts in row 10, /Docs, and follows live rows only, so a merged-away folder
  // disappears together with whatever is still inside it. The test that a row is not its own
  // parent keeps UNION ALL from going round for ever. A folder holding one file reads "Photos=kE
  // Photos/a.txt=kA".
  return t.text(
      "WITH RECURSIVE under(id, path) AS ("
      "SELECT id, name FROM files WHERE parent = 10 AND id <> 10 AND displaced IS NULL "
      "UNION ALL SELECT f.id, under.path || '/' || f.name FROM files f JOIN under ON f.parent = under.id "
      "WHERE f.displaced IS NULL AND f.id <> f.parent) "
      "SELECT group_concat(e, ' ') FROM (SELECT path || '=' || "
      "CASE WHEN public_id LIKE 'k%' THEN public_id ELSE 'new' END AS e FROM under JOIN files USING (id) "
      "ORDER BY path)");
}
// Sorted by name, so the expected text does not depend on the order in which rows were owed; empty
// when nothing is.
std::string owed_names(Drive& t) {
  return t.text("SELECT group_concat(name, ' ') FROM (SELECT name FROM files JOIN manifest_dirty USING (id) "
                "ORDER BY name)");
}
// One entry reads "kE:merged", the actor being the word the merge retained the row with.
std::string retained(Drive& t) {
  return t.text("SELECT group_concat(e, ' ') FROM (SELECT f.public_id || ':' || r.actor AS e FROM retained r "
                "JOIN files f USING (id) ORDER BY f.public_id)");
}
// "kE>kN mine" says that kE resolves to kN and that the lost folder was this Mac's.
std::string aliases(Drive& t) {
  return t.text("SELECT group_concat(e, ' ') FROM (SELECT loser_public_id || '>' || canonical_public_id || "
                "CASE mine WHEN 1 THEN ' mine' ELSE '' END AS e FROM folder_alias ORDER BY loser_public_id)");
}

// /Docs/Photos (row 20, key kE) holding a.txt (row 21, key kA), both from `device` unless never
// published; the incoming folder is kN, "Photos" in /Docs.
struct SameName {
  const char* name;
  std::function<void(Drive&)> setup;
  Change change;
  std::string tree;     // after the merge and a later child "late.txt" (key kL) published into kN
  // Must begin with the losing key, two characters long: the test cuts it from here.
  std::string aliases;
  std::string retained;
  // "live" when the lost folder was published by this Mac, whose tombstone is still to be sent;
  // empty when the key was never published.
  std::string loser;    // kind of the losing key's publication once the application closed
  std::string owed;
};
// Lets a failing case be reported by its name instead of as raw bytes.
void PrintTo(const SameName& k, std::ostream* os) { *os << k.name; }

class SameNamedFolders : public Drive, public ::testing::WithParamInterface<SameName> {};

TEST_P(SameNamedFolders, BecomeTheOnePublishedFirst) {
  const SameName& k = GetParam();
  folder(*this, 20, 10, "Photos", "kE");
  file(21, 20, "a.txt", "kA", {1});
  // Runs after the rows are in place, so a case may publish them or add more beside them.
  k.setup(*this);
  // Forgets what the setup itself marked, so that only rows owed by the application are compared.
  run("DELETE FROM manifest_dirty");
  // Spelled in lower case on purpose: the names must still be taken as equal, and the tree then
  // shows whose row remained, "Photos" for the folder here and "photos" for the incoming one.
  auto incoming = folder_row(k.change.public_id, "k10", "photos");
  auto r = apply(k.change, &incoming);
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(static_cast<int>(*r), static_cast<int>(Outcome::Recorded));
  EXPECT_EQ(aliases(*this), k.aliases);
  EXPECT_EQ(retained(*this), k.retained);
  // "kN>kE" gives kN.
  const std::string loser = k.aliases.substr(0, 2);
  EXPECT_EQ(text("SELECT kind FROM publication WHERE public_id = '" + loser + "'"), k.loser);

  // A child published later under either key lands in the one folder that remains.
  auto late = row("kL", "kN", "late.txt", {7});
  // The child names kN as its parent in every case; where kN lost, only the alias can bring it
  // into kE.
  auto again = apply(live("kL", 1, 99), &late);
  ASSERT_TRUE(again.ok()) << again.error().display();
  EXPECT_EQ(tree(*this), k.tree);
  // Checked after the second application too, so late.txt counts here when the lost key kN was
  // this Mac's.
  EXPECT_EQ(owed_names(*this), k.owed);
}

// The incoming folder's first publication is the last number given to live: 9 loses to 5, ties
// with 9 and so gives way, and beats 20. The 30 in the tie case is its later position, which has
// no say.
const SameName kSameNames[] = {
    {"HereFirstStays", [](Drive& t) { held_at(t, "kE", "othermac2", 5, 5); }, Drive::live("kN", 1, 9, 9),
     "Photos=kE Photos/a.txt=kA Photos/late.txt=kL", "kN>kE", "", "tombstone", ""},
    {"TieGoesToTheFolderHere", [](Drive& t) { held_at(t, "kE", "othermac2", 9, 9); }, Drive::live("kN", 2, 30, 9),
     "Photos=kE Photos/a.txt=kA Photos/late.txt=kL", "kN>kE", "", "tombstone", ""},
    {"IncomingFirstTakesTheChildren", [](Drive& t) { held_at(t, "kE", "othermac2", 20, 20); },
     Drive::live("kN", 1, 9, 9), "photos=kN photos/a.txt=kA photos/late.txt=kL", "kE>kN", "kE:merged", "tombstone",
     ""},
    {"ThisMacsPublishedFolderLosesAndIsOwed",
     [](Drive& t) {
       // kE at 20 loses to 9. Both rows are this Mac's, so a.txt is owed once it has moved into
       // kN, and the alias is marked mine.
       held_at(t, "kE", Drive::kThisMac, 20, 20);
       held_at(t, "kA", Drive::kThisMac, 21, 21);
     },
     Drive::live("kN", 1, 9, 9), "photos=kN photos/a.txt=kA photos/late.txt=kL", "kE>kN mine", "kE:merged", "live",
     "a.txt"},
    {"NeverPublishedFolderLosesAndIsOwed", [](Drive&) {}, Drive::live("kN", 1, 9, 9),
     "photos=kN photos/a.txt=kA photos/late.txt=kL", "kE>kN mine", "kE:merged", "", "a.txt"},
    {"ThisMacsOwnFolderSeenAgainLoses",
     [](Drive& t) {
       // Here the incoming change is this Mac's own: kN already has a row, first published at 20,
       // and loses to kE at 5. Its child b.txt therefore moves across and is owed.
       held_at(t, "kE", "othermac2", 5, 5);
       folder(t, 30, 0, "Elsewhere", "kN");
       t.file(31, 30, "b.txt", "kB", {2});
       held_at(t, "kN", Drive::kThisMac, 20, 20);
       held_at(t, "kB", Drive::kThisMac, 21, 21);
     },
     Drive::live("kN", 2, 40, 20, Drive::kThisMac), "Photos=kE Photos/a.txt=kA Photos/b.txt=kB Photos/late.txt=kL",
     "kN>kE mine", "kN:merged", "live", "b.txt late.txt"},
};

INSTANTIATE_TEST_SUITE_P(Merges, SameNamedFolders, ::testing::ValuesIn(kSameNames),
                         [](const auto& info) { return std::string(info.param.name); });

// /Docs/Photos (row 20, key kE) holds folder 2024 (21, kE1) with x.jpg (22, kEX), and notes.txt
// (23, kEN); another Photos (30, kX) at the root holds 2024 (31, kX1) with y.jpg (32, kXY), and
// notes.txt (33, kXN). Another Mac moves kX into /Docs as "Photos".
struct Held {
  const char* key;
  std::string device;
  // Used for both feed positions of the key. A key left out of the list was never published, which
  // makes its row this Mac's and lets it lose to a published one.
  int64_t first_seq;
};
struct Nested {
  const char* name;
  std::vector<Held> held;
  uint64_t first_seq;  // of the incoming change
  std::string tree;
  std::string retained;
  std::string aliases;
  std::string owed;
};
void PrintTo(const Nested& k, std::ostream* os) { *os << k.name; }

class NestedMerges : public Drive, public ::testing::WithParamInterface<Nested> {};

TEST_P(NestedMerges, MergeLevelByLevel) {
  const Nested& k = GetParam();
  folder(*this, 20, 10, "Photos", "kE");
  folder(*this, 21, 20, "2024", "kE1");
  file(22, 21, "x.jpg", "kEX", {1});
  file(23, 20, "notes.txt", "kEN", {2});
  folder(*this, 30, 0, "Photos", "kX");
  folder(*this, 31, 30, "2024", "kX1");
  file(32, 31, "y.jpg", "kXY", {3});
  file(33, 30, "notes.txt", "kXN", {4});
  // Needs the rows above; x.jpg and y.jpg are never listed, since no other file has their names
  // and their order decides nothing.
  for (const Held& h : k.held) held_at(*this, h.key, h.device, h.first_seq, h.first_seq);
  run("DELETE FROM manifest_dirty");
  auto incoming = folder_row("kX", "k10", "Photos");
  // The move itself stands at 50 in the feed, yet the merge goes by first_seq: with 4, kX still
  // beats a kE first published at 20.
  auto r = apply(live("kX", 2, 50, k.first_seq), &incoming);
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(static_cast<int>(*r), static_cast<int>(Outcome::Recorded));
  EXPECT_EQ(tree(*this), k.tree);
  EXPECT_EQ(retained(*this), k.retained);
  EXPECT_EQ(aliases(*this), k.aliases);
  // Two causes meet here: children that left a lost folder of this Mac, and this Mac's files that
  // were renamed to make room.
  EXPECT_EQ(owed_names(*this), k.owed);
  // No live row is left inside a folder merged away.
  EXPECT_EQ(num("SELECT COUNT(*) FROM files f JOIN files p ON p.id = f.parent "
                "WHERE f.displaced IS NULL AND p.displaced IS NOT NULL"),
            0);
}

const std::string kOther = "othermac2";
const std::string kPeer = Drive::kPeer;
const std::string kHere = Drive::kThisMac;
// In the first case kE at 5 beats kX at 20, but one level down kX1 at 3 beats kE1 at 30, so each
// level is decided by itself: x.jpg moves into kX1 while kX1 moves into kE. Of the two notes.txt,
// 31 is later than 6, so the incoming one is renamed. In the last case kXN at 2 beats kEN at 6,
// and the file already here is renamed and owed. kX1 and kE1 are both unpublished there, so the
// one in place stays and y.jpg is owed.
const Nested kNested[] = {
    {"HereFirstTakesTheIncomingChildren",
     {{"kE", kOther, 5}, {"kE1", kOther, 30}, {"kEN", kOther, 6}, {"kX1", kPeer, 3}, {"kXN", kPeer, 31}},
     20,
     "Photos=kE Photos/2024=kX1 Photos/2024/x.jpg=kEX Photos/2024/y.jpg=kXY "
     "Photos/notes (conflict copy, Mac peermac9).txt=kXN Photos/notes.txt=kEN",
     "kE1:merged kX:merged", "kE1>kX1 kX>kE", ""},
    {"ThisMacsFolderLosesAndItsChildrenAreOwed",
     {{"kE", kHere, 20}, {"kEN", kHere, 21}, {"kX1", kPeer, 6}, {"kXN", kPeer, 7}},
     4,
     "Photos=kX Photos/2024=kX1 Photos/2024/x.jpg=kEX Photos/2024/y.jpg=kXY "
     "Photos/notes (conflict copy, Mac thismac0).txt=kEN Photos/notes.txt=kXN",
     "kE:merged kE1:merged", "kE>kX mine kE1>kX1 mine", "notes (conflict copy, Mac thismac0).txt x.jpg"},
    {"EarlierIncomingFileTakesTheNameHere",
     {{"kE", kOther, 5}, {"kEN", kHere, 6}, {"kXN", kPeer, 2}},
     20,
     "Photos=kE Photos/2024=kE1 Photos/2024/x.jpg=kEX Photos/2024/y.jpg=kXY "
     "Photos/notes (conflict copy, Mac thismac0).txt=kEN Photos/notes.txt=kXN",
     "kX:merged kX1:merged", "kX>kE kX1>kE1 mine", "notes (conflict copy, Mac thismac0).txt y.jpg"},
};

INSTANTIATE_TEST_SUITE_P(Children, NestedMerges, ::testing::ValuesIn(kNested),
                         [](const auto& info) { return std::string(info.param.name); });

// /Docs/A (row 20, key kA) holds B (30, kB), which holds C (35, kC): this Mac moved B into A.
// Another Mac moves A into the folder of key `into`.
struct Cycle {
  const char* name;
  std::function<void(Drive&)> setup;
  // The key of the new parent: kA is the moving folder itself, kB and kC lie inside it.
  const char* into;
  Outcome outcome;
  std::string reason;  // of the deferral, empty when applied
  std::string tree;
  std::string owed;
};
void PrintTo(const Cycle& k, std::ostream* os) { *os << k.name; }

class Cycles : public Drive, public ::testing::WithParamInterface<Cycle> {};

TEST_P(Cycles, TheEarlierMoveHolds) {
  const Cycle& k = GetParam();
  folder(*this, 20, 10, "A", "kA");
  folder(*this, 30, 20, "B", "kB");
  folder(*this, 35, 30, "C", "kC");
  // A case without a setup leaves all three folders unpublished, so no move made here can count as
  // earlier.
  if (k.setup) k.setup(*this);
  run("DELETE FROM manifest_dirty");
  auto incoming = folder_row("kA", k.into, "A");
  // The incoming move stands at 50; the cases place this Mac's move of B before or after that.
  auto r = apply(live("kA", 2, 50), &incoming);
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(static_cast<int>(*r), static_cast<int>(k.outcome));
  // A move that was made leaves no entry, which reads as empty text.
  EXPECT_EQ(text("SELECT reason FROM remote_ahead WHERE public_id = 'kA'"), k.reason);
  EXPECT_EQ(tree(*this), k.tree);
  EXPECT_EQ(owed_names(*this), k.owed);
}

// A deferred move must leave the tree exactly as it was set up.
const std::string kUntouched = "A=kA A/B=kB A/B/C=kC";
// B's position is compared with 50: at 40 the move here came first and the incoming one waits, at
// 60 B goes back out to /Docs and A moves into it. When A goes into kC, the climb from C meets B
// just below A, so B is the one brought out; C stays inside it and A ends at B/C/A. A position of
// NULL does not count as earlier, and a folder of another Mac is brought out without being owed.
const Cycle kCycles[] = {
    {"IntoItselfWaits", nullptr, "kA", Outcome::Deferred, "cycle", kUntouched, ""},
    {"EarlierMoveHereHolds", [](Drive& t) { held_at(t, "kB", Drive::kThisMac, 1, 40); }, "kB", Outcome::Deferred,
     "cycle", kUntouched, ""},
    {"EarlierIncomingMoveBringsThisMacsFolderOut", [](Drive& t) { held_at(t, "kB", Drive::kThisMac, 1, 60); }, "kB",
     Outcome::Recorded, "", "B=kB B/A=kA B/C=kC", "B"},
    {"UnpublishedMoveGoesBackOutFromDeeper", nullptr, "kC", Outcome::Recorded, "", "B=kB B/C=kC B/C/A=kA", "B"},
    {"BackOutUnderACopyName",
     [](Drive& t) {
       // The lower-case "b" already holds B's folded name in /Docs, so B can come back out only
       // under a copy name, made with this Mac's device because kB was never published.
       t.file(40, 10, "b", "kO", {1});
       held_at(t, "kO", "othermac2", 3, 3);
     },
     "kB", Outcome::Recorded, "",
     "B (conflict copy, Mac thismac0)=kB B (conflict copy, Mac thismac0)/A=kA "
     "B (conflict copy, Mac thismac0)/C=kC b=kO",
     "B (conflict copy, Mac thismac0)"},
    {"AnotherMacsFolderGoesBackOutUnowed", [](Drive& t) { held_at(t, "kB", "othermac2", 1, std::nullopt); }, "kB",
     Outcome::Recorded, "", "B=kB B/A=kA B/C=kC", ""},
};

INSTANTIATE_TEST_SUITE_P(Moves, Cycles, ::testing::ValuesIn(kCycles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelk::adopt
