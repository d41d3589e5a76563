// Compaction of this Mac's packs on a real index file, an object store in memory, an authority in
// memory and real sealed blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/core/durability/compact/build.h"
#include "daemon/core/durability/compact/pass.h"
#include "daemon/core/durability/compact/relocation.h"
#include "daemon/core/durability/compact/run.h"
#include "daemon/core/durability/compact/settle.h"
#include "daemon/core/durability/compact/worker.h"
#include "daemon/core/index/ship/fixture.h"
#include "daemon/core/publication/manifest/sealing.h"
#include "platform/crypto.h"
#include "testing/crash.h"
#include "testing/log_capture.h"
#include "testing/memory_authority.h"
#include "testing/memory_store.h"

namespace pelk::compact {
namespace {

using index::test::blob;

// Store keys and the index's okey carry this prefix; pack names given to run and to the authority
// do not.
constexpr char kPrefix[] = "d/drv/";
// Sealed length minus plain length. A slot's sealed_len must be at least this, because seal
// subtracts it unsigned.
constexpr uint32_t kSealOverhead = 28;

cipher::Key drive_key() {
  cipher::Key k{};
  k.fill(7);
  return k;
}

// Zero-padded to 64 characters, so names of one device sort as text in the order of n.
std::string pack_named(const std::string& device, int n) {
  std::string hex = std::to_string(n);
  return "c/" + device + "/p/" + std::string(64 - hex.size(), '0') + hex;
}

// One block of a test pack: where it lies, its sealed length, whether this Mac's own file needs it.
struct Slot {
  uint64_t offset = 0;
  uint32_t sealed_len = 0;
  bool needed = false;
};

// The hash is taken over the plain bytes, while bytes holds the sealed form that lies in the pack.
struct Sealed {
  index::Hash hash{};
  std::vector<uint8_t> bytes;
};

struct Pack {
  std::string name;
  std::vector<Slot> slots;
  std::vector<Sealed> blocks;  // one per slot
  std::vector<uint8_t> bytes;
};

// A drive with its index, store and authority, and the means to lay out packs and manifests.
struct World {
  // The clock given to drive captures this World's address, so a World must stay where it was
  // made. ix is opened from d and has to follow it.
  index::test::Drive d;
  index::Index ix = d.open();
  testing::MemoryStore store;
  testing::MemoryAuthority authority;
  cipher::Cipher cipher{drive_key()};
  // Milliseconds. Tests move it forward by hand, and the drive's clock reads it afresh at each
  // call.
  int64_t now = 1'767'225'600'000;
  Drive drive{ix, store, authority, cipher, kPrefix, "me", [this] { return now; }};
  // Gives each sealed block other contents and so another hash. It wraps after 256 blocks, and a
  // slot of exactly 28 bytes has empty contents whatever the fill, so such slots would share one
  // hash.
  uint8_t next_fill = 1;
  int next_file = 100;
  int64_t next_idx = 0;  // of this Mac's file's block map

  // File 1 stands for this Mac's own file; the blocks of needed slots are entered under it.
  World() { exec("INSERT INTO files (id, parent, name, dir, size) VALUES (1, 0, 'mine', 0, 0)"); }

  void exec(const std::string& q) { index::test::exec(ix.conn(), q); }
  int64_t count(const std::string& q) { return index::test::int_of(ix.conn(), q); }

  Sealed seal(uint32_t sealed_len) {
    std::vector<uint8_t> plain(sealed_len - kSealOverhead, next_fill++);
    Sealed s;
    s.hash = cipher::block_hash(plain);
    s.bytes = cipher.seal(s.hash, plain).value();
    return s;
  }

  // A pack in the store and its blocks located in the index; the needed ones are in this Mac's file.
  Pack pack(const std::string& name, std::vector<Slot> slots) {
    // Slots must be listed in ascending order without overlap: blocks are appended, and only a gap
    // before a slot is filled, with zeros. A slot that began before the end of the last one would
    // not land at its stated offset.
    Pack p{name, std::move(slots), {}, {}};
    for (const Slot& slot : p.slots) {
      Sealed s = seal(slot.sealed_len);
      if (p.bytes.size() < slot.offset) p.bytes.resize(slot.offset, 0);
      p.bytes.insert(p.bytes.end(), s.bytes.begin(), s.bytes.end());
      auto& c = ix.conn();
      EXPECT_TRUE(c.run("INSERT INTO objects (hash, len, resident) VALUES (?1, ?2, 0)", blob(s.hash),
                        int64_t{slot.sealed_len - kSealOverhead})
                      .ok());
      EXPECT_TRUE(c.run("INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (?1, ?2, ?3, ?4)", blob(s.hash),
                        kPrefix + name, static_cast<int64_t>(slot.offset), int64_t{slot.sealed_len})
                      .ok());
      // A slot that is not needed still has its object and location rows, but no file of this Mac
      // uses it. It is live only if a published manifest names it.
      if (slot.needed) {
        EXPECT_TRUE(c.run("INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (1, ?1, 0, ?2)", next_idx++,
                          blob(s.hash))
                        .ok());
      }
      p.blocks.push_back(std::move(s));
    }
    // Seeding does not show up among the store's recorded calls, which the tests that expect no
    // calls or puts depend on.
    store.seed(kPrefix + name, p.bytes);
    return p;
  }

