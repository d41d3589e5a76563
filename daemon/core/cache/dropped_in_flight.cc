/*
 * Works off the list of blocks whose files landed after their objects were dropped. It takes the
 * list under the cache lock, then waits for the block folder without that lock, and removes the
 * files of blocks that the index still does not know. The first failure ends the run, and say_left
 * reports how many blocks were left.
 */
#include "daemon/core/cache/dropped_in_flight.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/cache/blocks_lock.h"
#include "daemon/core/index/index.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::cache {

namespace {

void say_left(size_t blocks, const std::string& why) {
  log_line("pelkos-core: cache: " + std::to_string(blocks) +
           " file(s) written for blocks whose objects were dropped while they were fetched were not removed (" + why +
           "); the start-up scrub removes them");
}

}  // namespace

uint64_t remove_dropped_in_flight(Cache& cache) {
  std::vector<Hash> owed;
  std::string root;
  std::optional<stores::Stores> stores;
  {
    std::lock_guard<std::mutex> hold(cache.mu);
    if (cache.dropped_in_flight.empty()) return 0;
    // The swap empties the cache's list in the same hold, so two callers cannot work on the same
    // entries.
    owed.swap(cache.dropped_in_flight);
    root = cache.root;
    stores = cache.stores;
  }
  auto index = index::Index::open(platform::join(root, "index.sqlite"));
  if (!index) {
    say_left(owed.size(), index.error().display());
    return 0;
  }
  // A lock this cache's own admitter keeps would otherwise stall this very wait.
  cache.let_go_folder();
  // The lock stays in scope for the loop, so asking the index and removing the file happen under
  // one hold of the folder.
  auto lock = in_turn(root, true);
  if (!lock) {
    say_left(owed.size(), lock.error().text);
    return 0;
  }
  uint64_t removed = 0;
  for (size_t i = 0; i < owed.size(); ++i) {
    const Hash& hash = owed[i];
    auto knows = index->knows(hash);
    if (!knows) {
      // The block at i is itself unhandled: a failure at i = 2 of 5 reports 3.
      say_left(owed.size() - i, knows.error().display());
      return removed;
    }
    if (*knows) continue;  // known again since: its file is the index's to count
    auto went = stores->remove(hash);
    if (!went) {
      say_left(owed.size() - i, went.error().text);
      return removed;
    }
    if (!*went) continue;
    ++removed;
    log_line("pelkos-core: cache: block " + platform::to_hex(hash) +
             " arrived after its object was dropped; the file written for it is removed rather than left uncounted "
             "until the next start");
  }
  return removed;
}

}  // namespace pelk::cache
