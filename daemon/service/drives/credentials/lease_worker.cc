/*
 * Keeps one drive's credential current from a detached thread that repeats pass(). A pass waits
 * for the bell or the nap's end, picks up a new session if there is one, asks for the credential,
 * checks it and installs it in the slot and the live client. An outage is tried again on the next
 * pass, but a refusal sets refused_, which stops further requests until the handover's generation
 * changes. If only the renewal is refused, the credential in hand serves until it expires, unless
 * the refusal is a revocation.
 */
#include "daemon/service/drives/credentials/lease_worker.h"

#include <cstdlib>
#include <thread>

#include "daemon/service/serve/log/daemon_log.h"
#include "platform/threads.h"

namespace pelk::service {
namespace {

using gateway::Moment;
using std::chrono::seconds;

// Rounds towards zero, so 59.9 s gives 59. The duration must not be negative, or the unsigned
// result would be huge.
uint64_t whole_seconds(std::chrono::nanoseconds d) {
  return static_cast<uint64_t>(std::chrono::duration_cast<seconds>(d).count());
}

// Ends the process when a thread the credential code needs cannot be started.
void fatal_no_thread(const std::string& why) {
  say("failed to spawn thread: " + why);
  std::abort();
}

}  // namespace

// The start state counts as already installed: a first lease with the same expiry is not swapped
// in again, and one with another prefix is refused.
LeaseWorker::LeaseWorker(std::string label, std::string drive, std::string gateway,
                         std::shared_ptr<lease::LiveR2> live, std::shared_ptr<LayoutSlot> slot, LeaseStart start,
                         Handover& handover, LeaseClock clock)
    : label_(std::move(label)),
      drive_(std::move(drive)),
      gateway_(std::move(gateway)),
      live_(std::move(live)),
      slot_(std::move(slot)),
      handover_(handover),
      clock_(std::move(clock)),
      leasing_(std::move(start.leasing)),
      installed_prefix_(std::move(start.installed_prefix)),
      installed_expiry_(start.installed_expiry) {}

std::string LeaseWorker::line(const std::string& text) const {
  return std::string(kLogPrefix) + label_ + ": " + text;
}

void LeaseWorker::run() {
  for (;;) pass();
}

void LeaseWorker::pass() {
  const bool rung = clock_.nap(*live_, kLeaseNap);

  if (rung) {
    // Re-mints asked for by rings are spaced 5, 10, then 20 s apart while rings keep coming.
    if (last_ring_) {
      // The first ring goes through at once with the delay at 5 s. A second ring 3 s later doubles
      // it to 10 s and sleeps the remaining 7; a ring after at least twice the current delay puts
      // it back to 5 s without sleeping.
      auto e = clock_.steady() - *last_ring_;
      const seconds old = ring_delay_;
      if (e >= 2 * old) ring_delay_ = seconds{5};
      else ring_delay_ = old > seconds{10} ? seconds{20} : 2 * old;
      if (e < ring_delay_) clock_.sleep(ring_delay_ - e);
    } else {
      ring_delay_ = seconds{5};
    }
    // Taken after the sleep, so the next gap is measured from when this pass went on, not from
    // when the bell rang.
    last_ring_ = clock_.steady();
  }

  bool fresh_session = false;
  if (!leasing_ || leasing_->generation != handover_.generation()) {
    auto made = leases_now(gateway_, handover_, clock_);
    if (!made.ok()) {
      // With no leasing held, the next pass tries again even if the generation has not moved.
      leasing_.reset();
      once(once_, line(made.error().text()));
      return;
    }
    leasing_.emplace(std::move(made).value());
    refused_ = false;
    fresh_session = true;
    once(once_, line("leasing through the session this Mac just signed in with"));
  }

  // After a refusal the gateway is left alone; a ring only gets the refusal, with the gateway's
  // reason if known, put on the live client.
  if (refused_ && !fresh_session) {
    if (!rung) return;
    std::string why = "R2 refused this drive's credential, and the gateway has already refused to renew it";
    if (auto stall = leasing_->leases.stalled(drive_)) why += ": " + stall->message;
    live_->refuse(std::move(why));
    return;
  }

  if (rung) {
    say(line("this drive's credential was refused before its lease said it would expire (by R2, or the gateway "
             "told the change feed this Mac is revoked); dropping it and minting a fresh one now"));
    // Must come before credential() below, which could otherwise hand back the very lease that was
    // just refused.
    leasing_->leases.forget(drive_);
  }

  auto got = leasing_->leases.credential(drive_, clock_.moment());
  // Read even when a credential came back: a stall beside a good lease means the renewal failed
  // while the old lease still runs.
  std::optional<lease::Stall> stall = leasing_->leases.stalled(drive_);
  const bool revoked = stall && gateway::revoked(stall->message);

  if (!got.ok()) {
    if (revoked) slot_->drop_write_client();
    const std::string error = got.error().text();
    // Forgetting the expiry makes the next good lease install even if its expiry is unchanged,
    // which replaces the failure set on the live client. The installed prefix is kept, so a drive
    // cannot change prefix across an outage.
    installed_expiry_.reset();
    if (!stall || stall->fault == reach::Fault::Unreachable) {
      live_->fail(error);
      once(once_, line("NO LIVE CREDENTIAL: " + error + "; still asking the gateway every " +
                       std::to_string(kLeaseNap.count()) + "s"));
      return;
    }
    live_->refuse(error);
    once(once_, line("LEASE REFUSED and that is not an outage, so it will not be retried on this session: " + error +
                     ". Only resident blocks can be served until this Mac signs in again."));
    refused_ = true;
    return;
  }

  const lease::Lease lease = *got.value();
  const Leased leased = LayoutSlot::leased(lease);
  // These checks run before anything is installed, so a mismatched lease never reaches the slot or
  // the live client.
  std::optional<std::string> reason;
  if (lease.prefix.find(drive_) == std::string::npos) {
    reason = "the gateway minted a credential scoped to " + lease.prefix + ", which does not name drive " + drive_;
  } else if (installed_prefix_ && *installed_prefix_ != lease.prefix) {
    reason = "this drive's credential moved from " + *installed_prefix_ + " to " + lease.prefix +
             " under a running daemon";
  } else if (auto checked = lease::check_layout(lease.layout_facts(), drive_, slot_->pinned()); !checked.ok()) {
    reason = checked.error();
  }
  if (reason) {
    say(line("REFUSING A MISMATCHED CREDENTIAL: " + *reason));
    live_->refuse(*reason);
    refused_ = true;
    return;
  }

  // The expiry tells one lease from the next: an equal one means the same credential is still in
  // use, and nothing is swapped.
  if (!installed_expiry_ || *installed_expiry_ != lease.expires_at) install(lease, leased);

  // Runs after the install because renewal_refused takes the client in hand from live_.
  if (stall && stall->fault != reach::Fault::Unreachable) renewal_refused(*stall, lease.expires_at);
}

void LeaseWorker::install(const lease::Lease& lease, const Leased& leased) {
  slot_->put(leased);
  // Chosen before installed_expiry_ is set below; afterwards every install would read as a
  // refresh.
  const std::string what = installed_expiry_ ? "REFRESHED this drive's" : "leased a";
  installed_expiry_ = lease.expires_at;
  installed_prefix_ = lease.prefix;
  live_->swap(s3::R2::with_prefix(lease.client(), lease.prefix));
  once_.clear();
  const uint64_t s = whole_seconds(Moment::saturating_duration_since(lease.expires_at, clock_.moment()));
  say(line(what + " credential, scoped to " + lease.prefix + " (" + lease.scope + "), good for " +
           std::to_string(s) + "s; every fetch and upload in flight now signs with it"));
}

// A revocation cuts off reads and writes at once. Any other refusal leaves the credential working
// and starts a thread that refuses it when its time is up.
void LeaseWorker::renewal_refused(const lease::Stall& stall, Moment expiry) {
  refused_ = true;
  const auto left = Moment::saturating_duration_since(expiry, clock_.moment());
  const std::string s = std::to_string(whole_seconds(left));
  if (gateway::revoked(stall.message)) {
    slot_->drop_write_client();
    live_->refuse("this Mac's access to drive " + drive_ + " was REVOKED: " + stall.message);
    say(line("this Mac was REVOKED, so its credential is dropped NOW rather than at its expiry " + s +
             "s from now: " + stall.message +
             ". Only resident blocks can be served until it is approved and signs in again."));
    return;
  }
  say(line("the gateway REFUSED to renew this drive's credential and that is not an outage, so it will not be "
           "retried on this session: " + stall.message + ". This drive reads for " + s + "s more and then stops."));
  // Remembers which client the refusal is about, since a new session may have swapped in another
  // by the time the thread wakes.
  std::optional<lease::Client> in_hand;
  lease::Current now = live_->client();
  if (auto* c = std::get_if<lease::Client>(&now)) in_hand = *c;
  // The thread holds copies and a share of the live client, not this worker, so it does not depend
  // on the worker's lifetime.
  auto started = platform::start_thread(
      [live = live_, label = label_, in_hand, left, detail = stall.message, sleep = clock_.sleep] {
        sleep(left);
        if (!in_hand) return;
        if (live->refuse_if(*in_hand, "the gateway refused to renew this drive's credential and the one it had has "
                                      "now expired: " + detail)) {
          say(std::string(kLogPrefix) + label + ": the refused credential has now expired; only resident blocks "
                                                "can be served");
        }
      });
  if (!started.ok()) fatal_no_thread(started.error());
  started.value().detach();
}

void start_lease_worker(const std::string& label, const std::string& drive, const std::string& gateway,
                        std::shared_ptr<lease::LiveR2> live, std::shared_ptr<LayoutSlot> slot, LeaseStart start,
                        Handover& handover, LeaseClock clock) {
  // The thread's own share keeps the worker alive after this function returns. The handover is
  // held by reference and must outlive the thread.
  auto worker = std::make_shared<LeaseWorker>(label, drive, gateway, std::move(live), std::move(slot),
                                              std::move(start), handover, std::move(clock));
  auto started = platform::start_thread([worker] { worker->run(); });
  if (!started.ok()) fatal_no_thread(started.error());
  started.value().detach();
}

}  // namespace pelk::service
