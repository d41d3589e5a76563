/*
 * Settles how a drive signs its object-store requests. Without a gateway the local settings are
 * checked once and give a fixed client or none. With one, a lease is requested on the calling
 * thread or, under a time limit, on a thread of its own; the result is checked against the drive,
 * published in the layout slot and made into the live client. The lease source is moved from step
 * to step and normally ends up in a lease worker, which shares the live client and the slot with
 * the opened drive.
 */
#include "daemon/service/drives/credentials/credentials.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "daemon/service/drives/credentials/lease_worker.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "platform/threads.h"
#include "platform/unicode.h"

namespace pelk::service {
namespace {

using gateway::Moment;
using lease::LiveR2;

std::string line(const std::string& label, const std::string& text) {
  return std::string(kLogPrefix) + label + ": " + text;
}

// Ends the process, since without the thread nothing would deliver the lease. Callers use the
// thread result right after their check, which holds because this does not return.
[[noreturn]] void fatal_no_thread(const std::string& why) {
  say("failed to spawn thread: " + why);
  std::abort();
}

// An outage: the gateway could not be reached, or answered with a status worth asking again.
bool is_outage(const s3::R2Error& e) {
  if (e.kind == s3::R2Error::Kind::Http) return true;
  if (e.kind != s3::R2Error::Kind::Status) return false;
  // Of the 4xx answers 408 and 429 alone count as passing, so 503 leaves the drive waiting while
  // 403 marks it refused.
  const uint16_t s = e.status;
  return (s >= 300 && s <= 399) || s == 408 || s == 429 || (s >= 500 && s <= 599);
}

// What the first-lease thread hands back: the lease source, and the request's failure when it
// failed (a lease it got stays in the source's cache).
struct FirstLease {
  Leasing leasing;
  std::optional<s3::R2Error> failed;
};

// The first-lease thread's channel: one answer at most, or closed with none.
struct Channel {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<FirstLease> answer;
  // Set with or without an answer, so a waiter can tell a request still running from one that
  // ended with nothing.
  bool closed = false;

