/*
 * Keeps shares in a hash map under their folded names, so lookup and insertion both go through
 * share_key and agree on what counts as the same name. Keys are computed before the lock is taken
 * in find and insert.
 */
#include "smb/server/state/server_shares.h"

#include <algorithm>

#include "smb/server/state/share_key.h"

namespace pelk::smb {

ServerShares::ServerShares(std::vector<std::shared_ptr<ShareBindings>> bindings) {
  auto map = by_key_.write();
  for (auto& b : bindings) {
    std::string key = share_key(b->name);
    map->emplace(std::move(key), std::move(b));
  }
}

std::shared_ptr<ShareBindings> ServerShares::find(std::string_view name) const {
  std::string key = share_key(name);
  auto map = by_key_.read();
  auto it = map->find(key);
  return it == map->end() ? nullptr : it->second;
}

bool ServerShares::insert(std::shared_ptr<ShareBindings> binding) {
  std::string key = share_key(binding->name);
  auto map = by_key_.write();
  // emplace leaves an existing entry alone and reports false, so a share already being served is
  // never replaced.
  return map->emplace(std::move(key), std::move(binding)).second;
}

std::vector<std::shared_ptr<ShareBindings>> ServerShares::all() const {
  std::vector<std::pair<std::string, std::shared_ptr<ShareBindings>>> entries;
  {
    auto map = by_key_.read();
    // Copying under the read lock lets the sort run without it; sorting is needed because the hash
    // map has no useful order.
    entries.assign(map->begin(), map->end());
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::shared_ptr<ShareBindings>> out;
  for (auto& e : entries) out.push_back(std::move(e.second));
  return out;
}

size_t ServerShares::size() const { return by_key_.read()->size(); }

}  // namespace pelk::smb
