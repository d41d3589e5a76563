/*
 * Each drive gets one worker that loops over rounds: sleep, wait out installs, sweep idle save
 * sessions, obtain a credential, decide where writes may go, publish, then ship. A step that
 * cannot go on ends the round early, and what it leaves in `delay_` sets the pace of the next one.
 * Publishing runs before shipping, so blocks shipped in one round can count for publication from
 * the next round on. Change stamps, nudge counts and the session generation carry over between
 * rounds, so that a round can tell what has moved since it last looked.
 */
#include "daemon/service/write/upload/upload_worker.h"

#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/durability/yielding/priority.h"
#include "daemon/core/fetch/pool/index_block_map.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/s3/connect_probed.h"
#include "daemon/service/drives/handover/places.h"
#include "daemon/service/drives/open/open_index.h"
#include "daemon/service/read/files/r2_backend.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/workers/moving/wake.h"
#include "daemon/service/write/publish/publish_manifests.h"
#include "daemon/service/write/publish/publish_retry.h"
#include "daemon/service/write/publish/publish_to_authority.h"
#include "daemon/service/write/publish/published_between.h"
#include "daemon/service/write/save/session_life.h"
#include "daemon/service/write/upload/credential_failure.h"
#include "daemon/service/write/upload/payload_sink.h"
#include "daemon/service/write/upload/watch_owed.h"

namespace pelk::service::upload {
namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;

constexpr const char* kNoYield = "uploads will not yield the uplink to calls or other traffic";

// Keeps unset apart from set but empty: an empty PELKOS_UPLOAD_YIELD comes back as "" and not as
// nullopt.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// Drops the fraction, so 1500 ms reads as 1.
uint64_t whole_seconds(std::chrono::nanoseconds d) { return static_cast<uint64_t>(duration_cast<seconds>(d).count()); }

}  // namespace

// `now`, `sleep`, `handover` and `before_pass` stay at their defaults: the steady clock, a real
// wait, the process's own session and no hook.
WorkerEnv process_env() {
  WorkerEnv env;
  env.yield_setting = env_text("PELKOS_UPLOAD_YIELD");
  // Start-up settled the address (the setting, or the bundle's) before any drive opened.
  env.gateway = handover::places().gateway;
  env.opening = opening::process_config();
  return env;
}

UploadWorker::UploadWorker(std::shared_ptr<Daemon> drive, std::shared_ptr<lease::LiveR2> live, WorkerEnv env,
                           index::Index index, pelk::upload::UploadBuffer buffer)
    : drive_(std::move(drive)),
      live_(std::move(live)),
      env_(std::move(env)),
      index_(std::move(index)),
      buffer_(std::move(buffer)) {
  // Filled in here so that later code can dereference `env_.handover` without a null check.
  if (!env_.handover) env_.handover = &session();
  const Instant now = env_.now();
  // Both clocks start at construction, so the 5 s and 60 s waits in ship() count from the worker's
  // start and not from the clock's epoch.
  owed_changed_at_ = now;
  clear_since_ = now;
}

// `drive` is moved into the worker near the end, so whatever reads it must come before that; the
// steps after it go through `worker.drive_`.
UploadWorker UploadWorker::start(std::shared_ptr<Daemon> drive, std::shared_ptr<lease::LiveR2> live, WorkerEnv env) {
  std::optional<index::Index> index =
      open_index_with(drive->root, drive->label, "upload worker", "saves are staying local", OpenRetry{});
  // Without a limit the policy never gives up, so a connection is always there.
  std::unique_ptr<WarmRunner> warm;
  if (env.opening.warm_after_upload) {
    auto started = WarmRunner::start(drive);
    if (started.ok()) {
      warm = std::move(started).value();
    } else {
      say_about(drive->label, "warm-after-upload: the runner could not be started, so fresh uploads are not warmed: " +
                                  started.error());
    }
  }
  stores::Stores stores;
  std::shared_ptr<cache::Undrained> undrained;
  {
    // Both are copied under one hold of the cache's lock, so they belong to the same moment.
    // ship() takes the stores again before each pass.
    std::lock_guard hold(drive->cache->mu);
    stores = drive->cache->stores;
    undrained = drive->cache->undrained;
  }
  auto buffer = pelk::upload::UploadBuffer(std::move(stores), drive->key, pelk::upload::stream_count_from_env())
                    .with_undrained(std::move(undrained));
  UploadWorker worker(std::move(drive), std::move(live), std::move(env), std::move(index).value(), std::move(buffer));
  worker.warm_ = std::move(warm);
  worker.settle_yield();
  // The generation and nudge count of this moment are taken as already seen, so only a later
  // sign-in or nudge triggers work.
  worker.session_generation_ = worker.env_.handover->generation();
  worker.nudges_seen_ = worker.drive_->publish_nudges.load();
  return worker;
}

