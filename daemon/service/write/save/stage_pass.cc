/*
 * Cuts a range of a file into hashed chunks, writes them to the drive's cache in batches and
 * records them as a session's pending rows. stage_pass takes batches from read_range, which runs
 * on its own thread for a long range and inline for a short one, and hands each to a Group. The
 * Group writes batches as they come and settles several at a time in one index claim. The cache
 * lock is held only to admit a batch and to count settled ones, never while waiting for the
 * index's write lock. A StageError with no error inside means that the caller went away.
 */
#include "daemon/service/write/save/stage_pass.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/carried_index.h"
#include "daemon/core/cache/stage.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/turns.h"
#include "daemon/core/sealing/chunk/chunker.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/write/save/busy_wait.h"
#include "daemon/service/write/save/save_index.h"
#include "daemon/service/write/save/priority.h"
#include "daemon/service/serve/wire/reply.h"
#include "platform/threads.h"

namespace pelk::service {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr size_t kHashers = 4;
constexpr uint64_t kHashBytes = uint64_t{1} << 20;

int64_t ms_of(Clock::duration d) { return std::chrono::duration_cast<milliseconds>(d).count(); }

int64_t ms_since(Clock::time_point t) { return ms_of(Clock::now() - t); }

std::string unix_ms_text() {
  unsigned __int128 ms = cache::unix_ms();
  // std::to_string has no overload for a 128-bit integer, so the value is narrowed first.
  return std::to_string(static_cast<uint64_t>(ms));
}

// One batch from the reader: its hashed chunks, or the failure that ended the reading.
struct Batch {
  std::vector<cache::SaveChunk> chunks;
  // Set on a failure and on the leftover batch at the end of the range. When the chunks end
  // exactly with a full batch no batch carries it, so the closing of the channel is the real end.
  bool last = false;
  std::optional<cache::CacheError> failure;
};

// Where the reader's batches go and the pass takes them from.
class Channel {
 public:
  virtual ~Channel() = default;
  // False when the consumer has gone.
  virtual bool send(Batch batch) = 0;
  virtual void close() = 0;
  // Nothing once the channel is closed and empty.
  virtual std::optional<Batch> take() = 0;
  virtual void leave() = 0;
};

// A channel with no buffer, between the reader's thread and the pass: send returns once the
// consumer took the batch, or answers false when the consumer has gone.
class Handoff final : public Channel {
 public:
  // Returns as soon as the batch is taken, not when it is written, so the reader prepares the next
  // batch while the pass writes this one and is never further ahead. It relies on a single sender:
  // a second one could overwrite a full slot.
  bool send(Batch batch) override {
    std::unique_lock hold(lock_);
    if (gone_) return false;
    slot_ = std::move(batch);
    changed_.notify_all();
    changed_.wait(hold, [&] { return !slot_ || gone_; });
    // The consumer left without taking the batch, so it is dropped and the reader told to stop.
    if (slot_) {
      slot_.reset();
      return false;
    }
    return true;
  }
  void close() override {
    std::lock_guard hold(lock_);
    closed_ = true;
    changed_.notify_all();
  }
  std::optional<Batch> take() override {
    std::unique_lock hold(lock_);
    // A full slot is looked at before the closed flag, so a batch is not lost to a close.
    changed_.wait(hold, [&] { return slot_ || closed_; });
    if (!slot_) return std::nullopt;
    Batch b = std::move(*slot_);
    slot_.reset();
    changed_.notify_all();
    return b;
  }
  void leave() override {
    std::lock_guard hold(lock_);
    gone_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::optional<Batch> slot_;
  bool closed_ = false;
  bool gone_ = false;
};

// A channel the reader fills before the pass takes anything, on the pass's own thread: for a range
// that fits in one batch, where a thread of its own would overlap nothing.
class Buffered final : public Channel {
 public:
  // No lock and no refusal: the reader has finished before the first take, which is also why close
  // does nothing and an empty queue means the end.
  bool send(Batch batch) override {
    batches_.push_back(std::move(batch));
    return true;
  }
  void close() override {}
  std::optional<Batch> take() override {
    if (batches_.empty()) return std::nullopt;
    Batch b = std::move(batches_.front());
    batches_.pop_front();
    return b;
  }
  void leave() override { batches_.clear(); }

