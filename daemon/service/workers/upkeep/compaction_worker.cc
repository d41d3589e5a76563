/*
 * Runs compaction for one drive: after each nap a cycle checks the lease, the storage layout, the
 * workspace, the session and the credential in turn, and hands a round to ops_.tick once all are
 * there. What may still arrive makes run return true and wait for the next cycle; a drive without
 * a layout slot, or with storage layout 1, ends the worker. The store given to compaction reads
 * through the drive's live lease and writes through the workspace client. Hooks tell it whether
 * work is unsent, how long reads have been quiet and whether the drive is converging.
 */
#include "daemon/service/workers/upkeep/compaction_worker.h"

#include <mutex>

#include "daemon/core/durability/compact/drive.h"
#include "daemon/core/index/index.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/remote/gateway/compaction.h"
#include "daemon/remote/lease/lease.h"
#include "daemon/remote/lease/stores.h"
#include "daemon/service/drives/credentials/layout_slot.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/workers/upkeep/split_store.h"
#include "daemon/service/workers/upkeep/worker_thread.h"

namespace pelk::service {
namespace {

constexpr int64_t kSecond = 1'000'000'000;

std::string without_outer_slashes(std::string_view text) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

// The last "/"-separated segment of the workspace prefix, trailing slashes aside.
std::string workspace_name(std::string_view prefix) {
  while (!prefix.empty() && prefix.back() == '/') prefix.remove_suffix(1);
  // "team/ws-1/" gives "ws-1"; a prefix without a slash is returned whole.
  const size_t slash = prefix.rfind('/');
  return std::string(slash == std::string_view::npos ? prefix : prefix.substr(slash + 1));
}

}  // namespace

// Members initialise in declaration order, so clock_ must be declared before started_, which calls
// it. The hooks capture `this`, so the cycle must stay at one address while they are in use.
CompactionCycle::CompactionCycle(Daemon& drive, Handover& session, Ops ops, platform::NanosClock clock)
    : drive_(drive), session_(session), ops_(std::move(ops)), clock_(std::move(clock)), started_(clock_()) {
  log_ = [label = drive_.label](const std::string& message) { say(label + ": " + message); };
  hooks_.busy = [this] { return ops_.unsent(); };
  hooks_.quiet_secs = [this] {
    // Before any read, quiet time counts from the worker's start, so a fresh start does not look
    // like a long silence.
    int64_t since = started_;
    {
      std::lock_guard hold(drive_.last_read.lock);
      if (drive_.last_read.value) {
        since = std::chrono::duration_cast<std::chrono::nanoseconds>(drive_.last_read.value->time_since_epoch()).count();
      }
    }
    // The clock and last_read must share an epoch for this difference to mean anything. Part
    // seconds are dropped: 2.9 s counts as 2.
    return (clock_() - since) / kSecond;
  };
  hooks_.veto = [this] { return drive_.converging.load(std::memory_order_acquire); };
}

void CompactionCycle::say_once(const std::string& message) { state_.once(message, log_); }

bool CompactionCycle::run() {
  if (!drive_.layout) return false;
  std::optional<Leased> lease = drive_.layout->get();
  if (!lease) return true;
  auto pinned = ops_.pinned_layout();
  // A failed lookup waits for the next cycle. A lookup that succeeds with nothing pinned goes on,
  // and the layout is checked without a pin.
  if (!pinned) return true;
  std::optional<uint64_t> pinned_as;
  if (*pinned) pinned_as = static_cast<uint64_t>(**pinned);
  const lease::LayoutFacts facts{lease->storage_layout, lease->scope, lease->prefix, lease->write_prefix};
  auto layout = lease::check_layout(facts, drive_.id, pinned_as);
  if (!layout) return true;  // the change feed reports a lease that does not fit
  if (*layout == 1) {
    say(drive_.label + ": storage layout 1 has no compaction");
    return false;
  }
  if (!lease->write_prefix || !lease->write_client) {
    say_once("this Mac holds no workspace on this drive, so it compacts nothing");
    return true;
  }
  std::optional<Session> session = session_.held();
  if (!drive_.gateway_url || !session) return true;
  auto gateway = gateway::Gateway::create(*drive_.gateway_url, session->token);
  // A drive without a live client gets a reason in the same form as a refusal, so one branch below
  // handles both.
  lease::Current current = drive_.live ? drive_.live->client() : lease::Current(std::string("this drive has no credential"));
  if (!gateway) {
    say_once("compaction waits: " + gateway.error().text());
    return true;
  }
  if (auto* refused = std::get_if<std::string>(&current)) {
    say_once("compaction waits for a credential: " + *refused);
    return true;
  }
  // "/a/b/" becomes "a/b/", while "/" becomes empty and gets no slash, so keys at the root do not
  // start with one.
  std::string prefix = without_outer_slashes(lease->prefix);
  if (!prefix.empty()) prefix += "/";
  ops_.tick(CompactionRound{state_, *gateway, std::get<lease::Client>(current), lease->write_client, prefix,
                            workspace_name(*lease->write_prefix), hooks_, log_});
  return true;
}

void compaction_worker(const std::shared_ptr<Daemon>& drive, const RetryNap& nap) {
  std::optional<index::Index> index =
      open_index_with(drive->root, drive->label, "compaction worker", "this Mac's packs are not compacted", OpenRetry{});
  if (!index) return;
  const cipher::Cipher cipher(drive->key);
  CompactionCycle::Ops ops{
      .pinned_layout = [&index] { return index->pinned_layout(); },
      .unsent =
          [&drive] {
            // A missing index or a failed query counts as unsent work, so an unknown state is not
            // mistaken for an idle one.
            if (!drive->index) return true;
            std::lock_guard hold(*drive->index_lock);
            auto dirty = drive->index->dirty_objects(1);
            return !dirty.ok() || !dirty->empty();
          },
      .tick =
          [&](const CompactionRound& round) {
            // These wrappers live on the stack for one round, so tick must not keep references to
            // them.
            lease::LiveStore reads(drive->live);
            lease::R2Store writes(round.workspace_client);
            SplitStore store(reads, writes);
            gateway::DriveCompaction authority(round.gateway, drive->id);
            compact::Drive target{*index, store, authority, cipher, round.prefix, round.workspace, platform::wall_millis};
            round.state.tick(target, round.hooks, compact::Policy{}, round.log);
          },
  };
  // The callbacks hold references to the index and cipher above, which are declared before the
  // cycle and so outlive it.
  CompactionCycle cycle(*drive, session(), std::move(ops), platform::monotonic_nanos);
  bool going = true;
  while (going) {
    // The nap comes first, so nothing is compacted right at start. A run that throws leaves
    // `going` true, and the next cycle tries again.
    nap(CompactionCycle::kCycle);
    run_step(drive->label, "compaction", [&] { going = cycle.run(); });
  }
}

}  // namespace pelk::service