  // Another file's published version whose manifest names the given (offset, sealed length, hash)
  // places in `pack`; the authority reports it as a reference of the pack.
  Version publish(const std::string& pack, const std::vector<std::tuple<uint64_t, uint32_t, index::Hash>>& places) {
    manifest::CommittedRow row;
    row.public_id = "file" + std::to_string(next_file++);
    row.version = 1;
    row.name = row.public_id;
    row.packs = {pack};
    uint32_t idx = 0;
    for (const auto& [offset, sealed_len, hash] : places) {
      row.blocks.push_back(manifest::CommittedBlock{idx, 0, hash, sealed_len - kSealOverhead, 0, offset, sealed_len});
      idx++;
    }
    const std::string key = std::string(kPrefix) + "manifests/" + row.public_id;
    store.seed(key, manifest::seal_committed(cipher, kPrefix, row).value());
    authority.add_reference(pack, Reference{row.public_id, 1, key});
    return Version{row.public_id, 1};
  }
  // A manifest naming the pack's slots with these indexes, as they lie.
  Version publish_slots(const Pack& p, const std::vector<size_t>& slots) {
    std::vector<std::tuple<uint64_t, uint32_t, index::Hash>> places;
    for (size_t i : slots) places.emplace_back(p.slots[i].offset, p.slots[i].sealed_len, p.blocks[i].hash);
    return publish(p.name, places);
  }

