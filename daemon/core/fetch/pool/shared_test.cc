// The pool's shared state on its own: runs, tickets and lanes, hedge delays and allowances,
// admission ranks, held heads and the starvation report.
#include "daemon/core/fetch/pool/shared.h"

#include <gtest/gtest.h>

#include "daemon/core/fetch/pool/runs.h"
#include "daemon/core/fetch/pool/starvation.h"
#include "testing/log_capture.h"

namespace pelk::pool {
namespace {

using namespace std::chrono_literals;
// 32 bits wide like the len parameter of row. The largest product here, 500 MiB, fits; sizes in 64
// bits are widened where they are used.
constexpr uint32_t kMiB = 1'048'576;

// The hash takes the low bytes of file and idx and ignores len, so building the same row again
// names the same block. Offsets follow from idx times len, which makes neighbours contiguous when
// they share a length.
BlockRow row(int64_t file, uint32_t idx, uint32_t len = kMiB) {
  BlockRow r;
  r.file_id = file;
  r.idx = idx;
  r.byte_offset = uint64_t{idx} * len;
  r.len = len;
  r.hash[0] = static_cast<uint8_t>(file);
  r.hash[1] = static_cast<uint8_t>(idx);
  return r;
}

std::deque<Queued> queue_of(std::vector<Queued> qs) { return {qs.begin(), qs.end()}; }

// Ticket 0 is also the first number a Shared hands out, so these requests have an unknown ticket
// only until that Shared's first join.
Queued q(BlockRow r, bool opening = false, bool retried = false) { return Queued{0, r, opening, retried}; }

TEST(TakeRun, CutsStretchesByFairShareCapAndBreaks) {
  std::vector<Queued> eight;
  for (uint32_t i = 0; i < 8; ++i) eight.push_back(q(row(1, i)));
  // Changes a copy of the eight requests, so one case cannot leak into the next.
  auto with = [&](std::initializer_list<std::pair<size_t, Queued>> changes) {
    auto v = eight;
    for (auto& [at, repl] : changes) v[at] = repl;
    return v;
  };
  struct Case {
    const char* name;
    std::vector<Queued> queue;
    uint64_t divisor;
    uint64_t limit;
    size_t run;
  };
  // Eight 1 MiB blocks split four ways give 2 MiB each, hence a run of 2. A divisor of 1 would
  // allow all eight but the run stops at 4 MiB, and a divisor of 0 gives the same. A 6 MiB block
  // is over that stop and still goes, alone, so a large block cannot get stuck. The other cases
  // break a run at a gap, a change of file, or an opening or retried request.
  const std::vector<Case> cases = {
      {"four free workers share 8 MiB", eight, 4, kUncapped, 2},
      {"one free worker stops at 4 MiB", eight, 1, kUncapped, 4},
      {"no free worker counts as one", eight, 0, kUncapped, 4},
      {"byte limit", eight, 1, 3 * kMiB, 3},
      {"a 6 MiB block alone", {q(row(1, 0, 6 * kMiB)), q(row(1, 1, 6 * kMiB))}, 1, kUncapped, 1},
      {"gap in idx", with({{2, q(row(1, 3))}}), 1, kUncapped, 2},
      {"another file", with({{1, q(row(2, 1))}}), 1, kUncapped, 1},
      {"opening request leads alone", with({{0, q(row(1, 0), true)}}), 1, kUncapped, 1},
      {"opening request ends a plain run", with({{2, q(row(1, 2), true)}}), 1, kUncapped, 2},
      {"retried request leads alone", with({{0, q(row(1, 0), false, true)}}), 1, kUncapped, 1},
      {"retried request ends a run", with({{1, q(row(1, 1), false, true)}}), 1, kUncapped, 1},
  };
  for (const Case& c : cases) {
    auto queue = queue_of(c.queue);
    const size_t before = queue.size();
    auto run = take_run(queue, c.divisor, c.limit);
    EXPECT_EQ(run.size(), c.run) << c.name;
    // What the run took must be gone from the queue, and what it did not take must still be there.
    EXPECT_EQ(queue.size(), before - run.size()) << c.name;
    EXPECT_EQ(run.front().row.idx, c.queue.front().row.idx) << c.name;
  }
}

TEST(WorkerLimits, SlotsForAheadAndPinBatches) {
  EXPECT_EQ(worker_limits(30).warm_slots, 4u);
  EXPECT_EQ(worker_limits(30).pin_slots_busy, 15u);
  EXPECT_EQ(worker_limits(30).pin_slots_idle, 23u);
  // With a single worker each limit is still 1, so no kind of work is shut out.
  EXPECT_EQ(worker_limits(1).warm_slots, 1u);
  EXPECT_EQ(worker_limits(1).pin_slots_busy, 1u);
  EXPECT_EQ(worker_limits(1).pin_slots_idle, 1u);
  // idx comes from the current length of the list, giving 0, 1, 2 and so on; the arguments are
  // sizes in MiB.
  auto rows_of = [](std::initializer_list<uint32_t> mib) {
    std::vector<BlockRow> v;
    for (uint32_t m : mib) v.push_back(row(1, static_cast<uint32_t>(v.size()), m * kMiB));
    return v;
  };
  // Both 300 + 300 and 100 + 500 come to 600 MiB, and in both cases the batch stops after its
  // first block. Ten small blocks are cut by the second argument instead, and a count of 0 gives
  // an empty batch.
  EXPECT_EQ(pin_batch(rows_of({300, 300, 300}), 3), 1u);
  EXPECT_EQ(pin_batch(rows_of({100, 500}), 2), 1u);
  EXPECT_EQ(pin_batch(rows_of({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), 4), 4u);
  EXPECT_EQ(pin_batch(rows_of({1}), 0), 0u);
}

TEST(Tickets, JoinPromotesAndSharesOneTicket) {
  Shared s;
  const BlockRow a = row(1, 0), b = row(1, 1), c = row(1, 2);
  const uint64_t ta = s.join(a, Lane::Warm);
  EXPECT_EQ(s.join(a, Lane::Speculative), ta);
  EXPECT_EQ(s.queue(Lane::Warm).size(), 1u) << "a Speculative join leaves a Warm request where it is";
  // The Demand join finds the ticket by hash, moves the request out of Warm and sets the flag, all
  // without a new ticket.
  EXPECT_EQ(s.join(a, Lane::Demand), ta);
  EXPECT_TRUE(s.queue(Lane::Warm).empty());
  ASSERT_EQ(s.queue(Lane::Demand).size(), 1u);
  EXPECT_TRUE(s.tickets[ta].demanded);

  const uint64_t tb = s.join(b, Lane::Warm);
  const uint64_t tc = s.join(c, Lane::Speculative);
  // The two Pinned joins differ by where the request waits: b moves over from Warm, while c stays
  // in Speculative and just has its flag set.
  s.join(b, Lane::Pinned);
  s.join(c, Lane::Pinned);
  EXPECT_EQ(s.queue(Lane::Pinned).size(), 1u);
  EXPECT_EQ(s.queue(Lane::Pinned).front().ticket, tb);
  EXPECT_EQ(s.queue(Lane::Speculative).front().ticket, tc) << "a Pinned join does not move a Speculative request";
  // Asked for Speculative, the ticket answers Pinned because of its flag, although its request
  // never moved. Ticket 999 was never issued, so the lane asked for comes back.
  EXPECT_EQ(s.lane(tc, Lane::Speculative), Lane::Pinned);
  EXPECT_EQ(s.lane(999, Lane::Warm), Lane::Warm);
}

TEST(Tickets, TakeCompleteAbandonAndFail) {
  Shared s;
  const BlockRow a = row(1, 0);
  const uint64_t t = s.join(a, Lane::Demand);
  // join counts no waiter, so the test sets the number by hand. At zero, complete would erase the
  // ticket and there would be nothing to take.
  s.tickets[t].waiters = 2;
  // The ticket is demanded, but kept is true, so the cache has nothing left to mark.
  EXPECT_FALSE(s.complete(t, a.hash, Bytes{1, 2, 3}, true));
  auto first = s.take(t);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.value(), (Bytes{1, 2, 3}));
  EXPECT_EQ(s.tickets.count(t), 1u) << "the second waiter still holds it";
  // The first take copied the bytes and left one waiter; this one moves them out and removes the
  // ticket, which is why a third take throws.
  EXPECT_TRUE(s.take(t).ok());
  EXPECT_EQ(s.tickets.count(t), 0u);
  EXPECT_THROW((void)s.take(t), std::logic_error);

  // Completed with nobody waiting: gone at once, and the next join makes a new ticket.
  const uint64_t t2 = s.join(a, Lane::Speculative);
  // Emptying the lane stands for a worker having picked the request up: the ticket and its
  // inflight entry remain.
  s.queue(Lane::Speculative).clear();
  EXPECT_FALSE(s.complete(t2, a.hash, Bytes{}, false));
  EXPECT_EQ(s.tickets.count(t2), 0u);
  EXPECT_NE(s.join(a, Lane::Speculative), t2);

  // An evictable block a pin asked for in flight must be marked wanted; a kept one need not.
  const BlockRow b = row(1, 1);
  const uint64_t tb = s.join(b, Lane::Speculative);
  s.join(b, Lane::Pinned);
  // The ticket began as read-ahead and the later pin set its flag, so a block that was not kept
  // reports true. Nobody waits, so the ticket goes and the next join makes a new one.
  EXPECT_TRUE(s.complete(tb, b.hash, Bytes{}, false));
  const uint64_t tb2 = s.join(b, Lane::Pinned);
  EXPECT_FALSE(s.complete(tb2, b.hash, Bytes{}, true));

  // A failure reaches the waiter as text and takes the bytes off the counts.
  const BlockRow c = row(1, 2);
  const uint64_t tc = s.join(c, Lane::Pinned);
  s.tickets[tc].waiters = 1;
  // Nothing has been dispatched, so the test sets the counts that a running Pinned fetch would
  // have raised.
  s.inflight_bytes = s.pinned_bytes = c.len;
  EXPECT_TRUE(s.fail(Queued{tc, c}, Lane::Pinned, "no route"));
  // The ticket is already finished, so this call changes neither the counts nor the stored text.
  EXPECT_FALSE(s.fail(Queued{tc, c}, Lane::Pinned, "again"));
  EXPECT_EQ(s.inflight_bytes, 0u);
  EXPECT_EQ(s.pinned_bytes, 0u);
  auto failed = s.take(tc);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "no route");