 private:
  std::deque<Batch> batches_;
};

std::vector<cache::SaveChunk> hashed(std::vector<chunk::Chunk> chunks, uint64_t start, bool background) {
  const size_t n = chunks.size();
  std::vector<cache::SaveChunk> out(n);
  // A thread of its own for each kHashBytes at least: a small batch is hashed sooner than a
  // thread starts.
  uint64_t bytes = 0;
  for (const chunk::Chunk& c : chunks) bytes += c.len;
  const size_t hashers = static_cast<size_t>(std::clamp<uint64_t>(bytes / kHashBytes, 1, kHashers));
  // Both divisions round up. For 10 chunks of 3.5 MiB in all, hashers is 3, per is 4 and the
  // groups get 4, 4 and 2 chunks. The lower limit of 1 keeps an empty list from dividing by zero.
  const size_t per = std::max<size_t>(1, (n + hashers - 1) / hashers);
  const size_t groups = (n + per - 1) / per;
  platform::run_on_threads(groups, [&](size_t g) {
    auto yielding = Yielding::enter(background);
    for (size_t i = g * per; i < std::min(n, (g + 1) * per); ++i) {
      chunk::Chunk& c = chunks[i];
      // A braced list is evaluated left to right, so the hash is taken before the bytes are moved
      // out. Each thread writes only its own indexes of out, which therefore needs no lock and
      // keeps the file's order.
      out[i] = cache::SaveChunk{chunk::Block{cipher::block_hash(c.bytes), start + c.offset, c.len}, std::move(c.bytes)};
    }
  });
  return out;
}

// Sends the range's chunks in file order. If it cuts into A, B and C, a final pass sends all
// three; any other sends A and B and drops C, whose bytes a later stage reads again from C's
// start.
void read_range(Channel& out, int fd, uint64_t from, uint64_t to, bool final, bool background) {
  auto yielding = Yielding::enter(background);
  // A range whose end lies before its start is read as empty.
  chunk::Chunker cuts = chunk::cuts_at(fd, from, std::max(from, to));
  std::vector<chunk::Chunk> batch;
  uint64_t bytes = 0;
  std::optional<chunk::Chunk> held;
  for (;;) {
    auto next = cuts.next();
    if (next && !next->ok()) {
      // Chunks gathered but not yet sent are dropped with the failure, as the pass fails as a
      // whole.
      out.send(Batch{{}, true, cache::CacheError(std::move(*next).error())});
      out.close();
      return;
    }
    if (next) {
      chunk::Chunk c = std::move(*next).value();
      if (final) {
        bytes += c.len;
        batch.push_back(std::move(c));
      } else {
        // The range's last chunk is cut by bytes not written yet: look one ahead.
        if (held) {
          bytes += held->len;
          batch.push_back(std::move(*held));
        }
        held = std::move(c);
      }
    }
    if (next && bytes >= kPassBatchBytes) {
      if (!out.send(Batch{hashed(std::move(batch), cuts.start, background), false, std::nullopt})) return;
      batch.clear();
      bytes = 0;
    }
    if (!next) break;
  }
  if (!batch.empty()) {
    if (!out.send(Batch{hashed(std::move(batch), cuts.start, background), true, std::nullopt})) return;
  }
  out.close();
}

// The state of one pass between its batches.
class Group {
 public:
  Group(Daemon& drive, uint64_t id, const SessionState& session, bool background)
      : drive_(drive), id_(id), background_(background) {
    if (session.path) {
      file_ = index::StagedFile{*session.path, session.dev, static_cast<int64_t>(session.ino), session.stamp};
    }
  }

  size_t written() const { return batches_.size(); }

