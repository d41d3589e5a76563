/*
 * Takes the ids owed before, drops those still owed and keeps the ones whose rows are live files:
 * with 4, 7, 9 before and 7 now, only 4 and 9 have their rows read.
 */
#include "daemon/service/write/publish/published_between.h"

#include <set>

namespace pelk::service::publish {

std::vector<int64_t> published_between(index::Index& index, const std::vector<int64_t>& owed_before) {
  std::set<int64_t> owed_now;
  if (auto owed = index.manifests_owed(kOwedRemembered); owed.ok()) owed_now.insert(owed->begin(), owed->end());
  std::vector<int64_t> published;
  for (int64_t id : owed_before) {
    if (owed_now.contains(id)) continue;
    auto row = index.manifest_row(id);
    // A row that is gone or cannot be read leaves its id out without failing the rest.
    if (row.ok() && *row && !(*row)->dir && !(*row)->displaced) published.push_back(id);
  }
  return published;
}

}  // namespace pelk::service::publish
