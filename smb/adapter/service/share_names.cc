/*
 * Gives each drive a share name that neither a name already given nor another drive's claim holds.
 * One pass in id order shares the set of taken names and the set of printed lines, so each choice
 * depends on those before it. Claims are only read while naming; pruning them comes first.
 */
#include "smb/adapter/service/share_names.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include <fmt/format.h>

#include "platform/log.h"
#include "platform/text.h"
#include "smb/adapter/service/id_tail.h"
#include "smb/adapter/service/share_name_rules.h"

namespace pelk::smb::adapter {
namespace {

void say(SaidLines& said, std::string line) {
  if (said.contains(line)) return;
  log_line(line);
  said.insert(std::move(line));
}

}  // namespace

std::string pick_name(const DriveRecord& drive, TakenNames& taken, SaidLines& said, const ClaimTable& claims,
                      const std::set<std::string>& open_ids) {
  const std::string tail = id_tail(drive.id);
  std::string base = drive.label;
  if (drive.label.empty()) {
    base = tail;
    say(said, fmt::format("pelkos-smb: drive {} has no label; its share is named after its id", drive.id));
  } else if (std::optional<std::string> problem = share_name_problem(drive.label)) {
    base = tail;
    say(said, fmt::format("pelkos-smb: drive {} is labelled {}, which cannot name a share ({}); its share is named "
                          "after its id",
                          drive.id, platform::quoted(drive.label), *problem));
  }
  const ClashKeys keys = clash_keys(base);
  const bool is_taken = clashes(taken, keys);
  const auto claim = claims.find(keys.share);
  // A drive's own claim does not stand in its way; it gets its bare name back unless that is
  // taken.
  const bool claimed_by_other = claim != claims.end() && claim->second.drive_id != drive.id;
  std::string result = base;
  if (is_taken || claimed_by_other) {
    // The suffixed name may itself be another drive's label, or a name kept for one: it is
    // suffixed again until no drive has it, or the server would refuse this drive at every start.
    auto free = [&](const std::string& name) {
      const ClashKeys k = clash_keys(name);
      const auto kept = claims.find(k.share);
      return !clashes(taken, k) && (kept == claims.end() || kept->second.drive_id == drive.id);
    };
    result = base + "-" + tail;
    // With "team" and "team-ID-B" both taken, drive ID-B gets "team-ID-B-2". The loop ends because
    // taken names and claims are finite.
    for (int n = 2; !free(result); ++n) result = fmt::format("{}-{}-{}", base, tail, n);
    // The order matters: claim is dereferenced only when is_taken is false, and in this block that
    // means claimed_by_other holds, so claim is not end().
    if (is_taken || open_ids.contains(claim->second.drive_id)) {
      say(said, fmt::format("pelkos-smb: two drives are called {}; the share of drive {} is {}", base, drive.id, result));
    } else {
      say(said, fmt::format("pelkos-smb: the share name {} is kept for drive {}, which is not open on this device right "
                            "now; this one's share is {}",
                            base, claim->second.drive_id, result));
    }
  }
  // Records the final name, not the base, so that later drives are tested against what was really
  // given.
  take(taken, clash_keys(result));
  return result;
}

std::vector<std::string> share_names(std::span<const DriveRecord> drives, Claims& claims) {
  claims.prune(drives);
  std::vector<size_t> order(drives.size());
  // Sorts indices instead of drives, so names land in the caller's order: ids "b", "a" give order
  // {1, 0}, and names[1] is picked first.
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return drives[a].id < drives[b].id; });
  std::set<std::string> open_ids;
  // Collected before any naming, so a claim holder whose turn has not come yet still counts as
  // open.
  for (const DriveRecord& d : drives) open_ids.insert(d.id);
  TakenNames taken;
  SaidLines said;
  std::vector<std::string> names(drives.size());
  for (size_t at : order) names[at] = pick_name(drives[at], taken, said, claims.table(), open_ids);
  return names;
}

}  // namespace pelk::smb::adapter