  // Writes one batch at `end`; answers how long the cache lock was held.
  Result<Clock::duration, StageError> write(std::vector<cache::SaveChunk> chunks, uint64_t end,
                                            const SaveProgress& progress) {
    cache::Cache& blocks = *drive_.cache;
    // Leased at the first batch, so a pass with nothing to write takes no connection. The planner
    // is made under the cache lock once and then plans each batch without it.
    if (!index_) {
      auto opened = save_index(drive_).connections.take();
      if (!opened) return Err(StageError{cache::carry_index(std::move(opened).error())});
      index_.emplace(std::move(opened).value());
      std::lock_guard hold(blocks.mu);
      planner_.emplace(blocks.stage_planner());
    }
    const Clock::time_point start = Clock::now();
    auto plan = planner_->plan(**index_, chunks);
    if (!plan) return Err(StageError{std::move(plan).error()});
    uint64_t sum = 0;
    for (const cache::SaveChunk& c : chunks) sum += c.block.len;
    // Asks for room for the whole batch. Only a busy index is tried again; other errors end the
    // pass at once.
    if (planner_->short_by(sum).value_or(0) > 0) {
      BusyWait wait(drive_.installs_running);
      for (;;) {
        cache::CacheResult<void> room = [&] {
          auto lifted = Lifted::enter(background_);
          return cache::make_room_to_stage_unlocked(blocks, **index_, sum);
        }();
        if (room) break;
        if (!index_busy(room.error())) return Err(StageError{std::move(room).error()});
        if (!wait.again()) {
          say(drive_.label + ": staging session " + session_hex(id_) +
              " gave up making room for a save near the disk's floor after " + std::to_string(ms_of(wait.waited())) +
              " ms: another claim or a landing's install held the index's write lock the whole time. This pass fails "
              "and the session is given back; the adapter commits the whole file instead, which is slower, and "
              "nothing of the save is lost");
          return Err(StageError{std::move(room).error()});
        }
        wait.pause();
      }
    }
    // The size is read here because the plan is moved away in stage_admit below.
    auto reserved = planner_->reserve(plan->write_bytes);
    auto locked = lock_reporting(blocks.mu, end, progress);
    if (!locked) return Err(StageError{});
    const Clock::time_point took = Clock::now();
    auto admitted = [&] {
      auto lifted = Lifted::enter(background_);
      return blocks.stage_admit(std::move(plan).value(), std::move(reserved));
    }();
    const Clock::duration held = Clock::now() - took;
    // Let go before the chunks go to disk, so other users of the cache do not wait for file
    // writes.
    locked->unlock();
    if (!admitted) return Err(StageError{std::move(admitted).error()});
    const int64_t held_ms = std::chrono::duration_cast<milliseconds>(held).count();
    if (held_ms >= 200) {
      say(drive_.label + ": staging session " + session_hex(id_) + " held the drive's cache " +
          std::to_string(held_ms) + " ms to plan a batch at byte " + std::to_string(end) + " (and " +
          std::to_string(ms_since(start) - held_ms) + " ms planning or waiting with it let go) at unix ms " +
          unix_ms_text());
    }
    auto wrote = admitted->write(chunks);
    if (!wrote) return Err(StageError{std::move(wrote).error()});
    batches_.push_back(std::move(admitted).value());
    // Listed only once the write succeeded, so the blocks to be claimed match the batches kept.
    for (const cache::SaveChunk& c : chunks) unsettled_.push_back(c.block);
    return held;
  }