std::string UploadWorker::line(const std::string& message) const {
  return std::string(kLogPrefix) + drive_->label + ": " + message;
}

void UploadWorker::sleep(std::chrono::nanoseconds d) {
  if (env_.sleep) {
    env_.sleep(d);
  } else if (std::holds_alternative<std::string>(live_->client())) {
    // Backing off for want of a credential: the first one leased after a sign-in ends the wait,
    // so what is owed goes then rather than at the end of a minute's backoff.
    live_->await_client(d);
  } else {
    std::this_thread::sleep_for(d);
  }
}

// Priority is lowered only after the probe is obtained, so a failure leaves the buffer and the
// priority as they were.
bool UploadWorker::try_yield(const s3::R2& client) {
  auto probe = s3::R2::connect_probe(client);
  if (!probe.ok()) {
    say(line(std::string(kNoYield) + ": " + probe.error()));
    return false;
  }
  yielding::lower_thread_priority();
  s3::ConnectProber prober = std::move(probe).value();
  // yield_to consumes the buffer and hands back a new one. The lambda holds its own copy of the
  // prober because it outlives this call.
  buffer_ = std::move(buffer_).yield_to([prober] { return s3::probed_of(prober()); }, yielding::Yield{});
  return true;
}

// Only the exact text "0" turns yielding off; "00" and "" leave it on. With a credential in hand
// there is a single try, and its failure is not retried.
void UploadWorker::settle_yield() {
  if (env_.yield_setting && *env_.yield_setting == "0") {
    say(line("PELKOS_UPLOAD_YIELD=0: uploads will not yield the uplink to calls or other traffic"));
    return;
  }
  lease::Current current = live_->client();
  if (auto* client = std::get_if<lease::Client>(&current)) {
    try_yield(**client);
    return;
  }
  say(line(std::string(kNoYield) + ": " + std::get<std::string>(current) + "; they will once a credential is in hand"));
  yield_pending_ = true;
}

void UploadWorker::run() {
  for (;;) round();
}

void UploadWorker::round() {
  sleep(delay_);
  // The wait stays inside this round, looking again after each `delay_`, so nothing below runs
  // while an install is under way.
  while (drive_->installs_running.load() > 0) {
    once(install_once_, line("a landing's install is writing its map, so shipping waits for it (what is owed stays "
                             "owed and goes after it)"));
    sleep(delay_);
  }
  // Forgetting the line lets the next install be announced again.
  install_once_.clear();

  if (const uint64_t generation = env_.handover->generation(); generation != session_generation_) {
    session_generation_ = generation;
    // The index may not have moved, yet a new session can change the authority's answer, so the
    // remembered idle point is dropped.
    authority_.idle_at.reset();
    // The refused list is read before the release so that its size can still be reported; if the
    // read fails, the release is not attempted and its error is the one logged.
    auto refused = index_.publication_refused();
    auto released = refused.ok() ? index_.publication_retry_refused() : Err(refused.error());
    if (!released.ok()) {
      say(line("refused publications could not be released for a retry: " + released.error().display()));
    } else if (!refused->empty()) {
      say(line("a new session, so " + std::to_string(refused->size()) + " refused publication(s) will be sent again"));
    }
  }

  // Comes before the credential check, so idle sessions give up their held blocks even on a Mac
  // that is not signed in.
  sweep_sessions(*drive_, env_.now());

  lease::Current current = live_->client();
  auto* client = std::get_if<lease::Client>(&current);
  if (!client) {
    // An outage lengthens the delay (4, 8, 16 s), while a final refusal keeps it at 2 s and is
    // said once.
    CredentialFailure failure = ship_credential_failure(std::get<std::string>(current), live_->terminal(), delay_);
    delay_ = failure.next_delay;
    if (failure.log_once) {
      once(credential_once_, line(failure.message));
    } else {
      say(line(failure.message));
    }
    return;
  }
  credential_once_.clear();
  if (yield_pending_) {
    if (try_yield(**client)) {
      say(line("a credential is in hand, so uploads now yield the uplink to reads, calls and other traffic"));
    }
    // Cleared whether or not the try worked, so a failing probe is reported once and not in every
    // round.
    yield_pending_ = false;
  }

  // Where the index stands, read once for the round: the pinned layout, what is owed and the
  // authority's pass all keep their last answers while it has not moved since a round found
  // nothing owed, so a drive at rest costs one look a round.
  std::optional<index::ChangeStamp> at;
  // The stamp is taken before anything else is read, so a commit landing in mid-round leaves it
  // behind the index and the next round looks again. If it cannot be read, `at` stays empty and
  // the round neither counts as at rest nor is remembered as such.
  if (auto stamp = index::change_stamp(index_); stamp.ok()) at = *stamp;
  const bool at_rest = at && at_rest_ && at_rest_->at == *at;
  if (!at_rest) at_rest_.reset();
  const PinnedLayout pinned = at_rest ? PinnedLayout(at_rest_->pinned) : index_.pinned_layout();
  std::optional<Writes> writes = writes_for(*drive_, index_, layout_once_, pinned);
  if (!writes) {
    delay_ = doubled(delay_);
    return;
  }
  // Has to be read before publish(), since warm_published() compares it with what is owed
  // afterwards. A failed read leaves it empty.
  std::vector<int64_t> owed_before;
  if (warm_) {
    auto owed = index_.manifests_owed(publish::kOwedRemembered);
    if (owed.ok()) owed_before = std::move(owed).value();
  }
  publish(*client, *writes, at);
  // Checked after publish(), so publication still gets its turn without a workspace client; only
  // warming and shipping are skipped, and `delay_` stays as it is.
  if (auto* workspace = std::get_if<WorkspaceWrites>(&*writes); workspace && !workspace->workspace_client) {
    once(workspace_once_, line("this Mac holds no workspace on this layout-2 drive (a guest, or a role that cannot "
                               "write), so every save stays on this Mac"));
    return;
  }
  if (warm_) warm_published(owed_before);
  const bool owed_nothing = ship(*client, *writes, at_rest);
  if (owed_nothing && at && pinned.ok()) {
    at_rest_ = AtRest{*at, *pinned};
  } else {
    at_rest_.reset();
  }
}