  // Abandoning an unfinished ticket only lets go of the waiter.
  const BlockRow d = row(1, 3);
  const uint64_t td = s.join(d, Lane::Demand);
  s.tickets[td].waiters = 1;
  // The ticket stays in the table because its fetch has not ended; complete or fail will remove it
  // later.
  s.abandon(td);
  EXPECT_EQ(s.tickets[td].waiters, 0u);
}

TEST(Tickets, WarmFailureStopsWarmingAndSaysSoOnce) {
  // Set up before the failures so that the line they log is caught.
  pelk::testing::StderrCapture capture;
  Shared s;
  const BlockRow a = row(1, 0), b = row(1, 1);
  const uint64_t ta = s.join(a, Lane::Warm), tb = s.join(b, Lane::Warm);
  s.fail(Queued{ta, a}, Lane::Warm, "offline");
  // warm_stopped is already set by the first failure, so this one logs nothing and the hash of b
  // must not show up in the text.
  s.fail(Queued{tb, b}, Lane::Warm, "offline");
  EXPECT_TRUE(s.warm_stopped);
  const std::string text = capture.text();
  EXPECT_NE(text.find("pelkos-core: warming a browsed folder stopped at block " + hex(a.hash) +
                      " of file 1: offline; its other heads are not fetched ahead, and the next browse tries again"),
            std::string::npos);
  EXPECT_EQ(text.find(hex(b.hash)), std::string::npos);
}

TEST(Tickets, DropWarmKeepsOnlyWantedRequests) {
  Shared s;
  const BlockRow a = row(1, 0), b = row(1, 1), c = row(1, 2);
  s.join(a, Lane::Warm);
  const uint64_t tb = s.join(b, Lane::Warm);
  s.join(c, Lane::Warm);
  // One waiter is enough to keep b. The requests for a and c have neither a waiter nor a flag, so
  // their tickets and inflight entries go.
  s.tickets[tb].waiters = 1;
  s.drop_warm();
  ASSERT_EQ(s.queue(Lane::Warm).size(), 1u);
  EXPECT_EQ(s.queue(Lane::Warm).front().ticket, tb);
  EXPECT_EQ(s.inflight.count(a.hash), 0u);
  EXPECT_EQ(s.tickets.size(), 1u);
}

TEST(Openings, ReplaceMovesDemandedAndKeepsOpeningOrder) {
  Shared s;
  const BlockRow plain = row(1, 5), wanted = row(1, 6);
  s.join(plain, Lane::Speculative);
  const uint64_t tw = s.join(wanted, Lane::Speculative);
  // Set directly because a Demand join would move the request itself, and the test wants
  // queue_opening to do that.
  s.tickets[tw].demanded = true;
  ASSERT_TRUE(s.queue_opening({row(2, 9), row(2, 0)}, true));
  EXPECT_EQ(s.inflight.count(plain.hash), 0u) << "plain read-ahead is forgotten";
  ASSERT_EQ(s.queue(Lane::Demand).size(), 1u);
  EXPECT_EQ(s.queue(Lane::Demand).front().ticket, tw);
  ASSERT_EQ(s.queue(Lane::Speculative).size(), 2u);
  EXPECT_EQ(s.queue(Lane::Speculative)[0].row.idx, 9u) << "a replacing opening keeps the given order";

  // Read-ahead queued later goes behind; a further opening goes after the earlier ones.
  s.join(row(3, 0), Lane::Speculative);
  ASSERT_TRUE(s.queue_opening({row(4, 2), row(4, 1)}, false));
  std::vector<std::pair<int64_t, uint32_t>> order;
  for (const Queued& x : s.queue(Lane::Speculative)) order.emplace_back(x.row.file_id, x.row.idx);
  // The openings of file 2 are already at the front, so file 4 goes in behind them, sorted by
  // offset from 2, 1 to 1, 2. The plain request for file 3 is pushed back to the end.
  EXPECT_EQ(order, (std::vector<std::pair<int64_t, uint32_t>>{{2, 9}, {2, 0}, {4, 1}, {4, 2}, {3, 0}}));
  EXPECT_EQ(*s.tickets[s.inflight[row(4, 1).hash]].opening, 4);
  // The block is in flight and its request is not in Warm, so the filter drops the only row and
  // nothing is queued.
  EXPECT_FALSE(s.queue_opening({row(4, 1)}, false)) << "a block with a live ticket is not queued twice";
}

TEST(Openings, HeldHeadWaitsForItsFirstFramesToLand) {
  Shared s;
  const BlockRow frame = row(1, 0), rest = row(1, 3);
  const uint64_t tf = s.join(frame, Lane::Speculative);
  s.held[1] = Held{{rest}, {frame.hash}};
  // The frame is in flight and not yet marked as fetching, so the head stays held.
  EXPECT_FALSE(s.release_head());
  EXPECT_EQ(s.held.size(), 1u);
  s.tickets[tf].fetching = true;
  EXPECT_TRUE(s.release_head());
  EXPECT_TRUE(s.held.empty());
  EXPECT_EQ(s.inflight.count(rest.hash), 1u);
}

// A held head is queued once every one of its first frames has landed or ended, whatever ended it;
// a first frame still queued, or fetched again under a newer ticket, keeps it held.
TEST(Openings, HeldHeadsAreReleasedWhenEachFirstFrameLandedOrEnded) {
  // Landed leaves the ticket in flight with fetching set. Kept, Failed and Forgotten each take the
  // inflight entry away. Refetched ends one ticket and opens another for the same hash, which
  // counts as not landed.
  enum class Frame { Queued, Landed, Kept, Failed, Forgotten, Refetched };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    bool released;
  };
  const std::vector<Case> cases = {
      {"all queued", {Frame::Queued, Frame::Queued}, false},
      {"one landed, one queued", {Frame::Landed, Frame::Queued}, false},
      {"all landed", {Frame::Landed, Frame::Landed}, true},
      {"kept and landed", {Frame::Kept, Frame::Landed}, true},
      {"failed and landed", {Frame::Failed, Frame::Landed}, true},
      {"forgotten", {Frame::Forgotten}, true},
      {"kept, then wanted again", {Frame::Refetched, Frame::Landed}, false},
  };
  for (const Case& c : cases) {
    Shared s;
    std::vector<Hash> frames;
    for (uint32_t i = 0; i < c.frames.size(); ++i) {
      const BlockRow f = row(1, i);
      frames.push_back(f.hash);
      const uint64_t t = s.join(f, Lane::Speculative);
      // Removes the frame's own request, as a dispatch would, so the lane checked at the end holds
      // just the released rows.
      s.queue(Lane::Speculative).clear();
      switch (c.frames[i]) {
        case Frame::Queued: break;
        case Frame::Landed: s.tickets[t].fetching = true; break;
        case Frame::Kept: s.complete(t, f.hash, Bytes{}, false); break;
        // The failure itself comes later, once the head is held. The waiter keeps the ticket alive
        // past it, which shows that a finished ticket no longer holds a head back.
        case Frame::Failed: s.tickets[t].waiters = 1; break;
        case Frame::Forgotten: s.forget(Queued{t, f}); break;
        case Frame::Refetched:
          s.complete(t, f.hash, Bytes{}, false);
          s.join(f, Lane::Demand);
          break;
      }
    }
    // Given as 7 then 5, so that finding 5 then 7 in the lane also proves the sort by offset.
    s.held[1] = Held{{row(1, 7), row(1, 5)}, frames};
    // Every step that ends a block looks at the held heads; a failure is one of them.
    bool failed = false;
    for (uint32_t i = 0; i < c.frames.size(); ++i) {
      if (c.frames[i] != Frame::Failed) continue;
      // fail calls release_head itself, so the head must go without a further call.
      EXPECT_TRUE(s.fail(Queued{s.inflight.at(frames[i]), row(1, i)}, Lane::Speculative, "gone")) << c.name;
      failed = true;
    }
    // After a failure the head has already been released and another call would return false, so
    // the return value is checked in the other cases.
    if (!failed) {
      EXPECT_EQ(s.release_head(), c.released) << c.name;
    }
    EXPECT_EQ(s.held.count(1), c.released ? 0u : 1u) << c.name;
    std::vector<uint32_t> lane;
    for (const Queued& x : s.queue(Lane::Speculative)) {
      EXPECT_TRUE(x.opening) << c.name;
      lane.push_back(x.row.idx);
    }
    const std::vector<uint32_t> want = c.released ? std::vector<uint32_t>{5, 7} : std::vector<uint32_t>{};
    EXPECT_EQ(lane, want) << c.name;
  }
}