  // Records the written batches as the session's pending rows; answers their entries.
  Result<std::vector<chunk::Block>, StageError> settle(uint64_t end, const SaveProgress& progress,
                                                       index::ClaimFlush flush = index::ClaimFlush::Now) {
    // Also guards index_, which is still empty when no batch was written.
    if (batches_.empty()) return std::vector<chunk::Block>{};
    cache::Cache& blocks = *drive_.cache;
    std::vector<cache::StageBatch*> pointers;
    for (cache::StageBatch& b : batches_) pointers.push_back(&b);
    cache::SessionRows rows{id_, unsettled_, file_};
    BusyWait wait(drive_.installs_running);
    std::optional<Clock::duration> last_asked;
    bool said = false;
    for (;;) {
      auto settled = index::with_write_wait(kBusyAttempt, [&] {
        return cache::StageBatch::settle(pointers, **index_, rows, flush, &save_index(drive_).claims);
      });
      if (settled) break;
      cache::CacheError error = std::move(settled).error();
      if (index_busy(error)) {
        // Asked first but acted on last: when the bound is reached, the wait is still said and the
        // caller still asked before the busy error falls through to the failure below.
        const bool again = wait.again();
        const Clock::duration waited = wait.waited();
        if (!said && waited >= milliseconds(500)) {
          said = true;
          say(drive_.label + ": staging session " + session_hex(id_) +
              " waits for the index's write lock (another claim or a landing's install holds it)");
        }
        // Asks at the first busy attempt and then at most once a second, however short the
        // attempts are, so a caller that left does not keep the pass waiting to its bound.
        if (!last_asked || waited - *last_asked >= std::chrono::seconds(1)) {
          last_asked = waited;
          if (!progress(end, 0)) {
            drop();
            return Err(StageError{});
          }
        }
        if (again) {
          wait.pause();
          continue;
        }
      }
      if (outcome_unknown(error)) {
        // The claim may have landed: count what the batches added.
        std::lock_guard hold(blocks.mu);
        for (cache::StageBatch& b : batches_) blocks.stage_end(std::move(b));
      }
      drop();
      return Err(StageError{std::move(error)});
    }
    if (said) {
      say(drive_.label + ": staging session " + session_hex(id_) + " staged after waiting " +
          std::to_string(ms_of(wait.waited())) + " ms for the index's write lock");
    }
    {
      // Counting follows the claim, and the cache lock is taken only now, so nobody waited for the
      // cache while this thread waited for the index.
      std::lock_guard hold(blocks.mu);
      const Clock::time_point took = Clock::now();
      {
        auto lifted = Lifted::enter(background_);
        for (cache::StageBatch& b : batches_) blocks.stage_end(std::move(b));
      }
      const int64_t held_ms = ms_since(took);
      if (held_ms >= 200) {
        say(drive_.label + ": staging session " + session_hex(id_) + " held the drive's cache " +
            std::to_string(held_ms) + " ms to count a settled group at unix ms " + unix_ms_text());
      }
    }
    batches_.clear();
    std::vector<chunk::Block> out = std::move(unsettled_);
    // A moved-from vector has no promised content; clearing it makes the next group start empty.
    unsettled_.clear();
    return out;
  }

 private:
  void drop() {
    batches_.clear();
    unsettled_.clear();
  }

