// ServerShares: the running server's shares, each binding under its share key. Shares are only
// ever added, never changed or removed. Thread-safety: any threads; the map's lock is held only
// for one lookup or one insertion.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "smb/server/runtime/locked.h"
#include "smb/server/state/share_bindings.h"

namespace pelk::smb {

class ServerShares {
 public:
  // Each binding under its key; of bindings with one key the first is kept.
  explicit ServerShares(std::vector<std::shared_ptr<ShareBindings>> bindings = {});

  // The share whose key equals the key of `name`; null when there is none.
  std::shared_ptr<ShareBindings> find(std::string_view name) const;
  // False (the binding dropped, the map unchanged) when a share with its key is already there.
  bool insert(std::shared_ptr<ShareBindings> binding);
  // Every share, ordered by key.
  std::vector<std::shared_ptr<ShareBindings>> all() const;
  size_t size() const;

 private:
  RwLocked<std::unordered_map<std::string, std::shared_ptr<ShareBindings>>> by_key_;
};

}  // namespace pelk::smb
