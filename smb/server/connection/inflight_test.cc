#include "smb/server/connection/inflight.h"

#include <gtest/gtest.h>

#include "smb/server/testing/request_frames.h"

namespace pelk::smb {
namespace {

using testing::create_body;
using testing::on_file;
using testing::request;

const FileId kF1{1, 1};
const FileId kF2{2, 2};
constexpr int64_t kMs = 1'000'000;

struct Lanes {
  int64_t now = 0;
  Inflight inflight{[this] { return now; }};

  // Queues the frames, admits, and gives the message ids of the frames started.
  std::vector<uint64_t> add(std::vector<Bytes> frames) {
    for (auto& f : frames) inflight.enqueue(std::move(f), std::nullopt);
    return admit();
  }
  std::vector<uint64_t> admit() {
    std::vector<uint64_t> mids;
    for (Admitted& a : inflight.admit()) {
      const uint64_t mid = Smb2Header::parse(a.entry.frame)->header.message_id;
      task_of[mid] = a.task_id;
      mids.push_back(mid);
    }
    return mids;
  }
  // Ends the task of that message and admits again.
  std::vector<uint64_t> finish(uint64_t mid, std::optional<OpenRef> made = std::nullopt) {
    inflight.finished(task_of.at(mid), made);
    return admit();
  }
  std::map<uint64_t, uint64_t> task_of;
};

using Mids = std::vector<uint64_t>;

TEST(Lanes, ReadsOfOneOpenRunSixteenAtOnce) {
  Lanes l;
  std::vector<Bytes> reads;
  for (uint64_t m = 1; m <= 17; ++m) reads.push_back(on_file(Command::Read, kF1, m));
  EXPECT_EQ(l.add(std::move(reads)).size(), 16u);
  EXPECT_EQ(l.inflight.queued(), 1u);
  EXPECT_EQ(l.finish(3), Mids{17});
}

TEST(Lanes, RunningReadsHoldBackNoWriteButWritesQueueInOrder) {
  Lanes l;
  EXPECT_EQ(l.add({on_file(Command::Read, kF1, 1), on_file(Command::Read, kF1, 2)}), (Mids{1, 2}));
  EXPECT_EQ(l.add({on_file(Command::Write, kF1, 3), on_file(Command::Write, kF1, 4)}), Mids{3});
  // A read of the open queued behind a write waits for it, and for nothing else.
  EXPECT_EQ(l.add({on_file(Command::Read, kF1, 5), on_file(Command::Read, kF2, 6)}), Mids{6});
  EXPECT_EQ(l.finish(3), (Mids{4}));
  EXPECT_EQ(l.finish(4), (Mids{5}));
}

TEST(Lanes, TreeDisconnectIsABarrierBothWays) {
  Lanes l;
  EXPECT_EQ(l.add({on_file(Command::Write, kF1, 1), on_file(Command::Read, kF2, 2)}), (Mids{1, 2}));
  EXPECT_EQ(l.add({request(Command::TreeDisconnect, {1, 1, 3}, Bytes(4, 0)), on_file(Command::Read, kF2, 4)}), Mids{});
  // The running read does not hold the barrier back; the write does.
  EXPECT_EQ(l.finish(1), Mids{3});
  EXPECT_EQ(l.add({on_file(Command::Write, kF2, 5)}), Mids{});
  EXPECT_EQ(l.finish(3), (Mids{4, 5}));
}

TEST(Lanes, The257thFrameIsQueued) {
  Lanes l;
  std::vector<Bytes> reads;
  for (uint64_t m = 1; m <= 257; ++m) reads.push_back(on_file(Command::Read, FileId{m, m}, m));
  EXPECT_EQ(l.add(std::move(reads)).size(), 256u);
  EXPECT_EQ(l.inflight.queued(), 1u);
  EXPECT_EQ(l.inflight.running(), 256u);
  EXPECT_EQ(l.finish(100), Mids{257});
}

TEST(Lanes, ACommitHoldsBackOnlyWhatSharesItsOpens) {
  Lanes l;
  EXPECT_EQ(l.add({on_file(Command::Close, kF1, 1)}), Mids{1});
  l.inflight.detach(l.task_of[1]);
  ASSERT_TRUE(l.inflight.running_admission(l.task_of[1])->is<Admission::Detached>());
  // Listings are light: the one of another open passes the one kept behind the commit.
  EXPECT_EQ(l.add({on_file(Command::QueryDirectory, kF1, 2), on_file(Command::QueryDirectory, kF2, 3)}), Mids{3});
  // A general frame keeps arrival order behind the waiting listing.
  EXPECT_EQ(l.add({on_file(Command::Write, kF2, 4)}), Mids{});
  EXPECT_EQ(l.finish(3), Mids{});
  EXPECT_EQ(l.finish(1), (Mids{2}));
  EXPECT_EQ(l.finish(2), (Mids{4}));
}

TEST(Lanes, DetachLeavesReadsBarriersAndExclusivesAsTheyAre) {
  Lanes l;
  EXPECT_EQ(l.add({on_file(Command::Read, kF1, 1)}), Mids{1});
  l.inflight.detach(l.task_of[1]);
  EXPECT_TRUE(l.inflight.running_admission(l.task_of[1])->is<Admission::Read>());
  l.inflight.detach(9999);  // unknown ids are ignored
}

TEST(Lanes, ACloseOfAReadOnlyOpenIsLight) {
  constexpr uint32_t kReadData = 1;
  Lanes l;
  EXPECT_EQ(l.add({request(Command::Create, {1, 1, 1}, create_body(kReadData, 1, 0))}), Mids{1});
  EXPECT_EQ(l.finish(1, OpenRef{{1, 1}, kF1}), Mids{});
  EXPECT_EQ(l.add({on_file(Command::Close, kF2, 2)}), Mids{2});
  l.inflight.detach(l.task_of[2]);
  // Behind the committing close of F2: a listing of F2 waits; the close of the read-only open F1
  // is light and passes it, while a close of an ordinary open would keep its place.
  EXPECT_EQ(l.add({on_file(Command::QueryDirectory, kF2, 3), on_file(Command::Close, kF1, 4),
                   on_file(Command::Close, FileId{5, 5}, 5)}),
            Mids{4});
}

TEST(Lanes, CancelReadsDropsQueuedReadsAndAbortsRunningOnes) {
  Lanes l;
  EXPECT_EQ(l.add({on_file(Command::Read, kF1, 1), on_file(Command::Write, kF2, 2)}), (Mids{1, 2}));
  int aborted = 0;
  l.inflight.set_abort(l.task_of[1], [&] { ++aborted; });
  l.inflight.set_abort(l.task_of[2], [&] { aborted += 100; });
  l.add({on_file(Command::Read, kF2, 3), on_file(Command::Write, kF2, 4)});
  const size_t write_size = on_file(Command::Write, kF2, 4).size();
  l.inflight.cancel_reads();
  EXPECT_EQ(aborted, 1);
  EXPECT_EQ(l.inflight.queued(), 1u);
  EXPECT_EQ(l.inflight.queued_bytes(), write_size);
}

TEST(Lanes, FramesBehindACommitGetAnInterimAfter250ms) {
  Lanes l;
  EXPECT_EQ(l.add({on_file(Command::Close, kF1, 1)}), Mids{1});
  l.inflight.detach(l.task_of[1]);
  EXPECT_EQ(l.add({on_file(Command::Write, kF1, 2), on_file(Command::Echo, kF1, 3)}), Mids{});

  std::vector<std::pair<uint64_t, uint64_t>> offers;  // (message id, async id)
  std::vector<uint64_t> answered;
  Offered channel = Offered::Sent;
  uint64_t next_id = 7;
  InterimPort port{
      [&](Bytes b) {
        offers.emplace_back(b[0], b[1]);
        return channel;
      },
      [&](const Smb2Header& h, uint64_t) { answered.push_back(h.message_id); },
  };
  // What the reader does each turn: make the interims that are due, then offer.
  const auto turn = [&] {
    for (const InterimDue& due : l.inflight.interims_due()) {
      const uint64_t id = next_id++;
      l.inflight.prepare_interim(due.seq, Bytes{uint8_t(due.header.message_id), uint8_t(id)}, id);
    }
    return l.inflight.answer_waiting(port);
  };
  l.now = 249 * kMs;
  EXPECT_EQ(turn(), 250 * kMs);
  EXPECT_TRUE(offers.empty());

  l.now = 250 * kMs;
  channel = Offered::Full;
  EXPECT_EQ(turn(), 300 * kMs) << "a full channel is tried again in 50 ms";
  EXPECT_TRUE(answered.empty());
  l.now = 300 * kMs;
  channel = Offered::Sent;
  EXPECT_EQ(turn(), 15'300 * kMs);
  EXPECT_EQ(answered, Mids{2});
  l.now = 15'300 * kMs;
  EXPECT_EQ(turn(), 30'300 * kMs);
  // The ECHO (not answerable) is never answered; the WRITE keeps its first AsyncId throughout.
  EXPECT_EQ(offers, (std::vector<std::pair<uint64_t, uint64_t>>{{2, 7}, {2, 7}, {2, 7}}));
  EXPECT_EQ(answered, Mids{2}) << "the first answer is told once";
}

}  // namespace
}  // namespace pelk::smb