  // Both fields change under one lock, so whoever sees closed also sees the answer; a waiter
  // arriving after the notification finds closed set and does not block.
  void send(std::optional<FirstLease> a) {
    {
      std::lock_guard<std::mutex> lock(mu);
      answer = std::move(a);
      closed = true;
    }
    cv.notify_all();
  }
  // Waits for the answer or the close, for at most `longest` when given.
  bool wait(std::optional<std::chrono::nanoseconds> longest) {
    std::unique_lock<std::mutex> lock(mu);
    if (!longest) {
      cv.wait(lock, [&] { return closed; });
      return true;
    }
    // False means the time ran out, not that the request ended: the answer can still arrive, and
    // another thread may wait for it again.
    return cv.wait_for(lock, *longest, [&] { return closed; });
  }
  // The answer, once; none when the thread closed the channel without one.
  std::optional<FirstLease> take() {
    std::lock_guard<std::mutex> lock(mu);
    // Moving out leaves the optional holding a moved-from value, so each channel has one taker:
    // the opening thread when the answer came in time, otherwise the waiter thread.
    return std::move(answer);
  }
};

// Said when the request thread ended by an exception: its lease source is lost with it and no
// worker is started, hence the wait for a restart.
void say_died(const std::string& label, const std::string& drive_id) {
  say(line(label, "the first lease request for drive " + drive_id +
                      " died without an answer; no credential will be leased until this daemon restarts"));
}

std::optional<s3::R2Error> ask_first(Leasing& leasing, const std::string& drive, const LeaseClock& clock) {
  auto got = leasing.leases.credential(drive, clock.moment());
  if (got.ok()) return std::nullopt;
  return std::move(got).error();
}

// The checks run in order, unusable settings and then a permanent cloud key, and either one ends
// with no client at all. A key that passes gets its prefix and a client with no worker behind it.
DriveCredentials static_credentials(const CredentialSource& source, const std::string& label) {
  auto made = s3::R2::from_settings([&](std::string_view name) { return source.settings.get(name); });
  if (!made.ok()) {
    say(line(label, "only resident blocks can be served: " + made.error().text()));
    return {};
  }
  if (made.value().is_permanent_cloud_key()) {
    say(line(label,
             "REFUSING the PELKOS_R2_* credential: it is a PERMANENT bucket-wide key for cloud storage, which can "
             "read every other drive's objects. Only resident blocks will be served. Set PELK_GATEWAY_URL so this "
             "Mac leases a credential scoped to this drive, or supply a temporary credential carrying "
             "PELKOS_R2_SESSION_TOKEN"));
    return {};
  }
  say(line(label,
           "signing with a LOCAL PELKOS_R2_* credential (PELK_GATEWAY_URL is unset): a loopback fixture or a "
           "temporary key, never a permanent bucket-wide one; it is not leased per drive"));
  // A prefix that is set is taken as it is, even an empty one; one that is not text counts as unset.
  std::string prefix(kStaticPrefix);
  if (auto set = source.settings.get("PELKOS_R2_PREFIX"); set && platform::is_valid_utf8(*set)) prefix = *set;
  return {LiveR2::fixed(s3::R2::with_prefix(std::move(made).value(), prefix)), nullptr};
}

}  // namespace

Result<Leasing, s3::R2Error> leases_now(const std::string& gateway, Handover& handover, const LeaseClock& clock) {
  // Read before the session: a handover landing between the two reads pairs the older number with
  // the newer session, so a later comparison of numbers still shows the change.
  const uint64_t generation = handover.generation();
  std::optional<Session> held = handover.held();
  if (!held) {
    return Err(s3::R2Error::config("this Mac has not signed in yet, so the control plane has no session to mint with"));
  }
  PELK_ASSIGN(gateway::Gateway gw, gateway::Gateway::create(gateway, held->token));
  return Leasing{generation, lease::Leases(std::move(gw), clock.moment)};
}

DriveCredentials open_credentials(const CredentialSource& source, const std::string& drive_id,
                                  const std::string& label,
                                  std::optional<std::chrono::milliseconds> first_wait) {
  if (!source.gateway) return static_credentials(source, label);
  const std::string& address = *source.gateway;
  Handover& handover = *source.handover;
  auto slot = std::make_shared<LayoutSlot>();

  auto made = leases_now(address, handover, source.clock);
  if (!made.ok()) {
    const std::string error = made.error().text();
    say(line(label, "waiting for this Mac to sign in before it can lease a credential for drive " + drive_id +
                        "; only resident blocks can be served until it does, and this daemon will NOT use a "
                        "static key instead: " + error));
    auto live = LiveR2::waiting(error);
    // The start is empty because no lease source could be built without a session.
    start_lease_worker(label, drive_id, address, live, slot, LeaseStart{}, handover, source.clock);
    return {live, slot};
  }
  Leasing leasing = std::move(made).value();
  std::optional<s3::R2Error> failed;

  if (!first_wait) {
    failed = ask_first(leasing, drive_id, source.clock);
  } else {
    auto channel = std::make_shared<Channel>();
    auto owned = std::make_shared<std::optional<Leasing>>(std::move(leasing));
    // Everything is captured by value or shared pointer because the detached thread may outlive
    // this call when the wait runs out.
    auto started = platform::start_thread([channel, owned, drive_id, clock = source.clock] {
      std::optional<FirstLease> answer;
      std::string why = platform::run_caught([&] {
        Leasing mine = std::move(**owned);
        std::optional<s3::R2Error> f = ask_first(mine, drive_id, clock);
        answer = FirstLease{std::move(mine), std::move(f)};
      });
      // Outside run_caught, so a request that throws still closes the channel, with no answer.
      channel->send(why.empty() ? std::move(answer) : std::nullopt);
    });
    if (!started.ok()) fatal_no_thread(started.error());
    started.value().detach();

    const auto ms = std::to_string(first_wait->count());
    if (!channel->wait(*first_wait)) {
      say(line(label, "DEGRADED: the gateway did not answer drive " + drive_id + "'s first lease request within " +
                          ms + " ms, so the drive opens without a credential: listings and resident blocks are "
                          "served now, and nothing else can be read until the request still in flight lands and "
                          "the lease worker's next tick (up to " + std::to_string(kLeaseNap.count()) +
                          "s later) admits it; this daemon will NOT use a static key instead"));
      auto live = LiveR2::waiting("the gateway did not answer this drive's first lease request within " + ms +
                                  " ms; still waiting on it");
      // The waiter takes handover by reference, so the Handover behind a source must outlive the
      // threads started here.
      auto waiter = platform::start_thread([channel, label, drive_id, address, live, slot, &handover,
                                            clock = source.clock] {
        channel->wait(std::nullopt);
        std::optional<FirstLease> answer = channel->take();
        if (!answer) {
          say_died(label, drive_id);
          return;
        }
        // The request's own failure is not looked at: the worker starts with nothing installed and
        // asks the source itself, which answers from its cache if the lease came through.
        LeaseWorker(label, drive_id, address, live, slot, LeaseStart{std::move(answer->leasing), {}, {}}, handover,
                    clock)
            .run();
      });
      if (!waiter.ok()) fatal_no_thread(waiter.error());
      waiter.value().detach();
      return {live, slot};
    }
    std::optional<FirstLease> answer = channel->take();
    if (!answer) {
      say_died(label, drive_id);
      return {LiveR2::waiting("the first lease request for drive " + drive_id + " died without an answer"), slot};
    }
    leasing = std::move(answer->leasing);
    failed = std::move(answer->failed);
  }

  if (failed) {
    say(line(label, "the control plane has not minted a credential for drive " + drive_id +
                        " yet, so only resident blocks can be served; this daemon will NOT use a static key "
                        "instead: " + failed->text()));
    // An outage leaves the client waiting and a refusal marks it dead, but the worker is started
    // in both cases.
    auto live = is_outage(*failed) ? LiveR2::waiting(failed->text()) : LiveR2::dead_refused(failed->text());
    start_lease_worker(label, drive_id, address, live, slot, LeaseStart{std::move(leasing), {}, {}}, handover,
                       source.clock);
    return {live, slot};
  }

  // The cache answers the lease it just got without another request.
  auto got = leasing.leases.credential(drive_id, source.clock.moment());
  if (!got.ok()) {  // not reached: a lease just cached is in force
    auto live = LiveR2::waiting(got.error().text());
    start_lease_worker(label, drive_id, address, live, slot, LeaseStart{std::move(leasing), {}, {}}, handover,
                       source.clock);
    return {live, slot};
  }
  // Copied out, since the source whose cache holds it is moved into the worker below.
  const lease::Lease lease = *got.value();
  // Whole seconds with the fraction dropped: 3599.8 s left is logged as 3599.
  const uint64_t good_for = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
      Moment::saturating_duration_since(lease.expires_at, source.clock.moment())).count());
  // A credential over a prefix that does not name this drive could read another drive's objects.
  std::optional<std::string> mismatch;
  // The drive id may stand anywhere in the prefix. A lease over d/another-drive/ is refused here,
  // and the layout check is then skipped.
  if (lease.prefix.find(drive_id) == std::string::npos) {
    mismatch = "the gateway minted a credential scoped to " + lease.prefix + ", which does not name drive " + drive_id;
  } else if (auto checked = lease::check_layout(lease.layout_facts(), drive_id, slot->pinned()); !checked.ok()) {
    mismatch = checked.error();
  }
  if (mismatch) {
    say(line(label, "REFUSING A MISMATCHED CREDENTIAL: " + *mismatch));
    auto live = LiveR2::dead_refused(*mismatch);
    start_lease_worker(label, drive_id, address, live, slot, LeaseStart{std::move(leasing), {}, {}}, handover,
                       source.clock);
    return {live, slot};
  }
  // Filled before the client is built and the worker starts, so a usable leased client is not seen
  // without its layout.
  slot->put(LayoutSlot::leased(lease));
  say(line(label, "signing with a LEASED credential from the control plane, scoped to " + lease.prefix + " (" +
                      lease.scope + "), good for " + std::to_string(good_for) + "s and refreshed before it expires"));
  // A lease with scope object-read-only that carries a separate write grant can still save, so it
  // gets no warning.
  if (lease.scope != kReadWriteScope && !lease.write) {
    say(line(label, "this grant is " + lease.scope + ": every save will be REFUSED by R2 until it is widened"));
  }
  auto live = LiveR2::leased(s3::R2::with_prefix(lease.client(), lease.prefix));
  // The one start that carries a prefix and an expiry, because here a client is already installed.
  start_lease_worker(label, drive_id, address, live, slot,
                     LeaseStart{std::move(leasing), lease.prefix, lease.expires_at}, handover, source.clock);
  return {live, slot};
}

}  // namespace pelk::service
