// Deferred changes and the lookups adoption shares, on a real index file.
#include "daemon/core/publication/adopt/defer.h"

#include <gtest/gtest.h>

#include "daemon/core/publication/adopt/lookups.h"
#include "testing/adopt_drive.h"
#include "testing/log_capture.h"

namespace pelk::adopt {
namespace {

using Drive = testing::AdoptDrive;

// The cases go down the order of preference: the field wins over a key naming another device, an
// empty field falls back to the key, and a key whose kind letter is q, or no key at all, gives an
// empty string.
TEST(DeviceOf, FieldThenManifestKeyThenNothing) {
  struct Case {
    std::string device;
    std::optional<std::string> key;
    std::string want;
  } cases[] = {
      {"dev1", "d/x/c/dev2/m/f", "dev1"},
      {"", "d/x/c/dev2/m/f", "dev2"},
      {"", "d/x/c/dev2/q/f", ""},
      {"", std::nullopt, ""},
  };
  for (const auto& k : cases) {
    Change c{"k", 1, false, k.key, 1, std::nullopt, k.device};
    EXPECT_EQ(device_of(c), k.want) << k.key.value_or("(none)");
  }
}

// Three calls leave two rows: kF is deferred at version 5 and then at 4, and kG once as a
// tombstone with no manifest, no device and a reason that is not one of the constants.
TEST_F(Drive, DeferKeepsTheNewestVersionAndSaysWhy) {
  testing::StderrCapture err;
  auto newer = row("kF", "k10", "a.txt", {1}, 5);
  ASSERT_TRUE(defer(c, false, live("kF", 5, 50), &newer, kParent).ok());
  ASSERT_TRUE(defer(c, false, live("kF", 4, 40), nullptr, kPending).ok());  // older: changes nothing
  ASSERT_TRUE(defer(c, true, tombstone("kG", 2, 60, ""), nullptr, "unheard-of").ok());
  // The unknown reason is stored as given, although its log sentence would read as pending. The
  // two spaces after 60 enclose kG's empty device, and the dash stands for its NULL parent.
  EXPECT_EQ(
      text("SELECT group_concat(e, ' | ') FROM (SELECT public_id || ' ' || version || ' ' || kind || ' ' || seq || "
           "' ' || device || ' ' || reason || ' ' || coalesce(parent, '-') AS e FROM remote_ahead ORDER BY seq)"),
      std::string("kF 5 live 50 ") + kPeer + " parent k10 | kG 2 tombstone 60  unheard-of -");
  EXPECT_EQ(err.count("pelkos-core: another Mac's version 5 of kF is DEFERRED: its folder is not known here yet. "
                      "It is kept and applied once that clears."),
            1u);
  // The log line follows the call, not the row: version 4 is logged although it changed nothing.
  EXPECT_EQ(err.count("version 4 of kF is DEFERRED: this Mac has unpublished work on it."), 1u);
  EXPECT_EQ(err.count("of kG"), 0u);  // quiet
}

// The chain a, b, c, d has one hop marked mine, in the middle, and that is enough to set the flag
// for the whole walk. A key without an alias, such as d, comes back as itself with the flag unset.
TEST_F(Drive, CanonicalFollowsAliasesAndRemembersThisMacsHops) {
  run("INSERT INTO folder_alias (loser_public_id, canonical_public_id, mine) VALUES "
      "('a', 'b', 0), ('b', 'c', 1), ('c', 'd', 0), ('x', 'y', 0), ('y', 'x', 0)");
  auto chain = canonical(c, "a");
  ASSERT_TRUE(chain.ok());
  EXPECT_EQ(chain->key, "d");
  EXPECT_TRUE(chain->mine);
  auto plain = canonical(c, "d");
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->key, "d");
  EXPECT_FALSE(plain->mine);
  // A loop ends after its 64 hops.
  auto loop = canonical(c, "x");
  ASSERT_TRUE(loop.ok());
  // x and y point at each other, so an even number of hops ends where it began; an odd limit would
  // give y here.
  EXPECT_EQ(loop->key, "x");
}

// Row 20 has no publication row and counts as this Mac's, while 21 and 22 follow the device they
// are held for. Row 23 is published with neither device nor manifest key, so it is not ours and
// its owner is empty.
TEST_F(Drive, WhoseARowIs) {
  file(20, 10, "never.txt", "kA", {1});
  file(21, 10, "mine.txt", "kB", {1});
  file(22, 10, "theirs.txt", "kC", {1});
  file(23, 10, "keyless.txt", "kD", {1});
  file(24, 10, "placeholder.txt", "kE", {1});
  held("kB", 3, kThisMac);
  held("kC", 3, kPeer);
  // Row 24 has no publication row either, but its remote_uploads entry keeps it from counting as
  // ours. Its owner stays empty and is not reported as 'third'.
  run("INSERT INTO publication (public_id, version, kind) VALUES ('kD', 3, 'live');"
      "INSERT INTO remote_uploads (file_id, device, sent, heard_ms, progress_ms, started_ms) "
      "VALUES (24, 'third', 0, 0, 0, 0)");
  struct Case {
    int64_t id;
    bool mine;
    std::string owner;
  } cases[] = {{20, true, kThisMac}, {21, true, kThisMac}, {22, false, kPeer}, {23, false, ""}, {24, false, ""}};
  for (const auto& k : cases) {
    EXPECT_EQ(row_mine(c, scope.identity, k.id).value(), k.mine) << k.id;
    EXPECT_EQ(owner_device(c, scope.identity, k.id).value(), k.owner) << k.id;
  }
}

}  // namespace
}  // namespace pelk::adopt
