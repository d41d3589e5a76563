/*
 * Keeps each file id's landings in the order they registered: saves are appended, looked up one
 * step along, and removed by pointer. A file id with no landings left has no entry in the map.
 */
#include "smb/adapter/landing/registry.h"

#include <sys/stat.h>

#include <algorithm>

namespace pelk::smb::adapter {

std::shared_ptr<Landing> register_landing(const SaveParts& parts, const Scratch& scratch) {
  const SharedStager& staging = scratch.stager();
  // The guard lasts for this statement only, so the stat and the registry lock below run without
  // the staging lock.
  staging->lock()->closing = true;
  struct stat st {};
  const uint64_t size = ::stat(scratch.path().c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  auto landing = std::make_shared<Landing>(scratch.path(), size, staging);
  const uint64_t id = scratch.file_id.load(std::memory_order_acquire);
  (*parts.link->landings().lock())[id].push_back(landing);
  if (parts.board) parts.board->add_landing(parts.link->share_name(), id, scratch.name(), size, staging);
  return landing;
}

std::shared_ptr<Landing> next_landing(Daemon& link, uint64_t file_id, const std::shared_ptr<Landing>& landing) {
  auto map = link.landings().lock();
  auto it = map->find(file_id);
  if (it == map->end()) return nullptr;
  auto at = std::find_if(it->second.begin(), it->second.end(),
                         [&](const std::shared_ptr<Landing>& l) { return l.get() == landing.get(); });
  // With A, B, C registered, B gives C; C, being last, and a landing no longer listed both give
  // null.
  return at == it->second.end() || at + 1 == it->second.end() ? nullptr : *(at + 1);
}

std::optional<uint64_t> deregister_landing(Daemon& link, uint64_t file_id, const std::shared_ptr<Landing>& landing) {
  auto map = link.landings().lock();
  if (auto it = map->find(file_id); it != map->end()) {
    std::erase_if(it->second, [&](const std::shared_ptr<Landing>& l) { return l.get() == landing.get(); });
    if (it->second.empty()) map->erase(it);
  }
  // Runs even when the landing was not listed, and still under the registry lock.
  return landing->take_pending_content_time();
}

}  // namespace pelk::smb::adapter