// Heads are held per file: one whose first frames landed goes, another stays; a new opening that
// takes over drops every held head.
TEST(Openings, HeldHeadsGoOneByOneAndANewOpeningDropsThem) {
  Shared s;
  const BlockRow landed = row(1, 0), waiting = row(2, 0);
  const uint64_t tl = s.join(landed, Lane::Speculative);
  s.join(waiting, Lane::Speculative);
  // Both frames stay in flight without a queued request, and the one fetching flag set below is
  // what tells the two heads apart.
  s.queue(Lane::Speculative).clear();
  s.held[1] = Held{{row(1, 4)}, {landed.hash}};
  s.held[2] = Held{{row(2, 4)}, {waiting.hash}};
  s.tickets[tl].fetching = true;
  EXPECT_TRUE(s.release_head());
  EXPECT_EQ(s.held.count(1), 0u);
  EXPECT_EQ(s.held.count(2), 1u);
  EXPECT_EQ(s.inflight.count(row(1, 4).hash), 1u);

  // A replacing opening clears the held heads before it queues its rows, so the rows of file 2 are
  // dropped and never get a ticket.
  ASSERT_TRUE(s.queue_opening({row(3, 0)}, true));
  EXPECT_TRUE(s.held.empty());
  EXPECT_EQ(s.inflight.count(row(2, 4).hash), 0u) << "a dropped head is not queued";
}