  // Answers "key@offset", or an empty string when the index has no location for the block.
  std::string where(const Sealed& block) {
    return index::test::text_of(ix.conn(), "SELECT okey || '@' || offset FROM locations WHERE hash = x'" +
                                               platform::to_hex(block.hash) + "'");
  }
  // Adds up holds, asks and payload claims; zero means that a compaction left nothing behind in
  // these tables.
  int64_t held() {
    return count("SELECT (SELECT COUNT(*) FROM compaction_holds) + (SELECT COUNT(*) FROM compaction_asks) + "
                 "(SELECT COUNT(*) FROM payload_claims)");
  }
  size_t puts() {
    size_t n = 0;
    for (const auto& call : store.calls()) n += call.op == testing::MemoryStore::Op::Put ? 1 : 0;
    return n;
  }
  // Any other outcome gives a fixed text, so a comparison with an expected message fails readably
  // instead of throwing.
  std::string error_of(const Outcome& outcome) {
    const auto* e = std::get_if<CompactError>(&outcome);
    return e ? e->display() : "(not an error)";
  }
};

class Compaction : public ::testing::Test, public World {};

// The worker's view of the drive, each hook answering what the test set.
struct Drive_state {
  // The defaults let a pass go ahead. The hooks point back into this object, so it must outlive
  // them, and a change to a field is seen at the next check.
  bool busy = false;
  int64_t quiet = 600;
  bool veto = false;
  Hooks hooks() {
    return Hooks{[this] { return busy; }, [this] { return quiet; }, [this] { return veto; }};
  }
};

// The ranges 0..100 and 100..150 touch and become one run, placed at 0; 400..410 follows at 150.
// Offset 405 therefore maps to 150 + 5 = 155. In the last case offset plus length would wrap round
// to 1, so a plain comparison of the sum would be fooled.
TEST(Relocations, AdjacentRangesFormOneRunAndBytesMapIntoIt) {
  const std::vector<Range> ranges{{0, 100}, {100, 50}, {400, 10}};
  EXPECT_EQ(runs_of(ranges), (std::vector<compact::Run>{{0, 150, 0}, {400, 410, 150}}));
  struct Case {
    uint64_t offset, length;
    std::optional<uint64_t> at;
  } cases[] = {
      {120, 1, 120}, {405, 1, 155}, {0, 150, 0},        // a range across two adjacent ranges is one run
      {140, 20, std::nullopt},                          // leaves the run
      {150, 1, std::nullopt},                           // between runs
      {405, 0, std::nullopt},                           // empty
      {~uint64_t{0}, 2, std::nullopt},                  // past the end of the offset space
  };
  for (const Case& c : cases) EXPECT_EQ(mapped(ranges, c.offset, c.length), c.at) << c.offset << "+" << c.length;
}

// The sealed blocks are as small as sealing allows (28 bytes), so the third range is 30 bytes, not 10:
// the runs and the mapping of 120 and 405 are the same.
TEST_F(Compaction, LiveRangesInTwoRunsBecomeOnePackAndEveryLocationMoves) {
  const std::string name = pack_named("me", 1);
  // This Mac's file needs block 0 and the manifest names blocks 1 and 3, so 100 + 50 + 30 = 180 of
  // 1000 bytes are live. Blocks 2 and 4 are dead.
  Pack p = pack(name, {{0, 100, true}, {100, 50}, {150, 250}, {400, 30}, {430, 570}});
  const Version v = publish_slots(p, {1, 3});

  // The last argument is the most live bytes a pack may have and still be compacted; 180 is within
  // 500.
  Outcome outcome = run(drive, name, 1000 / 2);
  ASSERT_TRUE(std::holds_alternative<Compacted>(outcome)) << error_of(outcome);
  const Compacted& done = std::get<Compacted>(outcome);
  EXPECT_EQ(done.uploaded, 180u);
  const std::vector<Range> ranges{{0, 100}, {100, 50}, {400, 30}};
  EXPECT_EQ(done.relocation.ranges, ranges);
  EXPECT_EQ(mapped(ranges, 120, 1), 120u);
  EXPECT_EQ(mapped(ranges, 405, 1), 155u);

  // Two runs read; the new pack is the live bytes in order, named by their SHA-256, under its
  // workspace key.
  size_t reads = 0;
  for (const auto& call : store.calls()) reads += call.op == testing::MemoryStore::Op::GetRange ? 1 : 0;
  EXPECT_EQ(reads, 2u);
  std::vector<uint8_t> expected(p.bytes.begin(), p.bytes.begin() + 150);
  expected.insert(expected.end(), p.bytes.begin() + 400, p.bytes.begin() + 430);
  EXPECT_EQ(done.relocation.new_pack, "c/me/p/" + platform::to_hex(platform::sha256(expected)));
  // The object is uploaded under w/, while the relocation and the index call the pack by its c/
  // name.
  EXPECT_EQ(store.object(std::string(kPrefix) + "w/me/p/" + platform::to_hex(platform::sha256(expected))), expected);

  // Just the published version is switched through the authority. Block 0, needed by this Mac's
  // own file, moves by its index row alone.
  ASSERT_EQ(authority.switches().size(), 1u);
  EXPECT_EQ(authority.switches()[0],
            (testing::MemoryAuthority::Switch{name, done.relocation.new_pack, ranges, {v}}));
  const std::string fresh = kPrefix + done.relocation.new_pack;
  // The new offsets are the running sums of the live lengths: 0, 100 and 150.
  EXPECT_EQ(where(p.blocks[0]), fresh + "@0");
  EXPECT_EQ(where(p.blocks[1]), fresh + "@100");
  EXPECT_EQ(where(p.blocks[3]), fresh + "@150");
  EXPECT_EQ(where(p.blocks[2]), "");  // the dead ones are gone from the old pack
  EXPECT_EQ(count("SELECT promoted FROM staged_packs WHERE okey = '" + fresh + "'"), 1);
  EXPECT_EQ(held(), 0);
}

TEST_F(Compaction, APackThatCannotBeCompactedMovesNothingAndIsReleased) {
  // Each case spoils one thing in a fresh World, so file numbers start again at 100 and the
  // expected text can name file100. All must fail before anything is uploaded or switched, and
  // must give up the hold.
  struct Case {
    const char* what;
    std::function<void(World&, const Pack&)> arrange;
    std::string text;
  };
  const std::string name = pack_named("me", 2);
  const std::string at0 = name + "@0";
  const Case cases[] = {
      {"two manifests, two blocks at one offset",
       [](World& t, const Pack& p) {
         t.publish_slots(p, {0});
         // Offset 0 now has block 0 in one manifest and block 1 in the other.
         t.publish(p.name, {{0, 100, p.blocks[1].hash}});
       },
       "two manifests place different blocks at " + at0 + "; nothing moved"},
      {"a block overlapping the one before",
       [](World& t, const Pack& p) {
         t.publish_slots(p, {0});
         // The range 50..150 cuts into 0..100; the message names the later of the two offsets.
         t.publish(p.name, {{50, 100, p.blocks[1].hash}});
       },
       "two manifests place different blocks at " + name + "@50; nothing moved"},
      {"bytes that do not open",
       [](World& t, const Pack& p) {
         t.publish_slots(p, {0});
         auto bytes = p.bytes;
         // Byte 40 lies inside the live range 0..100. Damage in the dead part would not be
         // noticed, since those bytes are not read.
         bytes[40] ^= 1;
         t.store.seed(kPrefix + p.name, bytes);
       },
       at0 + " does not open under its block hash; nothing moved"},
      {"nothing live", [](World&, const Pack&) {}, "no manifest uses any byte of " + name},
      {"a manifest that is not there",
       [](World& t, const Pack& p) { t.authority.add_reference(p.name, Reference{"gone", 4, "d/drv/m/gone"}); },
       "a manifest referencing the pack could not be read, so nothing moved: gone@4: no object at d/drv/m/gone"},
      {"a manifest sealed for another version",
       [](World& t, const Pack& p) {
         Version v = t.publish_slots(p, {0});
         // The manifest was sealed for version 1 but is announced as version 2, so it does not
         // open although the key is right.
         t.authority.add_reference(p.name, Reference{v.first, 2, std::string(kPrefix) + "manifests/" + v.first});
       },
       "a manifest referencing the pack could not be read, so nothing moved: " +
           std::string("file100@2 does not open under this drive's key")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World t;
    Pack p = t.pack(name, {{0, 100}, {100, 400}});
    c.arrange(t, p);
    Outcome outcome = run(t.drive, name, 250);
    ASSERT_TRUE(std::holds_alternative<CompactError>(outcome));
    EXPECT_TRUE(std::get<CompactError>(outcome).about_the_pack());
    EXPECT_EQ(t.error_of(outcome), c.text);
    EXPECT_EQ(t.puts(), 0u);
    EXPECT_TRUE(t.authority.switches().empty());
    EXPECT_EQ(t.where(p.blocks[0]), kPrefix + at0);
    EXPECT_EQ(t.held(), 0);
  }
}

// The refusal comes from the device part of the name, before the store is called and although half
// the limit would not be exceeded.
TEST_F(Compaction, AnotherMacsPackIsNotTouched) {
  const std::string name = pack_named("other", 3);
  Pack p = pack(name, {{0, 100}, {100, 400}});
  publish_slots(p, {0});
  Outcome outcome = run(drive, name, 250);
  EXPECT_EQ(error_of(outcome), name + " is another Mac's pack; only the Mac that wrote it compacts it");
  EXPECT_TRUE(store.calls().empty());
  EXPECT_EQ(held(), 0);
}

TEST_F(Compaction, ARangeAlreadyMovedOrTooMuchLiveLeavesThePack) {
  const std::string name = pack_named("me", 4);
  Pack p = pack(name, {{0, 100}, {100, 50}, {150, 350}});
  publish_slots(p, {0, 1});

  // Blocks 0 and 1 are live, 150 bytes, one more than the limit.
  Outcome too_much = run(drive, name, 149);
  ASSERT_TRUE(std::holds_alternative<TooMuchLive>(too_much)) << error_of(too_much);
  EXPECT_EQ(std::get<TooMuchLive>(too_much).live, 150u);

  // The moved range 120..150 covers just part of block 1. An overlap with a live range is enough
  // to leave the pack alone, even though 150 live bytes are now within the limit of 250.
  authority.add_relocation(Relocation{name, pack_named("me", 99), {{120, 30}}});
  Outcome moved = run(drive, name, 250);
  ASSERT_TRUE(std::holds_alternative<LeftAsIs>(moved)) << error_of(moved);
  EXPECT_EQ(std::get<LeftAsIs>(moved).reason, "a range of " + name + " was already moved, to " + pack_named("me", 99) +
                                                  "; a version that reused it keeps " + name);
  EXPECT_EQ(puts(), 0u);
  EXPECT_EQ(held(), 0);
}

TEST_F(Compaction, ManifestsNamingACompactedPackReachTheirBytesThroughItsRelocations) {
  // The manifest still names pack 5, whose block 0..100 was moved into pack 6 at 0 and then, with
  // pack 6 compacted in turn, into this pack at 200.
  const std::string name = pack_named("me", 7);
  Pack p = pack(name, {{0, 200}, {200, 100}, {300, 500}});
  authority.add_relocation(Relocation{pack_named("me", 5), pack_named("me", 6), {{0, 100}}});
  // The new pack holds the ranges in listed order: 500..700 of pack 6 fills 0..200, then 0..100 of
  // pack 6 lands at 200..300. Block 0..100 of pack 5 is thus found at 200 here, which is where
  // slot 1 lies.
  authority.add_relocation(Relocation{pack_named("me", 6), name, {{500, 200}, {0, 100}}});
  const Version v = publish(pack_named("me", 5), {{0, 100, p.blocks[1].hash}});
  // The authority reports the version against this pack too.
  authority.add_reference(name, Reference{v.first, 1, std::string(kPrefix) + "manifests/" + v.first});

  Outcome outcome = run(drive, name, 400);
  ASSERT_TRUE(std::holds_alternative<Compacted>(outcome)) << error_of(outcome);
  EXPECT_EQ(std::get<Compacted>(outcome).relocation.ranges, (std::vector<Range>{{200, 100}}));
}

// A reader follows at most 16 relocations from where a manifest names a block; compacting a pack
// the manifest reaches only through 16 would put its block one hop further.
TEST_F(Compaction, ABlockSixteenRelocationsFromItsManifestIsNotMovedAgain) {
  for (int hops : {15, 16}) {
    SCOPED_TRACE(hops);
    World t;
    const std::string name = pack_named("me", 1000);
    Pack p = t.pack(name, {{0, 100}, {100, 400}});
    // Builds the chain 500, 501 and so on, whose last link leads to the pack under test. Each link
    // moves 0..100 to offset 0, so only the number of hops changes. With 15, compaction adds the
    // sixteenth, which a reader still follows; with 16 it would add a seventeenth.
    for (int i = 0; i < hops; i++) {
      t.authority.add_relocation(
          Relocation{pack_named("me", 500 + i), i + 1 == hops ? name : pack_named("me", 501 + i), {{0, 100}}});
    }
    const Version v = t.publish(pack_named("me", 500), {{0, 100, p.blocks[0].hash}});
    t.authority.add_reference(name, Reference{v.first, 1, std::string(kPrefix) + "manifests/" + v.first});
    Outcome outcome = run(t.drive, name, 250);
    if (hops == 15) {
      EXPECT_TRUE(std::holds_alternative<Compacted>(outcome)) << t.error_of(outcome);
    } else {
      EXPECT_EQ(t.error_of(outcome), name + "@0 is 16 relocations from where a manifest names it, as far as a "
                                            "reader follows; nothing moved");
      EXPECT_EQ(t.held(), 0);
    }
  }
}

TEST_F(Compaction, AStoreFailureStopsThePassAndReleasesThePack) {
  Pack first = pack(pack_named("me", 1), {{0, 100, true}, {100, 300}});
  // This pack could be compacted, with 100 of 300 bytes needed, so the empty list of relocations
  // shows that the pass ended at the failure instead of going on to it.
  Pack second = pack(pack_named("me", 2), {{0, 100, true}, {100, 200}});
  store.fail(kPrefix + first.name, snapshot::StoreError::failed("the store is away"));
  Drive_state state;
  Passed passed = pass(drive, state.hooks(), Policy{}, {});
  ASSERT_TRUE(passed.stopped.has_value());
  EXPECT_EQ(passed.stopped->display(), "compaction storage: the store is away");
  EXPECT_TRUE(passed.relocations.empty());
  EXPECT_TRUE(passed.left.empty());
  EXPECT_TRUE(authority.switches().empty());
  EXPECT_EQ(held(), 0);
}

TEST_F(Compaction, ABlockASaveReusedWhileItsPackWasCompactedShipsAgain) {
  const std::string name = pack_named("me", 8);
  Pack p = pack(name, {{0, 100, true}, {100, 400}});
  // While the new pack is uploaded, a save takes up the dead block again; this Mac holds its bytes.
  store.during_put([&](const std::string&) {
    auto& c = ix.conn();
    ASSERT_TRUE(c.run("UPDATE objects SET resident = 1 WHERE hash = ?1", blob(p.blocks[1].hash)).ok());
    // Index 9 keeps clear of the 0 that pack() gave to block 0 in the same file.
    ASSERT_TRUE(c.run("INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (1, 9, 0, ?1)",
                      blob(p.blocks[1].hash)).ok());
  });
  testing::StderrCapture err;
  Outcome outcome = run(drive, name, 250);
  ASSERT_TRUE(std::holds_alternative<Compacted>(outcome)) << error_of(outcome);
  // The old location went with the old pack and the new pack lacks the block, so it must be marked
  // dirty to be shipped again from the bytes this Mac holds.
  EXPECT_EQ(where(p.blocks[1]), "");
  EXPECT_EQ(count("SELECT COUNT(*) FROM objects WHERE dirty_seq IS NOT NULL AND hash = x'" +
                  platform::to_hex(p.blocks[1].hash) + "'"),
            1);
  EXPECT_EQ(err.count("a save reused while " + std::string(kPrefix) + name), 1u);
}

TEST_F(Compaction, AProcessKilledAfterAskingSendsTheSameSwitchAgain) {
  const std::string name = pack_named("me", 1);
  Pack p = pack(name, {{0, 100}, {100, 400}});
  const Version v = publish_slots(p, {0});
  // The child opens the index itself; this process holds none of it meanwhile.
  index::test::Drive scratch;
  // Assigning another index closes this process's connection to the drive's index before the child
  // starts; an SQLite connection must not be carried across a fork.
  ix = scratch.open();
  testing::ChildEnd end = testing::run_child(
      [&] {
        ix = d.open();
        (void)run(drive, name, 250);
      },
      testing::FaultArm{"compact.asked"});
  ASSERT_TRUE(end.crashed_at_fault()) << end.describe();
  // What the child did to the store and the authority in memory ended with it. The index file is
  // what carries the ask over to this process.
  ix = d.open();
  EXPECT_TRUE(authority.switches().empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM compaction_asks"), 1);

  Worker worker;
  // A busy drive starts no pass, so whatever this tick does is settling.
  Hooks busy{[] { return true; }, [] { return int64_t{0}; }, [] { return false; }};
  auto ticked = worker.tick(drive, busy, Policy{}, [](const std::string&) {});
  EXPECT_TRUE(std::holds_alternative<Worker::Skipped>(ticked));
  // Block 0 is the whole live part, so the new pack's name is the hash of that block's sealed
  // bytes alone.
  const std::string fresh = "c/me/p/" + platform::to_hex(platform::sha256(p.blocks[0].bytes));
  EXPECT_EQ(authority.switches(), (std::vector<testing::MemoryAuthority::Switch>{{name, fresh, {{0, 100}}, {v}}}));
  EXPECT_EQ(where(p.blocks[0]), kPrefix + fresh + "@0");
  EXPECT_EQ(held(), 0);
}

// A compaction whose switch got no answer (the process died after asking, or the authority failed)
// keeps its hold and its ask; the next tick sends that same switch again.
TEST_F(Compaction, AnInterruptedSwitchIsSentAgainAndItsAnswerSettlesIt) {
  struct Case {
    bool switched;
  };
  for (Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.switched ? "switched" : "refused");
    World t;
    const std::string name = pack_named("me", 9);
    Pack p = t.pack(name, {{0, 100}, {100, 400}});
    t.publish_slots(p, {0});
    // True makes the switch fail without an answer; false, further down, makes it a refusal with
    // this reason.
    t.authority.answer_next_switch({true, "the gateway went away"});
    Outcome first = run(t.drive, name, 250);
    EXPECT_EQ(t.error_of(first), "compaction authority: the gateway went away");
    EXPECT_EQ(t.count("SELECT COUNT(*) FROM compaction_asks"), 1);
    // Without an answer the index must go on naming the old pack, since the switch may not have
    // happened.
    EXPECT_EQ(t.where(p.blocks[0]), kPrefix + name + "@0");

    if (!c.switched) t.authority.answer_next_switch({false, "a newer version arrived"});
    Worker worker;
    std::vector<std::string> lines;
    Hooks hooks{[] { return true; }, [] { return int64_t{0}; }, [] { return false; }};  // busy: settle only
    auto ticked = worker.tick(t.drive, hooks, Policy{}, [&](const std::string& l) { lines.push_back(l); });
    EXPECT_TRUE(std::holds_alternative<Worker::Skipped>(ticked));
    // The authority records the attempt that failed as well, so the second entry is the one sent
    // by the tick.
    ASSERT_EQ(t.authority.switches().size(), 2u);
    EXPECT_EQ(t.authority.switches()[1], t.authority.switches()[0]);
    const std::string fresh = t.authority.switches()[0].new_pack;
    // Either answer settles the ask. A refusal leaves the block where it was, and the hold is
    // given up in both cases.
    EXPECT_EQ(t.where(p.blocks[0]), c.switched ? kPrefix + fresh + "@0" : kPrefix + name + "@0");
    EXPECT_EQ(t.held(), 0);
    EXPECT_TRUE(lines.empty());
  }
}


std::vector<std::string> names_of(const std::vector<Left>& left) {
  std::vector<std::string> out;
  for (const Left& l : left) out.push_back(l.pack);
  return out;
}

TEST_F(Compaction, APassTakesOnlyThisMacsPacksOfWhichAtMostHalfIsNeeded) {
  // Exactly half needed, 50 of 100, is still taken; 51 is not.
  Pack half = pack(pack_named("me", 1), {{0, 50, true}, {50, 50}});
  Pack more = pack(pack_named("me", 2), {{0, 51, true}, {51, 49}});
  Pack other = pack(pack_named("other", 3), {{0, 100}});
  // No byte of this pack is needed, so only its name can rule it out. The device "mex" begins with
  // "me", which shows that the device must match as a whole and not as a prefix.
  Pack similar = pack(pack_named("mex", 4), {{0, 100}});
  Drive_state state;
  Passed passed = pass(drive, state.hooks(), Policy{}, {});
  ASSERT_FALSE(passed.stopped) << passed.stopped->display();
  ASSERT_EQ(passed.relocations.size(), 1u);
  EXPECT_EQ(passed.relocations[0].old_pack, half.name);
  EXPECT_TRUE(passed.left.empty());
  EXPECT_EQ(passed.uploaded, 50u);
  for (const Pack* untouched : {&more, &other, &similar}) {
    EXPECT_EQ(where(untouched->blocks[0]), kPrefix + untouched->name + "@0");
  }
}

TEST_F(Compaction, APassAsksAboutAtMost64Packs) {
  // The packs have equal sizes and nobody needs them, so each one asked about is left with a
  // reason. They are taken in name order, and the 65th is not reached.
  for (int n = 1; n <= 65; n++) pack(pack_named("me", n), {{0, 100}});
  Drive_state state;
  Passed passed = pass(drive, state.hooks(), Policy{}, {});
  ASSERT_EQ(passed.left.size(), 64u);
  EXPECT_EQ(passed.left.back(), (Left{pack_named("me", 64), "no manifest uses any byte of " + pack_named("me", 64)}));
}

TEST_F(Compaction, APackLeftAsItIsIsNotAskedAgainFor24Hours) {
  Pack dead = pack(pack_named("me", 1), {{0, 100}});
  // This Mac's file needs none of it, so the index alone makes it a candidate. The manifest then
  // shows 100 + 200 = 300 of 400 bytes live, above half.
  Pack live = pack(pack_named("me", 2), {{0, 100}, {100, 100}, {200, 200}});
  publish_slots(live, {0, 2});
  Worker worker;
  Drive_state state;
  std::vector<std::string> lines;
  auto tick = [&] {
    lines.clear();
    auto log = [&](const std::string& l) { lines.push_back(l); };
    // std::get throws if the tick did not pass, so each use also checks that a pass took place.
    return std::get<Passed>(worker.tick(drive, state.hooks(), Policy{}, log));
  };

  Passed first = tick();
  EXPECT_EQ(names_of(first.left), (std::vector<std::string>{live.name, dead.name}));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "compacted 0 of this Mac's pack(s), uploading 0 MB; 2 left as they were, "
                       "not asked again for 24h",
                       live.name + " left as it is: 300 of at least 400 bytes are live",
                       dead.name + " left as it is: no manifest uses any byte of " + dead.name,
                   }));
  // One second short of 24 hours. The hour between passes has gone, so a pass does run, but both
  // packs are still passed over.
  now += 86'399'000;
  EXPECT_TRUE(tick().left.empty());
  EXPECT_TRUE(lines.empty());
  // Another hour, which takes the packs beyond their 24 hours and also lets the next pass start.
  now += 3'600'000;
  EXPECT_EQ(names_of(tick().left), (std::vector<std::string>{live.name, dead.name}));
}

