/*
 * Makes one pass over a drive's owed publications and turns its report into log lines, a deferral
 * record and the state kept for the next round. Gateway, session and index stamp are settled
 * first, since without a session or with an unmoved idle index no pass is made. The pass fills the
 * list of missing packs, and these are followed next, even if the pass failed. The report is
 * handled last, ending with the deferral, whose text is the result.
 */
#include "daemon/service/write/publish/publish_to_authority.h"

#include <algorithm>
#include <set>
#include <vector>

#include "daemon/remote/gateway/compaction.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/write/publish/authority_pass.h"

namespace pelk::service::publish {
namespace {

void follow_missing(Daemon& drive, index::Index& index, const gateway::Gateway& gw, const std::string& drive_prefix,
                    std::vector<std::string> missing) {
  // Sorted because unique drops only neighbours: packs b, a, b become a, b and are asked about
  // once each.
  std::sort(missing.begin(), missing.end());
  missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
  if (missing.empty()) return;
  auto moved = gateway::relocations(gw, drive.id, missing);
  if (!moved.ok()) {
    say(drive.label + ": could not ask where " + std::to_string(missing.size()) +
        " missing pack(s) went: " + moved.error().text());
    return;
  }
  for (const compact::Relocation& relocation : *moved) {
    // Relocations are applied one at a time, so one that fails is said and the rest are still
    // tried.
    auto followed = index.relocate(drive_prefix, relocation, false);
    if (!followed.ok()) {
      say(drive.label + ": " + relocation.old_pack + " was compacted into " + relocation.new_pack +
          ", and this Mac's index could not follow it: " + followed.error().display());
    } else if (*followed > 0) {
      say(drive.label + ": " + relocation.old_pack + " was compacted into " + relocation.new_pack + "; " +
          std::to_string(*followed) + " block location(s) a held save reuses follow it");
    }
  }
}

}  // namespace

// An empty result does not mean something was published: it also covers no gateway, no session, an
// idle index and a failed pass. The time of the next try and the count of failures are not touched
// here.
std::optional<std::string> publish_to_authority(Daemon& drive, index::Index& index, const AuthorityCall& call,
                                                AuthorityState& state) {
  if (!call.gateway || !call.handover) return std::nullopt;
  std::optional<Session> signed_in = call.handover->held();
  if (!signed_in) return std::nullopt;
  // Taken before the pass, so that a change made while it runs is seen by the next one.
  std::optional<index::ChangeStamp> stamp = call.stamp;
  if (!stamp) {
    if (auto at = pelk::index::change_stamp(index); at.ok()) stamp = *at;
  }
  // If the stamp could not be read there is nothing to compare, so the pass is made.
  if (state.idle_at && stamp && *state.idle_at == *stamp) return std::nullopt;
  // Dropped before the steps that can fail, so an early return leaves the next round free to try.
  state.idle_at.reset();
  auto gw = gateway::Gateway::create(*call.gateway, signed_in->token);
  if (!gw.ok()) {
    say(drive.label + ": nothing can be published: " + gw.error().text());
    return std::nullopt;
  }
  // The lines said this way share one throttle: after a PARKED line, a deferral in the same pass
  // stays silent.
  auto throttled = [&](const std::string& message) {
    if (state.said.allow(call.now())) say(drive.label + ": " + message);
  };

  std::optional<gateway::Workspace> workspace;
  if (call.workspace_client) {
    std::string prefix = call.workspace_client->prefix();
    if (prefix.ends_with("/p")) prefix.resize(prefix.size() - 2);
    workspace = gateway::Workspace{call.workspace_client.get(), prefix};
  }
  // Known by generation: a file that changed and is still too large is said again.
  std::set<std::pair<int64_t, int64_t>> known_too_large;
  for (const auto& [id, large] : state.too_large_files) known_too_large.insert({id, large.generation});

  const cipher::Cipher cipher(drive.key);
  std::vector<std::string> missing;
  PassArgs args{index,   cipher, *gw, drive.id, call.drive_prefix, workspace, state.too_large_files,
                state.promoted_so_far, missing, drive, call.now()};
  auto pass = authority_pass(args);
  follow_missing(drive, index, *gw, call.drive_prefix, std::move(missing));
  if (!pass.ok()) {
    throttled("NOTHING PUBLISHED: " + pass.error() + "; saves stay owed on this Mac");
    return std::nullopt;
  }
  const PassReport& report = *pass;
  if (report.looked_at == 0 && stamp) state.idle_at = stamp;
  if (report.published + report.deleted > 0) {
    say(drive.label + ": published " + std::to_string(report.published) + " version(s) and " +
        std::to_string(report.deleted) + " delete(s) through the authority");
  }
  for (const auto& [id, large] : state.too_large_files) {
    if (known_too_large.contains({id, large.generation})) continue;
    say(drive.label + ": " + large.path + " (file " + std::to_string(id) + ") is TOO LARGE TO PUBLISH: " +
        large.reason + ". Refused before an op, a promotion or a request; looked at again once it changes");
  }
  if (report.parked + report.refused > 0) {
    throttled(std::to_string(report.parked) + " publication(s) PARKED after a restore of the authority and " +
              std::to_string(report.refused) +
              " REFUSED; their saves are kept on this Mac and are not resent until that changes");
  }
  if (report.lost > 0) {
    // Set before the bell rings, so whoever it wakes can find the lost race already marked.
    drive.race_lost.store(true, std::memory_order_release);
    drive.bell.ring();
    throttled(std::to_string(report.lost) +
              " file(s) LOST A RACE to another Mac's version; this Mac's bytes are kept, unchanged, and those files "
              "publish nothing until the conflict is resolved");
  }
  {
    std::lock_guard hold(drive.publish_deferral.lock);
    auto& record = drive.publish_deferral.value;
    if (!report.deferral) {
      record.reset();
    } else if (!record) {
      // Written only when no record stands, so it keeps the first deferral's time and text:
      // deferred at 100 s and again at 160 s, it still says 100 s.
      record = Daemon::Silence{call.now(), *report.deferral};
    }
  }
  if (!report.deferral) {
    // Parked, lost or refused publications keep the throttle running; clearing it here would let
    // their lines repeat every round.
    if (report.parked + report.lost + report.refused == 0) state.said.clear();
    return std::nullopt;
  }
  throttled("PUBLICATION DEFERRED (" + std::string(fault_name(report.fault)) + "): " + *report.deferral +
            "; the op is kept and resent as it is");
  return report.deferral;
}

}  // namespace pelk::service::publish
