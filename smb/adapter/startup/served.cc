/*
 * Finds the drives that still need a share and picks a name for each. `record` completes the
 * cycle: the ids and clash keys it stores keep a drive from being offered, or a name from being
 * given, a second time. A caller that has dealt with an Unserved entry therefore records it before
 * asking again.
 */
#include "smb/adapter/startup/served.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/log.h"
#include "smb/server/state/share_key.h"

namespace pelk::smb::adapter {

void Served::record(const std::string& drive_id, const std::string& name) {
  served_ids.insert(drive_id);
  take(taken, clash_keys(name));
}

std::vector<Unserved> Served::unserved(std::span<const DriveRecord> drives) {
  if (!drives.empty() && placeholder) {
    const DriveRecord& first = drives.front();
    const std::string name = std::move(*placeholder);
    placeholder.reset();
    served_ids.insert(first.id);
    if (placeholder_cell && placeholder_cell->set(first.id)) {
      log_line(fmt::format("pelkos-smb: {} serves drive {}; it takes writes from now on", name, first.id));
    }
    shares[first.id] = name;
  }
  claims.prune(drives);
  // Names picked in this call clash with each other through the copy; `taken` itself grows only in
  // `record`.
  TakenNames scratch = taken;
  std::set<std::string> open_ids;
  for (const DriveRecord& d : drives) open_ids.insert(d.id);
  std::vector<const DriveRecord*> order;
  for (const DriveRecord& d : drives) order.push_back(&d);
  std::stable_sort(order.begin(), order.end(), [](const DriveRecord* a, const DriveRecord* b) { return a->id < b->id; });
  std::vector<Unserved> out;
  std::set<std::string> named;
  for (const DriveRecord* d : order) {
    // A daemon that lists one id twice gets one share for it.
    if (served_ids.contains(d->id) || !named.insert(d->id).second) continue;
    out.push_back(Unserved{pick_name(*d, scratch, said, claims.table(), open_ids), *d});
  }
  return out;
}

}  // namespace pelk::smb::adapter