  Daemon& drive_;
  uint64_t id_;
  bool background_;
  std::optional<index::StagedFile> file_;
  std::optional<index::Connections::Lease> index_;  // a kept connection, leased for the pass
  std::optional<cache::StagePlanner> planner_;
  std::vector<cache::StageBatch> batches_;
  // The blocks of batches_ in file order; the two are filled and emptied together.
  std::vector<chunk::Block> unsettled_;
};

// The pointer looks into the error passed in and must not outlive it; null when the error did not
// come from the index.
const index::IndexError* carried(const cache::CacheError& error) {
  const auto* i = error.as<cache::CacheError::Index>();
  return i && i->error.error ? i->error.error.get() : nullptr;
}

}  // namespace

std::string StageError::text() const { return error ? error->text() : wire::kGoneText; }

bool index_busy(const cache::CacheError& error) {
  const index::IndexError* e = carried(error);
  if (!e) return false;
  const auto* db = e->as<index::IndexError::Db>();
  // Compares primary codes, so extended ones such as SQLITE_BUSY_SNAPSHOT count as busy too.
  return db && (db->error.primary() == SQLITE_BUSY || db->error.primary() == SQLITE_LOCKED);
}

bool outcome_unknown(const cache::CacheError& error) {
  const index::IndexError* e = carried(error);
  return e && (e->is<index::IndexError::InstallUnknown>() || e->is<index::IndexError::OpUnknown>());
}

Failed Failed::of(const cache::CacheError& error) {
  return Failed{error.text(), error.is_out_of_space(), service::outcome_unknown(error), ops::FailureClass::of_cache(error)};
}

Failed Failed::of(const StageError& error) {
  if (error.error) return of(*error.error);
  return Failed{error.text(), false, false, ops::FailureClass::Unclassified};
}

// Tries the lock first, so progress is called only when there is a wait ahead. No lock is held
// when it answers nothing, which happens when progress says to stop.
std::optional<std::unique_lock<std::mutex>> lock_reporting(std::mutex& lock, uint64_t value,
                                                           const SaveProgress& progress) {
  std::unique_lock<std::mutex> held(lock, std::try_to_lock);
  if (held.owns_lock()) return held;
  if (!progress(value, 1)) return std::nullopt;
  held.lock();
  return held;
}

// Answers the entries in file order. On failure, groups settled earlier stay recorded as the
// session's pending rows, and their entries are not answered, so the caller has to release the
// session. The reader thread uses the session's descriptor, so the session must stay as it is
// until this returns.
Result<std::vector<chunk::Block>, StageError> stage_pass(Daemon& drive, uint64_t id, const SessionState& session,
                                                         uint64_t from, uint64_t to, bool final, bool background,
                                                         const SaveProgress& progress) {
  auto yielding = Yielding::enter(background);
  Handoff handoff;
  Buffered buffered;
  // The order is tested first because the unsigned subtraction would wrap to a huge length.
  const bool one_batch = to < from || to - from < kPassBatchBytes;
  Channel& channel = one_batch ? static_cast<Channel&>(buffered) : handoff;
  std::thread reader;
  if (one_batch) {
    read_range(channel, session.file.get(), from, to, final, background);
  } else {
    reader = std::thread([&] { read_range(channel, session.file.get(), from, to, final, background); });
  }
  Group group(drive, id, session, background);
  std::vector<chunk::Block> result;
  std::optional<StageError> failed;
  uint64_t end = from;
  Clock::duration last_hold{};
  Clock::time_point last_write{};
  bool first = true;
  while (!failed) {
    std::optional<Batch> batch = channel.take();
    if (!batch) break;
    if (batch->failure) {
      failed = StageError{std::move(batch->failure)};
      break;
    }
    // Leaves the cache to others for a while: after a batch that held the lock for 200 ms, the
    // next write starts no sooner than 100 ms after the last one ended.
    if (!first) std::this_thread::sleep_until(last_write + last_hold / 2);
    first = false;
    const bool more = !batch->last;
    const chunk::Block& tail = batch->chunks.back().block;
    // Worked out before the chunks are moved into write, since tail refers into them. A batch
    // without a failure has at least one chunk, so back() is valid.
    const uint64_t batch_end = tail.offset + tail.len;
    auto held = group.write(std::move(batch->chunks), end, progress);
    last_write = Clock::now();
    if (!held) {
      failed = std::move(held).error();
      break;
    }
    last_hold = *held;
    end = batch_end;
    if (group.written() >= kSettleEvery) {
      auto settled = group.settle(end, progress);
      if (!settled) {
        failed = std::move(settled).error();
        break;
      }
      result.insert(result.end(), settled->begin(), settled->end());
      // After the last batch the caller is not asked here, as only the closing settle is left.
      if (more && !progress(end, 0)) {
        failed = StageError{};
        break;
      }
    }
  }
  // Must come before the join: a reader blocked in send wakes only when its batch is taken or the
  // consumer leaves.
  channel.leave();
  if (reader.joinable()) reader.join();
  // Batches written since the last settle are discarded with the group, never claimed.
  if (failed) return Err(std::move(*failed));
  // A final pass is a commit's, whose install follows at once and flushes the log with it.
  auto settled = group.settle(end, progress, final ? index::ClaimFlush::WithTheInstall : index::ClaimFlush::Now);
  if (!settled) return Err(std::move(settled).error());
  result.insert(result.end(), settled->begin(), settled->end());
  return result;
}

}  // namespace pelk::service