TEST(Hedges, DelayFollowsTheSlowQuarterOfRecentGets) {
  Shared s;
  const std::vector<Queued> plain = {q(row(1, 0))}, opening = {q(row(1, 0), true)};
  // There are no samples yet, so the floor of 250 ms decides.
  EXPECT_EQ(s.hedge_after_for(plain), 250ms);
  s.latencies = {100ms, 300ms, 400ms, 500ms};
  // Four samples give index 3 * 4 / 4 = 3, the slowest of them.
  EXPECT_EQ(s.hedge_after_for(plain), 500ms);
  s.config.hedge_opening_ms = 600;
  s.latencies = {10ms, 2000ms};
  // The configured delay replaces both the samples and the floor for a run with an opening
  // request. The plain run still goes by the samples: two of them give index 1, which is 2000 ms.
  EXPECT_EQ(s.hedge_after_for(opening), 600ms);
  EXPECT_EQ(s.hedge_after_for(plain), 2000ms);
}

TEST(Hedges, AllowanceIsSpentAtSixteenAndEarnedBackEachSecond) {
  Shared s;
  const auto t0 = Clock::now();
  const std::vector<Queued> stretch = {q(row(7, 0))};
  // At 300 ms each call is past the 250 ms floor. The time does not move between calls, so nothing
  // is earned back and the count climbs from 0 to 16.
  for (int i = 0; i < 16; ++i) {
    const auto v = s.decide_hedge(stretch, Lane::Demand, t0, t0 + 300ms);
    EXPECT_TRUE(v.fire) << i;
  }
  auto spent = s.decide_hedge(stretch, Lane::Demand, t0, t0 + 300ms);
  EXPECT_FALSE(spent.fire);
  EXPECT_TRUE(spent.spent_now);
  EXPECT_EQ(spent.outstanding, 16u);
  // Just 600 ms have passed since the allowance began to count, which earns nothing, and the spell
  // has already been reported.
  EXPECT_FALSE(s.decide_hedge(stretch, Lane::Demand, t0, t0 + 900ms).spent_now) << "one report per spell";
  EXPECT_EQ(s.spent_reports, 1u);
  // Exactly one second after the count began, it falls from 16 to 15, and the hedge that now fires
  // brings it back to 16.
  const auto later = s.decide_hedge(stretch, Lane::Demand, t0, t0 + 1300ms);
  EXPECT_TRUE(later.fire) << "one hedge earned back after a second";
  EXPECT_EQ(later.outstanding, 16u);
  EXPECT_EQ(s.hedges_fired, 17u);

  // Not due yet, and read-ahead that nobody waits on, are never hedged.
  EXPECT_FALSE(s.decide_hedge({q(row(8, 0))}, Lane::Demand, t0, t0 + 100ms).fire);
  // Long overdue, but the lane is not Demand and the ticket is unknown, so nothing makes it
  // eligible.
  EXPECT_FALSE(s.decide_hedge({q(row(8, 0))}, Lane::Speculative, t0, t0 + 5s).fire);
  const uint64_t urgent = s.join(row(9, 0), Lane::Speculative);
  // The urgent flag alone makes a Speculative stretch eligible for a hedge.
  s.tickets[urgent].urgent = true;
  EXPECT_TRUE(s.decide_hedge({Queued{urgent, row(9, 0)}}, Lane::Speculative, t0, t0 + 5s).fire);
}