void UploadWorker::publish(const lease::Client& client, const Writes& writes,
                           const std::optional<index::ChangeStamp>& at) {
  const Instant now = env_.now();
  auto* workspace = std::get_if<WorkspaceWrites>(&writes);
  if (!workspace) {
    publish::publish_manifests(*drive_, index_, *client, authority_.said, now);
    return;
  }
  const uint64_t nudges = drive_->publish_nudges.load();
  // A wait the server asked for is not cut short by a nudge, but the nudge is still marked as
  // seen.
  const bool nudged = !authority_.waited_on_server && nudges != nudges_seen_;
  nudges_seen_ = nudges;
  if (now < authority_.next_publish && !nudged) return;
  // A nudge may stand for something outside the index (the authority's own state): it is looked at.
  if (nudged) authority_.idle_at.reset();
  publish::AuthorityCall call{env_.gateway, env_.handover, workspace->workspace_client, workspace->drive_prefix,
                              env_.now, at};
  std::optional<std::string> deferral = publish::publish_to_authority(*drive_, index_, call, authority_);
  if (!deferral) {
    authority_.attempts = 0;
    authority_.waited_on_server = false;
    return;
  }
  // `attempts` counts the deferrals before this one, so the first passes 0. It is kept in 64 bits
  // and clamped to the 32 that publish_retry takes.
  const publish::Retry retry = publish::publish_retry(
      *deferral, static_cast<uint32_t>(std::min<uint64_t>(authority_.attempts, UINT32_MAX)), publish::jitter());
  if (!retry.from_server && gateway::retry_503(*deferral)) {
    say(
        line("the authority asked for a retry without a usable Retry-After, so the resend falls back to the outage "
             "backoff (" +
             std::to_string(duration_cast<std::chrono::milliseconds>(retry.delay).count()) +
             " ms) and may land later than it asked"));
  }
  // The clock is read again because the call itself took time; the delay runs from its end, not
  // from `now`.
  authority_.next_publish = env_.now() + retry.delay;
  authority_.waited_on_server = retry.from_server;
  // A server-set wait starts the backoff count over; otherwise it grows and stops at the maximum
  // instead of wrapping to 0.
  authority_.attempts =
      retry.from_server ? 0 : (authority_.attempts == UINT64_MAX ? UINT64_MAX : authority_.attempts + 1);
}

// Called only while `warm_` is set, as it is dereferenced without a check.
void UploadWorker::warm_published(const std::vector<int64_t>& owed_before) {
  const std::vector<int64_t> published = publish::published_between(index_, owed_before);
  if (published.empty()) return;
  pool::IndexBlockMap map(index_);
  R2Backend backend(MainIndex{drive_->index, drive_->index_lock}, drive_->reach, drive_->live);
  for (auto& [file, plan] : warm::after_publish(map, backend, env_.opening, published)) {
    warm_->send(file, std::move(plan));
  }
}