TEST_F(Compaction, APassStartsNoPackOnceItUploadedItsBudget) {
  // The budget is checked before a pack is started, not against its size. After 100 uploaded bytes
  // a budget of 100 is used up, while 101 lets the second pack begin and the total reach 200.
  for (uint64_t budget : {100, 101}) {
    SCOPED_TRACE(budget);
    World t;
    t.pack(pack_named("me", 1), {{0, 100, true}, {100, 200}});
    t.pack(pack_named("me", 2), {{0, 100, true}, {100, 100}});
    Drive_state state;
    Policy policy;
    policy.byte_budget = budget;
    Passed passed = pass(t.drive, state.hooks(), policy, {});
    EXPECT_EQ(passed.relocations.size(), budget == 100 ? 1u : 2u);
    EXPECT_EQ(t.held(), 0);
  }
}

TEST_F(Compaction, ATickPassesOnlyWhenTheDriveIsQuietAndTheIntervalHasGone) {
  struct Case {
    const char* what;
    std::function<void(Drive_state&)> arrange;
    bool passes;
  } cases[] = {
      {"quiet for 600 s", [](Drive_state&) {}, true},
      {"busy", [](Drive_state& s) { s.busy = true; }, false},
      {"quiet for 599 s", [](Drive_state& s) { s.quiet = 599; }, false},
      {"vetoed", [](Drive_state& s) { s.veto = true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World t;
    t.pack(pack_named("me", 1), {{0, 100, true}, {100, 200}});
    Drive_state state;
    c.arrange(state);
    // A new Worker has no earlier pass to wait for, so the hooks alone decide.
    Worker worker;
    auto ticked = worker.tick(t.drive, state.hooks(), Policy{}, [](const std::string&) {});
    EXPECT_EQ(std::holds_alternative<Passed>(ticked), c.passes);
    EXPECT_EQ(t.authority.switches().size(), c.passes ? 1u : 0u);
  }

  // After a pass, the next one waits for the interval; a drive that stops being quiet during a
  // pass ends it before the next pack.
  pack(pack_named("me", 1), {{0, 100, true}, {100, 200}});
  pack(pack_named("me", 2), {{0, 100, true}, {100, 200}});
  pack(pack_named("me", 3), {{0, 100, true}, {100, 200}});
  Drive_state state;
  int checks = 0;
  Hooks hooks = state.hooks();
  // The first check is the tick's and the second lets one pack through; the third vetoes the next
  // pack. The count is set back before each later tick so that the veto cannot be what skips it.
  hooks.veto = [&] { return ++checks > 2; };  // the tick's check and the first pack's pass
  Worker worker;
  auto log = [](const std::string&) {};
  EXPECT_EQ(std::get<Passed>(worker.tick(drive, hooks, Policy{}, log)).relocations.size(), 1u);
  checks = 0;
  // One second short of the hour, so the interval is what holds this tick back; the next second
  // releases it.
  now += 3'599'000;
  EXPECT_TRUE(std::holds_alternative<Worker::Skipped>(worker.tick(drive, hooks, Policy{}, log)));
  checks = 0;
  now += 1'000;
  EXPECT_EQ(std::get<Passed>(worker.tick(drive, hooks, Policy{}, log)).relocations.size(), 1u);
}

TEST_F(Compaction, TroubleThatRepeatsIsLoggedOnce) {
  const std::string name = pack_named("me", 1);
  Pack p = pack(name, {{0, 100, true}, {100, 200}});
  // Leaves an unanswered ask behind for the worker to settle.
  authority.answer_next_switch({true, "the gateway went away"});
  ASSERT_EQ(error_of(run(drive, name, 150)), "compaction authority: the gateway went away");

  Worker worker;
  Drive_state state;
  std::vector<std::string> lines;
  auto log = [&](const std::string& l) { lines.push_back(l); };
  // Unlike answer_next_switch, this failure lasts until it is cleared with nullopt. While the ask
  // is unsettled, the ticks answer NotSettled and start no pass.
  authority.fail_switches("the gateway is away");
  for (int i = 0; i < 3; i++) {
    auto ticked = worker.tick(drive, state.hooks(), Policy{}, log);
    ASSERT_TRUE(std::holds_alternative<Worker::NotSettled>(ticked));
    now += 60'000;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "a compaction this Mac started is NOT SETTLED, and its pack stays held: compaction authority: "
                       "the gateway is away; asked again every 60s"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM compaction_asks"), 1);

  // Settled at last; then a pass stopped by the authority is reported once across passes.
  authority.fail_switches(std::nullopt);
  // Pack 1 is settled by the next tick, so a second pack is needed to give the pass something to
  // ask the authority about.
  pack(pack_named("me", 2), {{0, 100}});
  authority.fail_references("the gateway is away");
  lines.clear();
  for (int i = 0; i < 2; i++) {
    auto ticked = worker.tick(drive, state.hooks(), Policy{}, log);
    ASSERT_TRUE(std::holds_alternative<Passed>(ticked));
    EXPECT_TRUE(std::get<Passed>(ticked).stopped.has_value());
    // A full hour, so that the second tick passes again and meets the same failure instead of
    // being skipped.
    now += 3'600'000;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "COMPACTION STOPPED: compaction authority: the gateway is away; the next pass asks again"}));
  // All attempts sent the same switch, so the first one recorded already names the pack where the
  // block ended up.
  EXPECT_EQ(where(p.blocks[0]), kPrefix + authority.switches()[0].new_pack + "@0");
}

}  // namespace
}  // namespace pelk::compact