TEST(Hedges, OpeningRunsMayReachSixtyFourWhenConfigured) {
  Shared s;
  s.config.hedge_opening_ms = 100;
  const auto t0 = Clock::now();
  const std::vector<Queued> stretch = {q(row(3, 0), true)};
  int fired = 0;
  // A wait of 150 ms is under the 250 ms floor but past the configured 100 ms. Each true adds one,
  // and the calls after the 64th are refused.
  for (int i = 0; i < 70; ++i) fired += s.decide_hedge(stretch, Lane::Speculative, t0, t0 + 150ms).fire;
  EXPECT_EQ(fired, 64);
  Shared unset;
  // Without the setting an opening request has no special standing, and a Speculative stretch with
  // no known ticket is not hedged.
  EXPECT_FALSE(unset.decide_hedge(stretch, Lane::Speculative, t0, t0 + 5s).fire);
}

TEST(Admission, RanksDemandThenOpeningTailsThenTheRest) {
  Shared s;
  // With a size of 10 MiB, opening blocks that end after 9 MiB are urgent. Block 9 ends at 10 MiB
  // and ranks 0, while block 3 ends at 4 MiB and ranks 1, or 2 when it is not part of an opening.
  s.unsized_heads[1] = Shared::Unsized{1, 10 * uint64_t{kMiB}, 16};
  auto landed = [](Queued r, Lane lane) { return Landed{{}, r, lane}; };
  EXPECT_EQ(s.admit_rank(landed(q(row(1, 2)), Lane::Demand)), 0);
  EXPECT_EQ(s.admit_rank(landed(q(row(1, 9), true), Lane::Speculative)), 0) << "tail block of an unsized head";
  EXPECT_EQ(s.admit_rank(landed(q(row(1, 3), true), Lane::Speculative)), 1);
  EXPECT_EQ(s.admit_rank(landed(q(row(1, 3)), Lane::Speculative)), 2);
  // Joined after the checks above, because this ticket gets number 0, the one that q puts into its
  // requests. The flag then outranks the Speculative lane it landed in.
  const uint64_t t = s.join(row(2, 0), Lane::Demand);
  EXPECT_EQ(s.admit_rank(landed(Queued{t, row(2, 0)}, Lane::Speculative)), 0);
}

