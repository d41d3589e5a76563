/*
 * Feeds Reach explicit time points counted from T0, so ages, settle times and gaps come out exact
 * without sleeping. One table applies each kind of report to a fresh object in each starting state
 * and checks the resulting state, age and code. The remaining tests follow single objects through
 * longer sequences, where what earlier reports left behind matters: the proven flag, the first
 * sentence of an outage, the refusal code and the last trial.
 */
#include "daemon/core/fetch/reach/reach.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace pelk::reach {
namespace {

using namespace std::chrono_literals;
using Clock = Reach::Clock;
// An hour past the clock's epoch, so a default time point differs from any recorded here and T0 -
// 1s is still after the epoch.
const Clock::time_point T0 = Clock::time_point{} + 1h;

// A Reach brought into each state the ordinary way, credential proven or not where it matters.
std::shared_ptr<Reach> in_state(ReachState s, bool proven) {
  // All steps happen at T0, so the age counts from there. Online is proven whatever the argument
  // says, since it is reached through ok; Denied is unproven whatever it says, since the refusal
  // sets the flag again.
  if (s == ReachState::Unconfigured) return Reach::unconfigured(T0);
  auto r = Reach::configured(T0);
  if (proven) r->ok(T0);
  if (s == ReachState::Online) r->ok(T0);
  if (s == ReachState::Unreachable) r->fail(Fault::Unreachable, 0, "timed out", T0);
  if (s == ReachState::Denied) r->fail(Fault::Denied, 1, "expired", T0);
  return r;
}

TEST(ReachTransitions, Table) {
  using S = ReachState;
  const Clock::time_point t1 = T0 + 5s;
  struct Event {
    const char* name;
    std::function<void(Reach&)> apply;
  };
  // The order is tied to Row::to, which is read with the same index; an event added here needs a
  // column in each row.
  const std::vector<Event> events = {
      {"ok", [&](Reach& r) { r.ok(t1); }},
      {"answered", [&](Reach& r) { r.answered(t1); }},
      {"fail unreachable", [&](Reach& r) { r.fail(Fault::Unreachable, 0, "no route", t1); }},
      {"fail denied", [&](Reach& r) { r.fail(Fault::Denied, 2, "revoked", t1); }},
      {"credential replaced", [&](Reach& r) { r.credential_replaced(t1); }},
      {"fail content", [&](Reach& r) { r.fail(Fault::Content, 0, "bad bytes", t1); }},
  };
  struct Row {
    S from;
    bool proven;
    std::vector<S> to;  // by event, in the order above
  };
  // The two Unreachable rows differ only under "answered": with a proven credential the answer
  // leads to Online, without one just to Unknown. A Denied drive ignores an unsigned answer, which
  // says nothing about the refused credential.
  const std::vector<Row> rows = {
      {S::Unconfigured, false, {S::Unconfigured, S::Unconfigured, S::Unconfigured, S::Unconfigured, S::Unconfigured,
                                S::Unconfigured}},
      {S::Unknown, false, {S::Online, S::Unknown, S::Unreachable, S::Denied, S::Unknown, S::Unknown}},
      {S::Online, true, {S::Online, S::Online, S::Unreachable, S::Denied, S::Online, S::Online}},
      {S::Unreachable, true, {S::Online, S::Online, S::Unreachable, S::Denied, S::Unreachable, S::Unreachable}},
      {S::Unreachable, false, {S::Online, S::Unknown, S::Unreachable, S::Denied, S::Unreachable, S::Unreachable}},
      {S::Denied, false, {S::Online, S::Denied, S::Unreachable, S::Denied, S::Unknown, S::Denied}},
  };
  for (const Row& row : rows) {
    for (size_t e = 0; e < events.size(); ++e) {
      SCOPED_TRACE(std::string(state_name(row.from)) + (row.proven ? " (proven) " : " ") + events[e].name);
      // A fresh object for each cell, so no event sees what an earlier one left.
      auto r = in_state(row.from, row.proven);
      ASSERT_EQ(r->state(T0).state, row.from);
      events[e].apply(*r);
      const ReachView v = r->state(t1);
      EXPECT_EQ(v.state, row.to[e]);
      // A state change restarts the age; staying keeps it.
      EXPECT_EQ(v.age, row.to[e] == row.from ? 5s : 0s);
      EXPECT_EQ(v.code.has_value(), v.state == S::Denied);
    }
  }
}

TEST(ReachTransitions, SignedSuccessProvesTheCredential) {
  auto r = Reach::configured(T0);
  EXPECT_TRUE(r->key_unproven());
  // The target for an unproven credential is Unknown, which is already the state, so this report
  // changes nothing.
  r->answered(T0 + 1s);
  EXPECT_EQ(r->state(T0 + 1s).state, ReachState::Unknown);
  EXPECT_TRUE(r->key_unproven());
  r->ok(T0 + 2s);
  EXPECT_EQ(r->state(T0 + 2s).state, ReachState::Online);
  EXPECT_FALSE(r->key_unproven());

  r->credential_replaced(T0 + 3s);  // not Denied: only the flag
  EXPECT_EQ(r->state(T0 + 3s).state, ReachState::Online);
  EXPECT_TRUE(r->key_unproven());

  auto u = Reach::unconfigured(T0);
  // The flag is set inside, but key_unproven reports false for a drive that has no backend.
  u->credential_replaced(T0);
  EXPECT_FALSE(u->key_unproven());
}

TEST(ReachFailures, AnOutageKeepsItsFirstSentence) {
  auto r = Reach::configured(T0);
  // Failures at T0 to T0 + 9s. Only the first moves the state, so the age at T0 + 20s is 20 s, not
  // the 11 s since the last one.
  for (int i = 0; i < 10; ++i) r->fail(Fault::Unreachable, 0, "try " + std::to_string(i), T0 + i * 1s);
  const ReachView v = r->state(T0 + 20s);
  EXPECT_EQ(v.state, ReachState::Unreachable);
  EXPECT_EQ(v.failures, 10u);
  EXPECT_EQ(v.message, "the backend is not answering: try 0");
  EXPECT_EQ(v.age, 20s);

  r->ok(T0 + 21s);
  const ReachView after = r->state(T0 + 21s);
  EXPECT_EQ(after.failures, 0u);
  EXPECT_EQ(after.message, std::nullopt);
}

TEST(ReachFailures, DeniedReasonsReplaceOnlyWhenNew) {
  auto r = Reach::configured(T0);
  r->fail(Fault::Denied, 1, "session expired", T0 + 1s);
  r->fail(Fault::Denied, 4, "signed out", T0 + 2s);
  ReachView v = r->state(T0 + 3s);
  EXPECT_EQ(v.state, ReachState::Denied);
  EXPECT_EQ(v.age, 2s);  // since the first refusal
  EXPECT_EQ(v.code, 4);
  EXPECT_EQ(v.message, "the backend refused this Mac's credential: signed out");

  // Neither code replaces the sentence: 0 carries no reason and 4 is the current one. Both still
  // count, which makes 2 + 2 = 4 failures.
  for (uint8_t code : {0, 4}) r->fail(Fault::Denied, code, "again", T0 + 4s);
  v = r->state(T0 + 5s);
  EXPECT_EQ(v.code, 4);
  EXPECT_EQ(v.message, "the backend refused this Mac's credential: signed out");
  EXPECT_EQ(v.failures, 4u);
}

TEST(ReachAttempt, OneTrialEveryGapAfterTheSettle) {
  auto r = Reach::configured(T0);
  EXPECT_EQ(r->attempt(1s, 2s, T0), Attempt::Go);
  r->fail(Fault::Unreachable, 0, "down", T0);
  struct Step {
    Clock::duration at;
    Attempt want;
  };
  // The steps share one object and must run in this order. With a settle of 1 s and a gap of 2 s,
  // the first trial falls at exactly 1 s; 2999 ms is only 1999 ms later and skips; 3 s completes
  // the gap. The second call at 3 s skips because the first has claimed that trial.
  const std::vector<Step> steps = {
      {0ms, Attempt::Go},     {999ms, Attempt::Go},   {1s, Attempt::Trial},   {1500ms, Attempt::Skip},
      {2999ms, Attempt::Skip}, {3s, Attempt::Trial}, {3s, Attempt::Skip},     {5s, Attempt::Trial},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(s.at).count());
    EXPECT_EQ(r->attempt(1s, 2s, T0 + s.at), s.want);
  }
  // Just 1 s after the trial at 5 s, yet the answer is Go: outside an outage the gap is not looked
  // at.
  r->ok(T0 + 6s);
  EXPECT_EQ(r->attempt(1s, 2s, T0 + 6s), Attempt::Go);
}

TEST(ReachFaultSince, LatestFailureFromAnInstantOn) {
  auto r = Reach::configured(T0);
  EXPECT_EQ(r->fault_since(T0 - 1s), std::nullopt);
  r->fail(Fault::Content, 0, "wrong length", T0 + 1s);
  EXPECT_EQ(r->state(T0 + 1s).state, ReachState::Unknown);  // recorded, no move
  EXPECT_EQ(r->state(T0 + 1s).failures, 0u);
  // The bound is inclusive: a fault recorded at the very instant asked about counts.
  EXPECT_EQ(r->fault_since(T0 + 1s), Fault::Content);
  EXPECT_EQ(r->fault_since(T0 + 2s), std::nullopt);

  auto u = Reach::unconfigured(T0);
  // Without a backend the fault is still recorded, but state and message do not move.
  u->fail(Fault::Denied, 3, "elsewhere", T0 + 1s);
  EXPECT_EQ(u->fault_since(T0), Fault::Denied);
  EXPECT_EQ(u->state(T0 + 1s).state, ReachState::Unconfigured);
  EXPECT_EQ(u->state(T0 + 1s).message, std::nullopt);
}

}  // namespace
}  // namespace pelk::reach
