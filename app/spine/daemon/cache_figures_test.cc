// Free-up-space advice, the cache-clear result and its lines, the freeing poll, and the judgement
// of which copy's engine answers, on real folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/spine/daemon/cache_clear.h"
#include "app/spine/daemon/daemon_identity.h"
#include "app/spine/daemon/free_up_space.h"
#include "daemon/service/serve/wire/put.h"
#include "testing/frame_peer.h"
#include "testing/temp_dir.h"

namespace pelk::app {
namespace {

constexpr uint64_t GB = 1'000'000'000;
using Step = FreeUpSpace::Step;

TEST(FreeUpSpaceMake, StepsInOrder) {
  const PinsOverLimit::Pin pin{4, GB, "/Movies/a.mov"};
  struct Case {
    PinsOverLimit figures;
    std::vector<Step> steps;
  };
  // The rest is the first figure less the second and third: 10 - 2 - 3 leaves 5 GB, 10 - 1 - 1
  // leaves 8, and 5 - 2 - 3 leaves nothing, so that step is absent. A step with nothing to offer
  // is left out, as with no pins or an empty cache. In the overflow case UINT64_MAX + 1 would wrap
  // to 0 and make the rest look enormous; no rest step may appear.
  const Case cases[] = {
      {{10 * GB, 2 * GB, 3 * GB, false, {}}, {FreeUpSpace::AutomaticCache{3 * GB}, FreeUpSpace::RestOfThisMac{5 * GB}}},
      {{5 * GB, 5 * GB, 0, false, {pin}}, {FreeUpSpace::KeptOffline{{pin}}}},
      {{5 * GB, 2 * GB, 3 * GB, false, {pin}}, {FreeUpSpace::AutomaticCache{3 * GB}, FreeUpSpace::KeptOffline{{pin}}}},
      {{10 * GB, 1 * GB, 1 * GB, true, {pin}},
       {FreeUpSpace::AutomaticCache{GB}, FreeUpSpace::KeptOffline{{pin}}, FreeUpSpace::RestOfThisMac{8 * GB}}},
      {{UINT64_MAX, UINT64_MAX, 1, false, {}}, {FreeUpSpace::AutomaticCache{1}}},  // the sum overflows
      {{0, 0, 0, false, {}}, {}},
  };
  // Steps are compared as a whole list, so their order counts too: automatic cache, kept offline,
  // rest of the device.
  for (const Case& c : cases) EXPECT_EQ(FreeUpSpace::make(c.figures).steps, c.steps);
}

TEST(FreeUpSpaceWording, Verbatim) {
  EXPECT_EQ(FreeUpSpace::wording(FreeUpSpace::AutomaticCache{3 * GB}),
            (FreeUpSpace::Wording{"PELK DRIVE is using 3 GB for files you opened recently. Clear it?", "Clear"}));
  EXPECT_EQ(FreeUpSpace::wording(FreeUpSpace::KeptOffline{}),
            (FreeUpSpace::Wording{"Or stop keeping something else offline. It stays on the drive, and opening it "
                                  "downloads it again. An item that shares files with another frees less than its "
                                  "size.",
                                  "Drop"}));
  // The size goes through the same decimal style as elsewhere: 1'500'000'000 bytes read as 1.5 GB.
  EXPECT_EQ(FreeUpSpace::wording(FreeUpSpace::RestOfThisMac{1'500'000'000}),
            (FreeUpSpace::Wording{"Still short 1.5 GB? See what else is on this device.", "Open Storage Settings"}));
}

TEST(ByteCountText, DecimalFileSizeStyle) {
  EXPECT_EQ(byteCountText(1), "1 byte");
  EXPECT_EQ(byteCountText(999), "999 bytes");
  EXPECT_EQ(byteCountText(1000), "1 KB");
  // Three significant digits are kept: 12.34 MB is cut to 12.3 and 1.2345 GB to 1.23.
  EXPECT_EQ(byteCountText(12'340'000), "12.3 MB");
  EXPECT_EQ(byteCountText(1'234'567'890), "1.23 GB");
  // Figures above INT64_MAX are capped to it, so the largest unsigned value reads the same and
  // doesn't turn negative.
  EXPECT_EQ(byteCountText(UINT64_MAX), byteCountText(INT64_MAX));
}

// Builds a reply in the daemon's layout: five numbers of 8 bytes, then a count of 2 bytes and the
// names. With no names it stops after the numbers, which gives the 40-byte form without even a
// count.
Bytes clearedBody(size_t names, bool cutLast = false) {
  Bytes b;
  for (uint64_t v : {100u, 1u, 2u, 3u, 4u}) wire::put_u64(b, v);
  if (names == 0) return b;
  wire::put_u16(b, static_cast<uint16_t>(names));
  for (size_t i = 0; i < names; ++i) wire::put_text(b, "Drive " + std::to_string(i));
  wire::put_u64(b, 0);  // the daemon's further number and flag: ignored
  wire::put_u8(b, 0);
  // Takes off the 9 trailing bytes, 8 for the number and 1 for the flag, and then one more, so the
  // last name is one byte shorter than its length says.
  if (cutLast) b.resize(b.size() - 9 - 1);
  return b;
}

TEST(DecodeCacheCleared, Cases) {
  EXPECT_EQ(decodeCacheCleared(clearedBody(0)), (CacheCleared{100, {1, 2, 3, 4}, {}}));
  EXPECT_EQ(decodeCacheCleared(clearedBody(2)), (CacheCleared{100, {1, 2, 3, 4}, {"Drive 0", "Drive 1"}}));
  Bytes count1 = clearedBody(0);
  wire::put_u16(count1, 1);
  EXPECT_FALSE(decodeCacheCleared(count1));  // 42 bytes promising one name
  EXPECT_FALSE(decodeCacheCleared(clearedBody(2, true)));
  Bytes b39 = clearedBody(0);
  // 39 bytes is one short of the five numbers, the smallest body that decodes.
  b39.pop_back();
  EXPECT_FALSE(decodeCacheCleared(b39));
  Bytes count0 = clearedBody(0);
  // A count of 0 is a valid answer, unlike the count of 1 above with no name behind it.
  wire::put_u16(count0, 0);
  EXPECT_EQ(decodeCacheCleared(count0)->drives.size(), 0u);
}

TEST(ClearCacheRequest, Payloads) {
  EXPECT_TRUE(clearCacheRequest(std::nullopt).empty());
  // The id travels as a 2-byte length, high byte first, followed by its characters.
  EXPECT_EQ(clearCacheRequest("ab"), (Bytes{0, 2, 'a', 'b'}));
}

TEST(JoinedNames, Separators) {
  EXPECT_EQ(joinedNames({}), "");
  EXPECT_EQ(joinedNames({"A"}), "A");
  EXPECT_EQ(joinedNames({"A", "B"}), "A and B");
  EXPECT_EQ(joinedNames({"A", "B", "C"}), "A, B and C");
}

TEST(ClearedLeftoverLines, Verbatim) {
  // The position of a figure chooses its label, so the zeros in between are skipped without
  // shifting the fourth one away from "held for Trash".
  EXPECT_EQ(clearedLeftoverLines({50'000'000, 0, 0, 1'500'000'000}),
            (std::vector<std::string>{"0.05 GB not uploaded yet (on this device only)", "1.5 GB held for Trash"}));
  // Both sides of the switch in decimals: 100'000'000 prints with one, 99'999'999 with two and
  // rounds up to 0.10. The 7 in fifth place has no label and is ignored.
  EXPECT_EQ(clearedLeftoverLines({0, 100'000'000, 99'999'999, 0, 7}),
            (std::vector<std::string>{"0.1 GB in a save still running", "0.10 GB kept offline"}));
  EXPECT_TRUE(clearedLeftoverLines({0, 0, 0, 0, 5}).empty());
}

TEST(FreeingStatus, AgainstAScriptedPeer) {
  pelk::testing::TempDir dir{"freeing"};
  pelk::testing::FramePeer peer(dir.join("pelkos.sock"));
  std::mutex mu;
  Bytes body;
  peer.answer_each([&](const pelk::testing::PeerRequest& r) {
    std::lock_guard lock(mu);
    // Only operation 58 is answered with 0x80, so a client sending another operation would not get
    // the reply expected below.
    return std::vector<pelk::testing::PeerFrame>{{r.op == 58 ? uint8_t{0x80} : uint8_t{0xFF}, body}};
  });
  // Sets the next reply to one flag byte and an 8-byte number, the 9 bytes a freeing answer needs.
  // The lock is there because the peer reads body while answering.
  const auto with = [&](uint8_t first) {
    std::lock_guard lock(mu);
    body = {first};
    wire::put_u64(body, 4096);
  };
  with(1);
  EXPECT_EQ(freeingStatus(peer.path()), (Freeing{true, 4096}));
  // Only a flag of exactly 1 means running; with 2 the freed figure is still read.
  with(2);
  EXPECT_EQ(freeingStatus(peer.path()), (Freeing{false, 4096}));
  {
    std::lock_guard lock(mu);
    // One byte short of the 9 needed, so the answer arrives but doesn't decode.
    body = Bytes(8, 0);
  }
  EXPECT_EQ(freeingStatus(peer.path()), std::nullopt);
  EXPECT_EQ(freeingStatus(dir.join("absent.sock")), std::nullopt);
}

TEST(DaemonIdentityJudge, OnRealFolders) {
  using DaemonIdentity::Engine;
  pelk::testing::TempDir dir{"identity"};
  const std::string ours = dir.join("PELK Drive.app");
  const std::string other = dir.join("Other/PELK Drive.app");
  ASSERT_EQ(::mkdir(ours.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(dir.join("Other").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
  const std::string engine = ours + "/Contents/MacOS/pelkos-daemon";
  // The engine file itself is never created, so this answer comes from the path lying inside our
  // bundle and not from finding the file.
  EXPECT_EQ(DaemonIdentity::judge(engine, ours), Engine::ours);
  EXPECT_EQ(DaemonIdentity::judge(engine, ours + "/"), Engine::ours);
  // The path is tidied before it is compared. The folder x doesn't exist, so "x/.." must be
  // resolved in the text, not on disk.
  EXPECT_EQ(DaemonIdentity::judge(dir.path() + "/./PELK Drive.app/x/../Contents/e", ours), Engine::ours);
  EXPECT_EQ(DaemonIdentity::judge("", ours), Engine::unknown);
  const std::string otherEngine = other + "/Contents/MacOS/pelkos-daemon";
  // Here the disk decides: the other bundle's folder exists, so a second copy is there. Once it is
  // removed below, the same path is judged as moved.
  EXPECT_EQ(DaemonIdentity::judge(otherEngine, ours), Engine::anotherCopy);
  ASSERT_EQ(::rmdir(other.c_str()), 0);
  EXPECT_EQ(DaemonIdentity::judge(otherEngine, ours), Engine::moved);
  // Without ".app/Contents/" the engine path itself is looked up.
  EXPECT_EQ(DaemonIdentity::judge(dir.join("Other"), ours), Engine::anotherCopy);
  // Neither this path nor its parent exists, which counts as gone and not as unknown.
  EXPECT_EQ(DaemonIdentity::judge(dir.join("nowhere/engine"), ours), Engine::moved);
  // A symlink loop cannot be told present or missing.
  ASSERT_EQ(::symlink(dir.join("loop-b").c_str(), dir.join("loop-a").c_str()), 0);
  ASSERT_EQ(::symlink(dir.join("loop-a").c_str(), dir.join("loop-b").c_str()), 0);
  // Following the loop fails with an error other than "no such file", so presence must not report
  // it missing, and judge passes the doubt on.
  EXPECT_EQ(DaemonIdentity::presence(dir.join("loop-a")), DaemonIdentity::Presence::unknown);
  EXPECT_EQ(DaemonIdentity::judge(dir.join("loop-a"), ours), Engine::unknown);
}

TEST(DaemonIdentityRejudge, WithoutTheFileSystem) {
  using DaemonIdentity::Engine;
  // A path inside our bundle settles it, whatever the earlier judgement was.
  EXPECT_EQ(DaemonIdentity::rejudge("/A.app/Contents/e", "/A.app", Engine::moved), Engine::ours);
  // An earlier "ours" can't hold for a path outside our bundle, and without the disk nothing
  // better is known. Moved and anotherCopy remain possible for such a path, so the next two are
  // kept.
  EXPECT_EQ(DaemonIdentity::rejudge("/B.app/Contents/e", "/A.app", Engine::ours), Engine::unknown);
  EXPECT_EQ(DaemonIdentity::rejudge("/B.app/Contents/e", "/A.app", Engine::moved), Engine::moved);
  EXPECT_EQ(DaemonIdentity::rejudge("/B.app/Contents/e", "/A.app", Engine::anotherCopy), Engine::anotherCopy);
  // Without an engine path the earlier judgement is dropped as well.
  EXPECT_EQ(DaemonIdentity::rejudge("", "/A.app", Engine::moved), Engine::unknown);
}

}  // namespace
}  // namespace pelk::app
