// Passes of the upload buffer on a real index and real block stores, with a sink that records
// what it is given.
#include "daemon/core/durability/upload/upload_buffer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "daemon/core/durability/ops/failure_class.h"
#include "platform/crypto.h"
#include "testing/dirty_drive.h"
#include "testing/log_capture.h"
#include "testing/still_clock.h"

namespace pelk::upload {
namespace {

using testing::BlockHash;
using testing::StderrCapture;

// Lengths handed to d.add stay in 32 bits: the largest used here, 20 MiB, is 20,971,520 bytes.
constexpr uint32_t kMiB = 1 << 20;
constexpr Nanos kSec = 1'000'000'000;

// Each char converts to uint8_t modulo 256, so sealed bytes of 0x80 and above keep their value and
// compare equal to the payload's.
std::vector<uint8_t> concat(std::initializer_list<std::string> parts) {
  std::vector<uint8_t> out;
  for (const std::string& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// GoogleTest builds a new fixture for each test, so parked blocks, intents and recorded PUTs do
// not carry over. Member order matters: buffer is built from d and clock, so both must be declared
// before it.
class Passes : public ::testing::Test {
 protected:
  testing::DirtyDrive d;
  testing::StillClock clock;
  // The count is fixed at 4, so the tuner cannot change it in mid-test. Tests that depend on the
  // order of PUTs build their own buffer with one stream.
  UploadBuffer buffer{d.stores(), d.key(), StreamCount{4, true}, clock.quiet_reader()};
  testing::RecordingSink recorder;
  // Captures the fixture, not a copy of recorder, so a fail or hold hook set after construction
  // still takes effect at the next PUT.
  Sink sink = [this](const Payload& p) { return recorder(p); };

  Result<Shipped, UploadError> flush() { return buffer.flush(d.index(), sink); }
  Result<Shipped, UploadError> drain() { return buffer.drain(d.index(), sink); }
};

TEST_F(Passes, APackIsItsSealedBlocksBackToBackNamedByTheirHash) {
  BlockHash a = d.add(1000, 1), b = d.add(2000, 2), c = d.add(3000, 3);
  auto shipped = flush();
  ASSERT_TRUE(shipped.ok()) << shipped.error().text();

  ASSERT_EQ(recorder.puts().size(), 1u);
  const auto put = recorder.puts()[0];
  const std::string sa = d.sealed(a), sb = d.sealed(b), sc = d.sealed(c);
  EXPECT_EQ(put.bytes, concat({sa, sb, sc})) << "nothing but the sealed blocks, in order";
  EXPECT_EQ(put.key, "payloads/" + platform::to_hex(cipher::block_hash(put.bytes)));
  // Each entry is hash, offset, plaintext length and sealed length. Sealing adds 28 bytes to a
  // block, so the offsets run 0, 1028, 3056 and the pack ends at 3056 + 3028 = 6084.
  EXPECT_EQ(put.blocks, (std::vector<PackedBlock>{{a, 0, 1000, 1028},
                                                  {b, 1028, 2000, 2028},
                                                  {c, 1028 + 2028, 3000, 3028}}));
  EXPECT_EQ(*shipped, (Shipped{1, 3, 6084}));
  // A recorded location is the pack's key, "@" and the block's offset in the pack, so b, which
  // follows 1028 sealed bytes, is found at 1028.
  EXPECT_EQ(d.location(b), put.key + "@1028");
  EXPECT_FALSE(d.dirty(a) || d.dirty(b) || d.dirty(c));
  EXPECT_EQ(d.intents(), 0);
}

TEST_F(Passes, DrainKeepsBackATailUnderSixteenMiBThatFlushShips) {
  d.add(20 * kMiB, 1);
  BlockHash tail = d.add(12 * kMiB, 2);
  auto drained = drain();
  ASSERT_TRUE(drained.ok()) << drained.error().text();
  // The two seal overheads tip it over: 20 MiB + 28 and 12 MiB + 28 make 33,554,488 bytes, 56 more
  // than 32 MiB. The second pack's 12,582,940 bytes are under kDrainTail, so drain leaves it.
  EXPECT_EQ(drained->packs, 1u) << "20 MiB and 12 MiB pass 32 MiB sealed: two packs, the second a tail";
  EXPECT_TRUE(d.dirty(tail));
  EXPECT_EQ(d.intents(), 0) << "a tail kept back records no intent";

  auto flushed = flush();
  ASSERT_TRUE(flushed.ok()) << flushed.error().text();
  EXPECT_EQ(*flushed, (Shipped{1, 1, 12 * kMiB + 28}));
  EXPECT_FALSE(d.dirty(tail));

  // A lone pack is also the last pack, so the tail rule holds back a drive whose only dirty block
  // is 1 MiB.
  BlockHash small = d.add(kMiB, 3);
  EXPECT_EQ(drain()->packs, 0u);
  EXPECT_EQ(flush()->packs, 1u);
  EXPECT_FALSE(d.dirty(small));
}

TEST_F(Passes, AnUnreadableBlockIsParkedForFiveMinutesWhileTheOthersShip) {
  BlockHash a = d.add(1000, 1), b = d.add(2000, 2), c = d.add(3000, 3);
  d.remove(b);
  {
    StderrCapture cap;
    auto shipped = flush();
    ASSERT_TRUE(shipped.ok()) << shipped.error().text();
    // Two blocks are left in the pack: 1028 + 3028 = 4056 sealed bytes.
    EXPECT_EQ(*shipped, (Shipped{1, 2, 4056}));
    EXPECT_EQ(cap.lines(), (std::vector<std::string>{
                               "pelkos-core: 1 block(s) of unsent saves could not be read (entity not found); they "
                               "are tried again in 5 minutes or when the drive's disks change, and every other save "
                               "uploads meanwhile"}));
  }
  EXPECT_FALSE(d.dirty(a) || d.dirty(c));
  EXPECT_TRUE(d.dirty(b));
  EXPECT_TRUE(buffer.parked(b));
  EXPECT_EQ(d.intents(), 0) << "the fresh pack's intent is given up";

  d.restore(b, 2000, 2);
  // One second short of kParkedFor. The file is already back, so only the parking time can keep b
  // from shipping.
  clock.now += 299 * kSec;
  {
    StderrCapture cap;
    EXPECT_EQ(flush()->packs, 0u) << "still parked";
    // Skipping a block that is already parked writes no further line.
    EXPECT_EQ(cap.text(), "");
  }
  clock.now += 1 * kSec;
  EXPECT_EQ(flush()->blocks, 1u) << "tried again 300 s after it was parked";
  EXPECT_FALSE(d.dirty(b));
}

TEST_F(Passes, AReplayWithAnUnreadableBlockStaysWholeAndWaits) {
  UploadBuffer one{d.stores(), d.key(), StreamCount{1, true}, clock.quiet_reader()};
  BlockHash a = d.add(1000, 1), b = d.add(2000, 2);
  recorder.fail = [](const Payload&) -> std::optional<std::string> { return "down"; };
  // The refused PUT leaves an intent naming a and b together, which the next pass must replay.
  ASSERT_FALSE(one.flush(d.index(), sink).ok());
  recorder.fail = nullptr;
  d.remove(b);

  StderrCapture cap;
  auto shipped = one.flush(d.index(), sink);
  ASSERT_TRUE(shipped.ok()) << shipped.error().text();
  // Block a is readable, but it belongs to the outstanding intent. Shipped alone it would make
  // different bytes and so a different key from the pack that may already have landed.
  EXPECT_EQ(shipped->packs, 0u) << "its other block does not leave in a fresh pack";
  EXPECT_TRUE(one.parked(a) && one.parked(b));
  EXPECT_EQ(d.intents(), 1) << "the replay is kept for when its block can be read";
  // The message counts what is parked, not what failed to read: a is parked along with b, hence 2.
  EXPECT_EQ(cap.count("2 block(s) of unsent saves could not be read (entity not found)"), 1u) << cap.text();

  d.restore(b, 2000, 2);
  clock.now += 300 * kSec;
  ASSERT_TRUE(one.flush(d.index(), sink).ok());
  // Refused attempts are not among puts(), so the single entry is the replay, whole and in its
  // first order.
  ASSERT_EQ(recorder.puts().size(), 1u);
  EXPECT_EQ(recorder.puts()[0].bytes, concat({d.sealed(a), d.sealed(b)}));
  EXPECT_EQ(d.intents(), 0);
}

TEST_F(Passes, StoresAttachedAnotherWayUnparkAtOnce) {
  BlockHash a = d.add(1000, 1);
  d.remove(a);
  EXPECT_EQ(flush()->packs, 0u);
  ASSERT_TRUE(buffer.parked(a));
  d.restore(a, 1000, 1);

  // set_stores clears the parked blocks only when same_attachment says the two differ, so swapping
  // in equal stores must not trigger early retries.
  buffer.set_stores(d.stores());
  EXPECT_TRUE(buffer.parked(a)) << "the same attachment keeps what is parked";
  stores::Stores other = d.stores();
  other.fallback_mac = true;
  buffer.set_stores(other);
  EXPECT_FALSE(buffer.parked(a));
  // The clock has not been moved since a was parked, so it is the new attachment and not the 5
  // minutes that lets it ship.
  EXPECT_EQ(flush()->blocks, 1u);
}

TEST_F(Passes, ABlockOnAStorageDiskThatIsNotConnectedWaitsForIt) {
  stores::Stores away = d.stores();
  away.disk_away = true;
  // Changes the attachment before anything is parked, so the clearing of parked blocks plays no
  // part here. What differs is the reason for the failed read, which picks the "not connected"
  // wording.
  buffer.set_stores(away);
  BlockHash a = d.add(1000, 1), b = d.add(2000, 2);
  d.remove(b);
  StderrCapture cap;
  auto shipped = flush();
  ASSERT_TRUE(shipped.ok()) << shipped.error().text();
  EXPECT_EQ(shipped->blocks, 1u);
  EXPECT_FALSE(d.dirty(a));
  EXPECT_TRUE(buffer.parked(b));
  EXPECT_EQ(cap.lines(), (std::vector<std::string>{
                             "pelkos-core: 1 block(s) of unsent saves are on this drive's storage disk, which is not "
                             "connected; they upload once it is back, and every other save uploads meanwhile"}));
}

TEST_F(Passes, ABlockWhoseBytesDoNotMatchItsHashIsParkedAndTheRestOfItsPackShips) {
  // Each round has its own drive, sink and buffer, so what the first round parks or records cannot
  // affect the second; only the clock is shared.
  for (bool replay : {false, true}) {
    SCOPED_TRACE(replay ? "a replayed pack" : "a fresh pack");
    testing::DirtyDrive drive;
    testing::RecordingSink puts;
    Sink to_puts = [&](const Payload& p) { return puts(p); };
    UploadBuffer one{drive.stores(), drive.key(), StreamCount{1, true}, clock.quiet_reader()};
    BlockHash a = drive.add(1000, 1), b = drive.add(2000, 2), c = drive.add(3000, 3);
    if (replay) {
      puts.fail = [](const Payload&) -> std::optional<std::string> { return "down"; };
      ASSERT_FALSE(one.flush(drive.index(), to_puts).ok());
      ASSERT_EQ(drive.intents(), 1);
      puts.fail = nullptr;
    }
    drive.corrupt(b);

    StderrCapture cap;
    auto pass = one.flush(drive.index(), to_puts);
    // Unlike an unreadable block, a mismatch makes the pass answer an error, even though the other
    // blocks landed and were recorded. A caller cannot take an error to mean that nothing shipped.
    ASSERT_FALSE(pass.ok());
    const std::string hex = platform::to_hex(b);
    EXPECT_NE(pass.error().text().find("dirty object " + hex + " on disk does not match its hash"),
              std::string::npos)
        << pass.error().text();
    EXPECT_EQ(ops::FailureClass::of_upload(pass.error()), ops::FailureClass::Disk);
    EXPECT_EQ(cap.lines(), (std::vector<std::string>{
                               "pelkos-core: block " + hex +
                               " of an unsent save does not match its hash on disk; it is tried again in 5 minutes, "
                               "and every other save uploads meanwhile"}));
    ASSERT_EQ(puts.puts().size(), 1u);
    EXPECT_EQ(puts.puts()[0].bytes, concat({drive.sealed(a), drive.sealed(c)}));
    EXPECT_FALSE(drive.dirty(a) || drive.dirty(c));
    EXPECT_TRUE(drive.dirty(b));
    EXPECT_TRUE(one.parked(b));
    EXPECT_FALSE(one.parked(a) || one.parked(c));
    // This holds for the replay too: a pack with a mismatched block gives up its intent and its
    // other blocks leave in a new pack, whereas a replay with an unreadable block keeps its intent
    // and waits.
    EXPECT_EQ(drive.intents(), 0);
  }
}

TEST_F(Passes, AFailedPutKeepsItsIntentAndTheNextPassSendsTheSamePackFirst) {
  // With one stream the PUTs cannot overlap, so the order in puts() is the order in which the
  // packs were sent.
  UploadBuffer one{d.stores(), d.key(), StreamCount{1, true}, clock.quiet_reader()};
  d.add(1000, 1);
  d.add(2000, 2);
  d.add(3000, 3);
  std::string failed_key;
  recorder.fail = [&](const Payload& p) -> std::optional<std::string> {
    failed_key = testing::payload_key(p.bytes);
    return "the store answered 503";
  };
  auto failed = one.flush(d.index(), sink);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text(), "upload sink: the store answered 503");
  EXPECT_EQ(ops::FailureClass::of_upload(failed.error()), ops::FailureClass::ObjectStore);
  EXPECT_EQ(d.intents(), 1);

  recorder.fail = nullptr;
  d.add(4000, 4);
  auto shipped = one.flush(d.index(), sink);
  ASSERT_TRUE(shipped.ok()) << shipped.error().text();
  ASSERT_EQ(recorder.puts().size(), 2u);
  EXPECT_EQ(recorder.puts()[0].key, failed_key) << "the replay comes first, under the same key";
  EXPECT_EQ(recorder.puts()[0].blocks.size(), 3u);
  // The new block travels in a pack of its own; added to the replay it would change the bytes and
  // with them the key.
  EXPECT_EQ(recorder.puts()[1].blocks.size(), 1u);
  EXPECT_EQ(d.intents(), 0);
}

TEST_F(Passes, APackLandingAfterTheEpochMovedIsNotRecordedAndShipsAgain) {
  BlockHash a = d.add(1000, 1), b = d.add(2000, 2);
  bool moved = false;
  // The cycle loop waits for this worker meanwhile and does not touch the index.
  recorder.hold = [&] {
    // exchange answers the old value, so the epoch moves during the first PUT only. Moving it on
    // every PUT would leave the repeat unrecorded as well.
    if (!std::exchange(moved, true)) d.move_epoch();
  };
  StderrCapture cap;
  auto shipped = flush();
  ASSERT_TRUE(shipped.ok()) << shipped.error().text();
  // Only the recorded landing counts: two PUTs were made, but the result is one pack of 1028 +
  // 2028 = 3056 bytes.
  EXPECT_EQ(*shipped, (Shipped{1, 2, 3056}));
  ASSERT_EQ(recorder.puts().size(), 2u);
  EXPECT_EQ(recorder.puts()[0].key, recorder.puts()[1].key);
  EXPECT_EQ(cap.lines(), (std::vector<std::string>{
                             "pelkos-core: payload " + recorder.puts()[0].key +
                             " landed after GC forgot a payload, so it may name the deleted object; not recorded, "
                             "and its 2 objects ship again"}));
  EXPECT_FALSE(d.dirty(a) || d.dirty(b));
}

TEST_F(Passes, RecordedBlocksJoinTheCachesQueueOfShippedBlocks) {
  auto undrained = std::make_shared<cache::Undrained>();
  undrained->set_active(true);
  UploadBuffer queued = UploadBuffer(d.stores(), d.key(), StreamCount{2, true}).with_undrained(undrained);
  BlockHash a = d.add(1000, 1), b = d.add(2000, 2);
  ASSERT_TRUE(queued.flush(d.index(), sink).ok());
  // The queue carries plaintext lengths, 1000 and 2000, not the sealed 1028 and 2028.
  EXPECT_EQ(undrained->take(10), (std::vector<cache::Shipped>{{a, 1000}, {b, 2000}}));
}

TEST_F(Passes, AYieldingPassReadsEveryBodyThroughThePacer) {
  // Keeps the default real clock, because on a still one the watch thread would never reach its
  // first probe. The variable shares its name with the namespace, which is legal: a name before
  // "::" is looked up among namespaces and types only.
  UploadBuffer yielding = UploadBuffer(d.stores(), d.key(), StreamCount{2, true})
                              .yield_to([] { return yielding::Probed::not_measured(); }, yielding::Yield{});
  for (uint32_t i = 0; i < 5; ++i) d.add(9 * kMiB, i);
  // The sink of the upload worker: the client reads the body through the buffer's pacer.
  Sink paced = [&](const Payload& p) -> Result<std::string, std::string> {
    // The span only views the payload's bytes; that holds because the body is read to its end
    // before this call returns.
    auto body = yielding.pacer().body(std::span<const uint8_t>(p.bytes.data(), p.bytes.size()));
    std::vector<uint8_t> sent, chunk(1 << 20);
    while (size_t n = body->read(chunk.data(), chunk.size())) sent.insert(sent.end(), chunk.begin(), chunk.begin() + n);
    if (sent.size() != p.bytes.size()) return Err(std::string("short body"));
    return testing::payload_key(sent);
  };
  auto shipped = yielding.flush(d.index(), paced);
  ASSERT_TRUE(shipped.ok()) << shipped.error().text();
  EXPECT_EQ(shipped->blocks, 5u);
  // Equality cuts both ways: a body that bypassed the pacer would make the total smaller, and one
  // read twice would make it larger.
  EXPECT_EQ(yielding.pacer().total_read(), shipped->bytes);
}

TEST_F(Passes, NoMorePacksAreInFlightThanTheStreamCount) {
  UploadBuffer three{d.stores(), d.key(), StreamCount{3, true}, clock.quiet_reader()};
  // 17 MiB blocks: one per pack.
  for (uint32_t i = 0; i < 7; ++i) d.add(17 * kMiB, i);
  // The first three calls wait for each other, so the streams are seen to overlap.
  std::mutex mu;
  std::condition_variable cv;
  // Guarded by mu, since several pack workers run the hook at once.
  int arrived = 0;
  recorder.keep_bytes = false;
  recorder.hold = [&] {
    std::unique_lock lock(mu);
    if (++arrived <= 3) {
      cv.notify_all();
      // The third arrival makes the condition true and wakes the others; calls four to seven skip
      // the wait. If fewer than three streams ran, the wait would end after 60 seconds and the
      // check below would fail instead of the test hanging.
      cv.wait_for(lock, std::chrono::seconds(60), [&] { return arrived >= 3; });
    }
  };
  auto shipped = three.flush(d.index(), sink);
  ASSERT_TRUE(shipped.ok()) << shipped.error().text();
  EXPECT_EQ(shipped->packs, 7u);
  // Exactly 3: the meeting of the first three calls proves that many overlap, and the fixed count
  // forbids a fourth.
  EXPECT_EQ(recorder.most_at_once(), 3u);
}

}  // namespace
}  // namespace pelk::upload
