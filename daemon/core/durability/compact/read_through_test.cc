// Reading block ranges whose packs were compacted away, from a store and an authority in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/core/durability/compact/read_through.h"
#include "testing/memory_authority.h"
#include "testing/memory_store.h"

namespace pelk::compact {
namespace {

// Gives a pack name without any store prefix: one character repeated 64 times, so different
// letters give different packs.
std::string named(char c) { return "c/me/p/" + std::string(64, c); }

// The two lambdas capture this, so a copied Reader would still read the store and authority of the
// one it was copied from. Each test keeps its Reader as a local.
struct Reader {
  testing::MemoryStore store;
  testing::MemoryAuthority authority;
  RangedRead read = [this](const std::string& key, uint64_t offset, uint32_t length) {
    return store.get_range(key, offset, length);
  };
  RelocationSource source = [this](const std::vector<std::string>& packs) { return authority.relocations(packs); };

  // Byte i holds from + i, wrapping after 255, so a read that lands at the wrong offset shows up
  // as wrong bytes.
  snapshot::Bytes filled(size_t n, uint8_t from) {
    snapshot::Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(from + i);
    return b;
  }
};

TEST(ReadThrough, ARangeIsFoundWhereTwoCompactionsMovedIt) {
  // Relocations name packs without the prefix while store keys carry it, so both a prefixed and a
  // bare key must be followed.
  for (const std::string prefix : {"d/drv/", ""}) {
    SCOPED_TRACE("prefix '" + prefix + "'");
    Reader r;
    // a: [100, 150) went to b at 20; b: [0, 40) and [20, 70) went to c at 0 and 40.
    const Relocation a_to_b{named('a'), named('b'), {{500, 20}, {100, 50}}};
    // The first two ranges touch, so they form one run, [0, 70) at 0, and [200, 205) lands at 70.
    // That makes c 75 bytes long, as seeded below.
    const Relocation b_to_c{named('b'), named('c'), {{0, 20}, {20, 50}, {200, 5}}};
    r.authority.add_relocation(a_to_b);
    r.authority.add_relocation(b_to_c);
    r.store.seed(prefix + named('c'), r.filled(75, 0));

    auto bytes = read_through(r.read, r.source, prefix + named('a'), 110, 10);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(*bytes, r.filled(10, 30));  // 110 in a is 30 in b and 30 in c

    auto followed = follow(r.read, r.source, prefix, named('a'), 110, 10, 0);
    ASSERT_TRUE(followed.ok() && followed->has_value());
    // The hops are listed in the order they were followed, from the pack asked for to the one that
    // holds the bytes.
    EXPECT_EQ((*followed)->via, (std::vector<Relocation>{a_to_b, b_to_c}));
  }
}

TEST(ReadThrough, FailuresSayWhatStoppedTheRead) {
  const std::string key = "d/drv/" + named('a');
  struct Case {
    const char* what;
    std::function<void(Reader&)> arrange;
    std::string key;
    std::string text;
  } cases[] = {
      {"no relocation", [](Reader&) {}, key, key + "@10 is gone and no recorded compaction moved it"},
      {"a relocation that holds only part of the range",
       [](Reader& r) { r.authority.add_relocation({named('a'), named('b'), {{0, 12}, {40, 10}}}); }, key,
       key + "@10 is gone and no recorded compaction moved it"},
      {"a loop",
       [](Reader& r) {
         // Both relocations map offset 10 to offset 10, so the lookup succeeds at each hop and
         // only the hop limit ends the read.
         r.authority.add_relocation({named('a'), named('b'), {{0, 100}}});
         r.authority.add_relocation({named('b'), named('a'), {{0, 100}}});
       },
       key, key + "@10: more than 16 relocations; refusing to follow a loop"},
      {"a failing store",
       [](Reader& r) { r.store.fail("d/drv/" + named('a'), snapshot::StoreError::failed("the disk is on fire")); },
       key, "the disk is on fire"},
      {"a failing authority", [](Reader& r) { r.authority.fail_relocations("the gateway is away"); }, key,
       "the gateway is away"},
      {"a key that is no pack's", [](Reader&) {}, "d/drv/blocks/ab", "no object at d/drv/blocks/ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reader r;
    c.arrange(r);
    // The range read is [10, 15). In the partial case the moved run ends at 12, so no single run
    // holds it and the error is the same as with no relocation.
    auto bytes = read_through(r.read, r.source, c.key, 10, 5);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error(), c.text);
  }
}

TEST(ReadThrough, APackStillThereIsReadWithoutAskingTheAuthority) {
  Reader r;
  r.store.seed("d/drv/" + named('a'), r.filled(20, 0));
  // The authority is set to fail, so an ask would turn the read into an error as well as raise the
  // count checked at the end.
  r.authority.fail_relocations("not to be asked");
  auto bytes = read_through(r.read, r.source, "d/drv/" + named('a'), 5, 3);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(*bytes, r.filled(3, 5));
  EXPECT_EQ(r.authority.relocation_asks(), 0u);
}

}  // namespace
}  // namespace pelk::compact
