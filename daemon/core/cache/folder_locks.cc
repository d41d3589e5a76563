// The cache's side of the block-folder locks: exclusive locking for removals, the lock the fetch
// pool's admitter keeps between batches, and the read leases that keep eviction off blocks in use.
#include <fcntl.h>

#include <chrono>

#include "daemon/core/cache/cache.h"
#include "platform/log.h"

namespace pelk::cache {

namespace {
constexpr auto kSlowWait = std::chrono::milliseconds(200);
}  // namespace

IoResult<BlocksLock> Cache::blocks_exclusive() {
  // A lock this cache's own admitter keeps would otherwise stall this very wait.
  let_go_folder();
  auto started = std::chrono::steady_clock::now();
  auto lock = in_turn(root, true);
  auto waited = std::chrono::steady_clock::now() - started;
  if (waited >= kSlowWait) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
    log_line("pelkos-core: cache: waited " + std::to_string(ms) +
             " ms for the block folder's lock to evict or forget at unix ms " +
             std::to_string(static_cast<uint64_t>(unix_ms())) +
             ": a batch staging beside it holds it until its claim");
  }
  return lock;
}

IoResult<std::optional<BlocksLock>> Cache::blocks_exclusive_now() {
  let_go_folder();
  return in_turn_now(root);
}

IoResult<FolderLock> Cache::folder_lock() const {
  PELK_ASSIGN(platform::Fd fd,
              platform::open_file(platform::join(root, kBlocksLockName), O_WRONLY | O_APPEND | O_CREAT, 0600));
  return FolderLock{std::move(fd), root};
}

void Cache::keep_folder(std::optional<BlocksLock> lock) {
  std::optional<BlocksLock> old;
  std::lock_guard<std::mutex> hold(kept_lock.mu);
  old.swap(kept_lock.lock);
  if (old) old->release();
  kept_lock.lock = std::move(lock);
}

bool Cache::folder_kept() {
  std::lock_guard<std::mutex> hold(kept_lock.mu);
  return kept_lock.lock.has_value() && kept_lock.lock->held();
}

void Cache::let_go_folder() {
  std::lock_guard<std::mutex> hold(kept_lock.mu);
  if (kept_lock.lock) kept_lock.lock->release();
  kept_lock.lock.reset();
}

void Cache::lease(const std::vector<Hash>& hashes) {
  for (const Hash& h : hashes) ++leases[h];
}

void Cache::unlease(const std::vector<Hash>& hashes) {
  for (const Hash& h : hashes) {
    auto it = leases.find(h);
    if (it == leases.end()) continue;
    if (--it->second == 0) leases.erase(it);
  }
}

}  // namespace pelk::cache
