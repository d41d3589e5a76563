// Installing another Mac's versions: who keeps a name two files want, what local work meets, and
// where blocks are found, on a real index file.
#include "daemon/core/publication/adopt/install.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "daemon/core/publication/adopt/resolve.h"
#include "testing/adopt_drive.h"

namespace pelk::adopt {
namespace {

using Outcome = ApplyOutcome;
using Drive = testing::AdoptDrive;

// Live names in /Docs with their keys ("new" for a key the index drew), by name.
std::string names(Drive& t) {
  // Sorting happens in the inner query, before the rows are joined. A space sorts before a dot, so
  // "Report (conflict copy...).txt" comes ahead of "Report.txt" in the expected strings.
  return t.text(
      "SELECT group_concat(e, ' ') FROM (SELECT name || '=' || "
      "CASE WHEN public_id LIKE 'k%' THEN public_id ELSE 'new' END AS e FROM files "
      "WHERE parent = 10 AND displaced IS NULL ORDER BY name)");
}
// With nothing owed the aggregate has no rows to join, and the cases expect an empty string.
std::string owed(Drive& t) {
  return t.text("SELECT group_concat(id, ' ') FROM (SELECT id FROM manifest_dirty ORDER BY id)");
}

// One clash over a name in /Docs: what stands at row 20 beforehand, the change that arrives, and
// the names and owed ids it must leave.
struct Collision {
  const char* name;
  // Null leaves the occupant without a publication, so it has no order and yields to whatever
  // arrives.
  std::function<void(Drive&)> occupant;  // row 20 in /Docs, "Report.txt", key kE
  Change change;
  std::string incoming_name;
  std::string names;
  std::string owed;
};

class Collisions : public Drive, public ::testing::WithParamInterface<Collision> {};

TEST_P(Collisions, ThePublishedFirstKeepsTheName) {
  const Collision& k = GetParam();
  file(20, 10, "Report.txt", "kE", {1});
  if (k.occupant) k.occupant(*this);
  // Clears what the setup left owed, so that the last check sees only the ids the apply itself
  // added.
  run("DELETE FROM manifest_dirty");
  auto incoming = row(k.change.public_id, "k10", k.incoming_name, {2});
  auto r = apply(k.change, &incoming);
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(static_cast<int>(*r), static_cast<int>(Outcome::Recorded));
  EXPECT_EQ(names(*this), k.names);
  EXPECT_EQ(owed(*this), k.owed);
}

// The cases differ in the occupant's order against the incoming 9: 5 and 9 keep the name, 20 and
// no order lose it. In the tie the change is at seq 30, and it is the first publication at 9 that
// counts. Copy labels carry eight characters of the owner's device, so othermac2 shows as
// othermac. Only the occupant this Mac never published is owed.
const Collision kCollisions[] = {
    {"EarlierOccupantKeepsIt", [](Drive& t) { t.held("kE", 1, "othermac2", 5); }, Drive::live("kN", 1, 9, 9),
     "Report.txt", "Report (conflict copy, Mac peermac9).txt=kN Report.txt=kE", ""},
    {"TieGoesToTheOccupant", [](Drive& t) { t.held("kE", 1, "othermac2", 9); }, Drive::live("kN", 3, 30, 9),
     "Report.txt", "Report (conflict copy, Mac peermac9).txt=kN Report.txt=kE", ""},
    {"LaterOccupantYieldsUnderItsOwnersLabel", [](Drive& t) { t.held("kE", 1, "othermac2", 20); },
     Drive::live("kN", 1, 9, 9), "Report.txt", "Report (conflict copy, Mac othermac).txt=kE Report.txt=kN", ""},
    {"NeverPublishedYieldsAndIsOwed", nullptr, Drive::live("kN", 1, 9, 9), "Report.txt",
     "Report (conflict copy, Mac thismac0).txt=kE Report.txt=kN", "20"},
    {"PlaceholderIsDropped",
     [](Drive& t) {
       // An upload row makes row 20 a listing, which is dropped before any orders are compared;
       // the incoming file then finds the name free and no conflict copy appears.
       t.run(
           "INSERT INTO remote_uploads (file_id, device, sent, heard_ms, progress_ms, started_ms) "
           "VALUES (20, 'third', 0, 0, 0, 0)");
     },
     Drive::live("kN", 1, 9, 9), "Report.txt", "Report.txt=kN", ""},
    {"NamesCollideByFoldedKey", [](Drive& t) { t.held("kE", 1, "othermac2", 5); }, Drive::live("kN", 1, 9, 9),
     "report.TXT", "Report.txt=kE report (conflict copy, Mac peermac9).TXT=kN", ""},
    {"CaseOnlyRenameFindsTheFileItself", [](Drive& t) { t.held("kE", 1, "othermac2", 5); }, Drive::live("kE", 2, 9),
     "REPORT.txt", "REPORT.txt=kE", ""},
};

INSTANTIATE_TEST_SUITE_P(Names, Collisions, ::testing::ValuesIn(kCollisions),
                         [](const auto& info) { return std::string(info.param.name); });

// One meeting of unpublished local work on row 20 with version 2 of the same key. Comparing
// generation with adopted tells whether the bytes changed here since the held version was
// installed: 3 against 3 means they did not, 3 against 1 means they did.
struct Meeting {
  const char* name;
  int64_t generation;              // of this Mac's row 20, "a.txt", key kF, one block of fill 1
  std::optional<int64_t> adopted;  // generation the held version was installed at
  std::function<void(Drive&)> more;
  bool tombstone;
  std::vector<uint8_t> fills;  // of the incoming "b.txt"
  std::string names;           // live names in /Docs afterwards
  std::string kept_version;    // actor of a version kept of row 20, empty when none
  std::string owed;
};

class Resolving : public Drive, public ::testing::WithParamInterface<Meeting> {};

TEST_P(Resolving, LocalWorkMeetsAnotherMacsVersion) {
  const Meeting& k = GetParam();
  // Starts at the case's generation with a block of fill 1, so an incoming fill of 2 is a
  // different map and a fill of 1 an equal one.
  file(20, 10, "a.txt", "kF", {1}, k.generation);
  // Bytes not uploaded yet: work this Mac has not published, and no manifest owed before.
  run("UPDATE files SET owed_bytes = 4 WHERE id = 20; DELETE FROM manifest_dirty");
  held("kF", 1);
  if (k.adopted) run("UPDATE publication SET adopted_generation = " + std::to_string(*k.adopted));
  if (k.more) k.more(*this);
  Change change = k.tombstone ? tombstone("kF", 2, 50) : live("kF", 2, 50);
  auto incoming = row("kF", "k10", "b.txt", k.fills);
  scope.walking = true;
  // A deletion has no manifest, so it is applied without a row.
  auto r = apply(change, k.tombstone ? nullptr : &incoming);
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(static_cast<int>(*r), static_cast<int>(Outcome::Resolved));
  EXPECT_EQ(names(*this), k.names);
  EXPECT_EQ(text("SELECT group_concat(actor) FROM retained"), k.kept_version);
  EXPECT_EQ(owed(*this), k.owed);
  // The publication moves to version 2 even where this Mac's name or file is kept, so what is owed
  // gets published on top of the incoming version rather than the old one.
  EXPECT_EQ(text("SELECT kind || ' ' || version FROM publication WHERE public_id = 'kF'"),
            std::string(k.tombstone ? "tombstone" : "live") + " 2");
  if (!k.tombstone) {
    // Row 20 must hold the incoming block whatever name it ends up with. In the case where both
    // sides changed, this proves that the key's row took the other Mac's bytes and this Mac's went
    // to the copy.
    EXPECT_EQ(num("SELECT COUNT(*) FROM blocks WHERE file_id = 20 AND hash = " + hex_blob(k.fills[0])), 1);
  }
}

const std::string kPeerLabel = std::string("remote:") + Drive::kPeer;
// A deletion leaves the locally changed file alive and owed. At equal generations the local name
// a.txt stays on the incoming bytes, and the old ones are retained only if the maps differ. An
// empty create still waiting for its save gives way entirely, with nothing kept or owed. When both
// sides changed, this Mac's bytes move to a new row, 21, with a key of its own, and that row is
// owed.
const Meeting kMeetings[] = {
    {"DeletionKeepsThisMacsVersion", 3, std::nullopt, nullptr, true, {}, "a.txt=kF", "", "20"},
    {"ChangedOnlyInNameIsRebasedKeepingTheOldBytes", 3, 3, nullptr, false, {2}, "a.txt=kF", kPeerLabel, "20"},
    {"EqualMapIsRebasedKeepingNothing", 3, 3, nullptr, false, {1}, "a.txt=kF", "", "20"},
    {"CreateWaitingForItsSaveIsTakenOver",
     0,
     std::nullopt,
     [](Drive& t) { t.run("INSERT INTO created_empty (id, at) VALUES (20, 1)"); },
     false,
     {2},
     "b.txt=kF",
     "",
     ""},
    {"BothChangedKeepsThisMacsBesideIt",
     3,
     1,
     nullptr,
     false,
     {2},
     "a (conflict copy, Mac thismac0).txt=new b.txt=kF",
     "",
     "21"},
};

INSTANTIATE_TEST_SUITE_P(Work, Resolving, ::testing::ValuesIn(kMeetings),
                         [](const auto& info) { return std::string(info.param.name); });

// Two blocks already have locations, fill 2 in this Mac's pack and fill 3 in a third Mac's. The
// incoming manifest offers both, yet only the third Mac's location may be replaced.
TEST_F(Drive, BlocksInThisMacsCommittedPacksKeepTheirLocation) {
  const std::string mine = std::string(kPrefix) + "c/" + kThisMac + "/p" + std::string(64, 'a');
  const std::string third = std::string(kPrefix) + "c/third/p" + std::string(64, 'b');
  const std::string peer = std::string(kPrefix) + "c/" + kPeer + "/p" + std::string(64, 'e');
  file(20, 10, "a.txt", "kF", {1});
  held("kF", 1);
  run("INSERT INTO objects (hash, len) VALUES (" + hex_blob(2) + ", 4), (" + hex_blob(3) +
      ", 4);"
      "INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (" +
      hex_blob(2) + ", '" + mine + "', 7, 40), (" + hex_blob(3) + ", '" + third +
      "', 7, 40);"
      "DELETE FROM manifest_dirty;");
  // Read after the setup, so the later checks measure only the steps the apply takes.
  const int64_t generation = num("SELECT generation FROM files WHERE id = 20");
  auto incoming = row("kF", "k10", "a.txt", {2, 3});
  auto r = apply(live("kF", 2, 50), &incoming);
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(text("SELECT okey FROM locations WHERE hash = " + hex_blob(2)), mine);
  // The offset was 7 before, so 100 shows that the whole location was replaced and not just its
  // pack key.
  EXPECT_EQ(text("SELECT okey || ' ' || offset FROM locations WHERE hash = " + hex_blob(3)), peer + " 100");
  EXPECT_EQ(num("SELECT generation FROM files WHERE id = 20"), generation + 1);
  // The feed generation has to follow the row's own, or the version just installed would look like
  // a local change.
  EXPECT_EQ(num("SELECT feed_generation FROM publication WHERE public_id = 'kF'"), generation + 1);

  // The same map again moves nothing but size and time.
  incoming.mtime = 9000;
  auto again = apply(live("kF", 3, 60), &incoming);
  ASSERT_TRUE(again.ok()) << again.error().display();
  // Version 3 brings the same blocks with a new mtime; the generation must stay still because no
  // content moved.
  EXPECT_EQ(num("SELECT generation FROM files WHERE id = 20"), generation + 1);
  EXPECT_EQ(num("SELECT mtime FROM files WHERE id = 20"), 9000);
}

}  // namespace
}  // namespace pelk::adopt