TEST(Starvation, ReportsWindowsOverFifteenPercentAndGrowthOfTenPoints) {
  Starvation st;
  const auto t0 = Clock::now();
  EXPECT_FALSE(st.observe(0ms, t0, link::LinkClass::Slow));
  // Reports one wait in the middle of window n and then closes the window with an empty
  // observation at its end, 10 s after it began.
  auto window = [&](int n, Clock::duration waited) {
    EXPECT_FALSE(st.observe(waited, t0 + n * 10s + 5s, link::LinkClass::Slow));
    return st.observe(0ms, t0 + (n + 1) * 10s, link::LinkClass::Slow);
  };
  EXPECT_FALSE(window(0, 5s)) << "the first window is not judged";
  // 1.6 s of 10 s is 16%, just over the 15% mark.
  auto report = window(1, 1600ms);
  ASSERT_TRUE(report);
  EXPECT_NE(report->find("the reader is starving: 1 reads waited over 100 ms in the last 10 s, and 1.6 s of that "
                         "window (16% of it) went to waiting on a link classed Slow"),
            std::string::npos)
      << *report;
  // 20% is over the mark but only 4 points above the 16% reported before, so nothing is said. The
  // next window reaches 26%, which is 10 points above that report.
  EXPECT_FALSE(window(2, 2000ms));
  EXPECT_TRUE(window(3, 2600ms));
}

}  // namespace
}  // namespace pelk::pool