bool UploadWorker::ship(const lease::Client&, const Writes& writes, bool at_rest) {
  uint64_t owed = 0;
  if (!at_rest) {
    auto objects = index_.dirty_objects(kOwedListed);
    if (!objects.ok()) {
      say(line("upload worker cannot read what is owed: " + objects.error().display()));
      return false;
    }
    for (const auto& object : *objects) owed += object.len;
  }
  const Instant now = env_.now();
  if (owed == 0) clear_since_ = now;
  // Any change in the amount restarts the 5 s wait. With rounds every 2 s, 15 MiB first seen at t
  // = 2 ships at t = 8, since t = 6 is only 4 s on. Steady growth never gets still, so there the
  // 60 s since `clear_since_` decides.
  if (owed != last_owed_) {
    owed_changed_at_ = now;
    last_owed_ = owed;
  }
  if (owed == 0) return true;

  const bool drain = owed >= kDrainAt;
  if (!drain && now - owed_changed_at_ < seconds(5) && now - clear_since_ < seconds(60)) return false;

  // Compared after the pass to notice an install that both began and ended while it ran, which
  // `installs_running` alone would miss.
  const uint64_t installs_before = drive_->installs_done.load();
  {
    std::lock_guard hold(drive_->cache->mu);
    buffer_.set_stores(drive_->cache->stores);
  }
  if (env_.before_pass) env_.before_pass();

  PassCounters counters;
  counters.owed = owed;
  pelk::upload::Sink sink = payload_sink(*drive_, writes, buffer_, counters);
  std::optional<std::thread> watcher;
  try {
    // The watcher holds references to this frame's `counters`, so it must be joined before ship()
    // returns; destroying a joinable thread would also end the process.
    watcher.emplace([&] { watch_owed(counters, *owed_, drive_->label, env_.now); });
  } catch (const std::system_error&) {
    // The pass runs unwatched: only its stall lines are missed.
  }
  auto shipped = drain ? buffer_.drain(index_, sink) : buffer_.flush(index_, sink);
  counters.end();
  if (watcher) watcher->join();

  if (shipped.ok()) {
    if (shipped->packs > 0) {
      // A move that waits for these blocks to reach the store goes on now, not at its next look.
      moving::nudge();
      owed_->reset();
      // Blocks saved after the count can ship too, so the shipped bytes may exceed `owed`; the
      // clamp keeps the unsigned subtraction from wrapping.
      const uint64_t still = owed > shipped->bytes ? owed - shipped->bytes : 0;
      say(line("shipped " + std::to_string(shipped->packs) + " payloads, " + std::to_string(shipped->blocks) +
               " objects, " + std::to_string(shipped->bytes >> 20) + " MB; " + std::to_string(still >> 20) +
               " MB still owed"));
      const Instant at = env_.now();
      owed_changed_at_ = at;
      clear_since_ = at;
      // No real amount equals this value, so the next count is seen as a change and starts a fresh
      // wait.
      last_owed_ = UINT64_MAX;
    }
    delay_ = kFirstInterval;
    // False even when everything went: a later round has to count zero itself before the drive is
    // at rest.
    return false;
  }
  const std::string error = shipped.error().text();
  const bool backend_failed = counters.backend_failed.load();
  // A backend failure takes precedence, so a store that refuses still backs off while an install
  // happens to run.
  if (!backend_failed && (drive_->installs_running.load() > 0 || drive_->installs_done.load() != installs_before)) {
    say(line("a pass was cut short by a landing's install holding the index's write lock (" + error +
             "); nothing is lost, it runs again after the install"));
    delay_ = kFirstInterval;
    return false;
  }
  // Doubled before the line is built, so "retrying in" names the coming wait: after a 16 s delay
  // it says 32s, and the cap is 60s.
  delay_ = doubled(delay_);
  if (owed_->due(env_.now())) {
    say(line(std::to_string(owed >> 20) + " MB owed and not shipped: " + error + "; retrying in " +
             std::to_string(whole_seconds(delay_)) + "s" + (backend_failed ? "" : " (not a backend failure)")));
  }
  return false;
}

void upload_worker(std::shared_ptr<Daemon> drive, std::shared_ptr<lease::LiveR2> live) {
  UploadWorker::start(std::move(drive), std::move(live), process_env()).run();
}

}  // namespace pelk::service::upload
