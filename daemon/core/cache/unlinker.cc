/*
 * Removes the files of blocks already evicted from the index, either on a thread of its own or on
 * the caller's. A batch is worked through in runs; each run takes the block folder's lock afresh
 * and asks the index again before it removes anything. Batches reach the thread through a channel
 * that both sides share, and the thread uses its own index connection. Where no thread could be
 * started, or it has ended, the batch is run in place with the caller's index.
 */
#include "daemon/core/cache/unlinker.h"

#include <fcntl.h>

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "daemon/core/cache/blocks_lock.h"
#include "daemon/core/cache/cache_error.h"
#include "daemon/core/cache/carried_index.h"
#include "daemon/core/index/index.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/threads.h"

namespace pelk::cache {

namespace {

// One run of hashes: the block folder's lock held while the index says which are resident again
// and the others' files are removed. Adds to removed for each block whose file went.
Result<void, CacheError> run_one(const Unlinks& u, size_t from, size_t to, index::Index& index,
                                 std::atomic<uint64_t>* counter, uint64_t& removed) {
  PELK_ASSIGN(BlocksLock lock, in_turn(u.root, true));
  std::vector<std::array<uint8_t, 32>> run(u.hashes.begin() + static_cast<ptrdiff_t>(from),
                                           u.hashes.begin() + static_cast<ptrdiff_t>(to));
  // Asked only once the lock is held, so a block admitted again while this run waited for it is
  // seen as resident.
  auto again = index.resident_of(run);
  if (!again) return Err(carry_index(std::move(again.error())));
  for (size_t i = from; i < to; ++i) {
    if (again->count(u.hashes[i]) != 0) continue;  // admitted anew since its eviction: its file stays
    // An error ends the run here; removed is a reference, so files already gone stay counted.
    PELK_ASSIGN(bool went, u.stores.remove(u.hashes[i]));
    if (!went) continue;
    ++removed;
    if (counter != nullptr) counter->fetch_add(i < u.sizes.size() ? u.sizes[i] : 0, std::memory_order_relaxed);
  }
  return {};
}

}  // namespace

uint64_t Unlinks::run_counting(index::Index& index, std::atomic<uint64_t>* counter) const {
  if (hashes.empty()) return 0;
  // The lock file is opened here first, so a root whose lock cannot open is said once for the batch.
  auto opened = platform::open_file(platform::join(root, kBlocksLockName), O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (!opened) {
    log_line("pelkos-core: cache: " + std::to_string(hashes.size()) +
             " evicted block file(s) were not removed, the block folder's lock would not open (" +
             opened.error().text + "); the start-up scrub removes them");
    return 0;
  }
  uint64_t removed = 0;
  for (size_t from = 0; from < hashes.size(); from += kUnlinkRun) {
    // The last run may be shorter: with runs of 100, 250 hashes go as 0-100, 100-200 and 200-250.
    size_t to = std::min(hashes.size(), from + kUnlinkRun);
    auto done = run_one(*this, from, to, index, counter, removed);
    if (!done) {
      // "Up to", because the failed run may have removed some of its files first. Later runs are
      // not tried.
      log_line("pelkos-core: cache: up to " + std::to_string(hashes.size() - from) +
               " evicted block file(s) were not removed (" + done.error().text() +
               "); the start-up scrub removes them");
      return removed;
    }
  }
  return removed;
}

Unlinker::Unlinker(Progress counter) : counter_(std::move(counter)) {}

Unlinker::Unlinker(const std::string& root, bool with_thread, Progress counter) : counter_(std::move(counter)) {
  if (!with_thread) return;
  auto opened = index::Index::open(platform::join(root, "index.sqlite"));
  if (!opened) {
    log_line("pelkos-core: cache: evicted block files are removed between batches instead of beside them, a second "
             "index connection would not open (" +
             opened.error().display() + "); the eviction takes longer");
    return;
  }
  auto channel = std::make_shared<Channel>();
  auto own_index = std::make_shared<index::Index>(std::move(*opened));
  Progress progress = counter_;
  auto body = [channel, own_index, progress] {
    // Marks the receiver gone however the body ends, by return or exception. The wait's lock lives
    // in an inner scope and is released first, so locking the same mutex here cannot deadlock.
    struct Gone {
      Channel& c;
      ~Gone() {
        std::lock_guard<std::mutex> hold(c.mu);
        c.receiver_gone = true;
      }
    } gone{*channel};
    while (true) {
      std::optional<Unlinks> next;
      {
        std::unique_lock<std::mutex> hold(channel->mu);
        channel->ready.wait(hold, [&] { return !channel->queue.empty() || channel->closed; });
        // Closing alone does not end the thread: batches still queued are run first.
        if (channel->queue.empty()) return;
        next = std::move(channel->queue.front());
        channel->queue.pop_front();
      }
      // Runs with the mutex released, so hand can queue more meanwhile.
      next->run_counting(*own_index, progress.get());
    }
  };
  auto on_failure = [channel](const std::string&) {
    std::lock_guard<std::mutex> hold(channel->mu);
    channel->failed = true;
    channel->receiver_gone = true;
  };
  try {
    thread_ = platform::spawn("pelkos-unlink", body, on_failure);
  } catch (const std::system_error& e) {
    log_line(std::string("pelkos-core: cache: evicted block files are removed between batches instead of beside "
                         "them, the thread would not start (") +
             e.what() + "); the eviction takes longer");
    return;
  }
  // Set only once the thread runs; a null channel_ is what makes hand work in place.
  channel_ = std::move(channel);
}

Unlinker::~Unlinker() { close_and_join(); }

// Does nothing the second time, so the destructor may follow a close made by hand. channel_ itself
// is not guarded by the mutex, so calls to this and hand must not overlap.
void Unlinker::close_and_join() {
  if (channel_ == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(channel_->mu);
    channel_->closed = true;
  }
  channel_->ready.notify_all();
  if (thread_.joinable()) thread_.join();
  bool failed;
  {
    std::lock_guard<std::mutex> hold(channel_->mu);
    failed = channel_->failed;
  }
  if (failed) {
    log_line("pelkos-core: cache: the thread removing evicted block files stopped; the start-up scrub removes what "
             "it left");
  }
  channel_.reset();
}

void Unlinker::hand(Unlinks unlinks, index::Index& index) {
  if (channel_ != nullptr) {
    {
      std::lock_guard<std::mutex> hold(channel_->mu);
      // Checked under the mutex that Gone takes, so no batch is queued after the thread has
      // declared itself gone.
      if (!channel_->receiver_gone) {
        channel_->queue.push_back(std::move(unlinks));
        channel_->ready.notify_one();
        return;
      }
    }
    // The thread is gone: close the sending end and unlink here from now on.
    close_and_join();
  }
  // unlinks is still whole here, since it is moved from only on the path that returns.
  unlinks.run_counting(index, counter_.get());
}

}  // namespace pelk::cache
