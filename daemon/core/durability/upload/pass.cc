// One pass of the upload buffer: the cycles that start pack workers, and the handling of what
// each worker sends back.
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "daemon/core/durability/upload/buffer_state.h"
#include "daemon/core/durability/yielding/priority.h"
#include "platform/crypto.h"
#include "platform/fault_point.h"
#include "platform/log.h"
#include "platform/threads.h"

namespace pelk::upload {
namespace {

// How far beyond what a pass already holds one read of the dirty blocks reaches.
constexpr uint32_t kDirtySlice = 4096;
// A yielding pass looks at the pace and the ramp at least this often while packs are in flight.
constexpr auto kYieldingWait = std::chrono::milliseconds(200);

// One pack worker's answer.
struct Outcome {
  uint64_t worker = 0;
  Pack rows;
  int64_t epoch = 0;
  // The object key and the pack (its bytes let go once sent), or why it did not land.
  Result<std::pair<std::string, Payload>, UploadError> landed = Err(UploadError(UploadError::Sink{}));
  uint64_t bytes = 0;
  Nanos took = 0;
  bool fresh = false;
};

// Pack workers hand their outcome to the cycle loop through this; each sends exactly one.
class Channel {
 public:
  void send(Outcome o) {
    {
      std::lock_guard lock(mu_);
      queue_.push_back(std::move(o));
    }
    cv_.notify_one();
  }
  // The next outcome; with a bound, none when nothing came within it.
  std::optional<Outcome> receive(std::optional<std::chrono::milliseconds> bound) {
    std::unique_lock lock(mu_);
    auto ready = [&] { return !queue_.empty(); };
    if (bound) {
      if (!cv_.wait_for(lock, *bound, ready)) return std::nullopt;
    } else {
      cv_.wait(lock, ready);
    }
    Outcome o = std::move(queue_.front());
    queue_.pop_front();
    return o;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Outcome> queue_;
};

std::vector<index::Placement> placements_of(const Payload& p) {
  std::vector<index::Placement> out;
  out.reserve(p.blocks.size());
  for (const PackedBlock& b : p.blocks) out.push_back(index::Placement{b.hash, b.offset, b.sealed_len});
  return out;
}

}  // namespace

class UploadBuffer::Pass {
 public:
  Pass(UploadBuffer& buffer, index::Index& index, const Sink& sink, uint64_t min_last)
      : b_(buffer), s_(*buffer.s_), ix_(index), sink_(sink), min_last_(min_last) {}

  Result<Shipped, UploadError> run() {
    auto taken = ix_.take_intents();
    if (!taken) return Err(UploadError(UploadError::Index{taken.error()}));
    if (taken->discarded != 0) {
      log_line("pelkos-core: " + std::to_string(taken->discarded) +
               " unrecorded payload(s) can no longer be replayed exactly (their objects changed); any that landed "
               "are orphans in the bucket until a listing finds them");
    }
    for (const Pack& group : taken->groups) {
      for (const index::ObjectRow& r : group) claimed_.insert(r.hash);
      replays_.push_back(group);
    }
    {
      const Nanos now = s_.clock();
      std::lock_guard lock(s_.parked_mu);
      std::erase_if(s_.parked, [&](const auto& p) { return now - p.second >= kParkedFor; });
      if (s_.parked.empty()) s_.waiting_said.store(false);
      for (const auto& [hash, at] : s_.parked) skip_.insert(hash);
    }

    std::atomic<bool> stop{false};
    std::mutex stop_mu;
    std::condition_variable stop_cv;
    std::optional<std::thread> watcher;
    if (b_.yields()) {
      Nanos begun;
      {
        std::lock_guard lock(s_.yield_mu);
        yielding::Yield& y = *s_.yield;
        begun = s_.clock();
        if (auto said = y.begin(begun)) log_line("pelkos: " + *said);
        s_.pacer.apply(y.pace().has_value(), y.pace().value_or(0), y.pause_end());
      }
      auto started = platform::start_thread([&, begun] { b_.watch(begun, stop, stop_mu, stop_cv); });
      // Without its watch the pass still uploads; the pace just stays where the pass began.
      if (started) watcher.emplace(std::move(*started));
    }

    cycles();

    {
      std::lock_guard lock(stop_mu);
      stop.store(true);
    }
    stop_cv.notify_all();
    if (watcher) watcher->join();
    // Packs still in flight when an index error ended the pass finish their PUTs unrecorded.
    while (in_flight_ > 0) settle(*channel_.receive(std::nullopt));

    if (index_error_) return Err(std::move(*index_error_));
    if (first_error_) return Err(std::move(*first_error_));
    return shipped_;
  }

 private:
  // The stream count this cycle may use.
  uint64_t streams() {
    uint64_t count;
    {
      std::lock_guard lock(s_.tuner_mu);
      count = s_.tuner.streams();
    }
    if (!b_.yields()) return count;
    uint64_t cap = count;
    {
      std::lock_guard lock(s_.yield_mu);
      yielding::Yield& y = *s_.yield;
      if (auto pace = y.pace()) {
        // As many full packs as the pace moves in a minute.
        cap = std::clamp<uint64_t>(static_cast<uint64_t>(*pace * 60 / static_cast<double>(kPackBytes)), 1, count);
      } else if (auto deadline = y.ramp().deadline) {
        if (s_.clock() < *deadline) {
          cap = std::min<uint64_t>(y.ramp().count, count);
        } else {
          y.release_ramp("upload stream ramp released at " + std::to_string(y.ramp().count) + " after " +
                         std::to_string(2) + " s without a clear reading; running the tuner's count");
        }
      }
    }
    if (cap < count) {
      std::lock_guard lock(s_.tuner_mu);
      s_.tuner.disturb();
    }
    return cap;
  }

  void cycles() {
    while (true) {
      const uint64_t count = streams();
      if (in_flight_ < count && !stopped_ && !index_error_) {
        const uint64_t room = count - in_flight_;
        std::vector<std::pair<Pack, bool>> collected;
        auto epoch = ix_.shipment_epoch();
        if (!epoch) return fail_index(epoch.error());
        epoch_ = *epoch;
        while (!replays_.empty() && collected.size() < room) {
          collected.emplace_back(std::move(replays_.front()), false);
          replays_.pop_front();
        }
        if (collected.size() < room) {
          auto fresh = plan_fresh(room - collected.size());
          if (!fresh) return;
          for (Pack& p : *fresh) {
            if (auto r = ix_.record_intent(p); !r) return fail_index(r.error());
            collected.emplace_back(std::move(p), true);
          }
        }
        if (collected.size() < room) {
          std::lock_guard lock(s_.tuner_mu);
          s_.tuner.disturb();
        }
        for (auto& [rows, fresh] : collected) start(std::move(rows), fresh);
      }
      if (in_flight_ == 0) return;
      auto got = channel_.receive(b_.yields() ? std::optional(kYieldingWait) : std::nullopt);
      if (!got) continue;
      handle(std::move(*got));
      if (index_error_) return;
    }
  }

  // Fresh packs for at most `most` streams; none (with the error kept) when the index failed.
  std::optional<std::vector<Pack>> plan_fresh(size_t most) {
    auto dirty = ix_.dirty_objects(kDirtySlice + static_cast<uint32_t>(skip_.size() + claimed_.size()));
    if (!dirty) {
      fail_index(dirty.error());
      return std::nullopt;
    }
    std::vector<index::ObjectRow> rows;
    rows.reserve(dirty->size());
    for (const index::ObjectRow& r : *dirty) {
      if (!claimed_.contains(r.hash) && !skip_.contains(r.hash)) rows.push_back(r);
    }
    const stores::Stores stores = s_.stores_now();
    if (stores.disk_away || stores.previous_state == stores::PreviousState::Away) {
      size_t before;
      {
        std::lock_guard lock(s_.parked_mu);
        before = s_.parked.size();
      }
      std::erase_if(rows, [&](const index::ObjectRow& r) {
        if (stores.locate(r.hash)) return false;
        b_.park(r.hash, skip_);
        return true;
      });
      size_t after;
      {
        std::lock_guard lock(s_.parked_mu);
        after = s_.parked.size();
      }
      if (after > before) b_.say_waiting(ENOTCONN);
    }
    return plan(rows, most, min_last_);
  }

  void start(Pack rows, bool fresh) {
    for (const index::ObjectRow& r : rows) claimed_.insert(r.hash);
    const uint64_t id = next_worker_++;
    ++in_flight_;
    auto body = [this, id, rows, fresh, epoch = epoch_, stores = s_.stores_now()]() mutable {
      yielding::lower_thread_priority();
      Outcome o;
      o.worker = id;
      o.epoch = epoch;
      o.fresh = fresh;
      const Nanos began = s_.clock();
      auto built = UploadBuffer::pack(stores, s_.cipher, rows);
      if (!built) {
        o.landed = Err(std::move(built).error());
      } else {
        auto key = sink_(*built);
        o.bytes = built->bytes.size();
        if (!key) {
          o.landed = Err(UploadError(UploadError::Sink{std::move(key).error()}));
        } else {
          // Only the table is needed from here on; the bytes are let go at once.
          MappedBytes().swap(built->bytes);
          o.landed = std::make_pair(std::move(*key), std::move(*built));
        }
      }
      o.took = s_.clock() - began;
      o.rows = std::move(rows);
      channel_.send(std::move(o));
    };
    auto thread = platform::start_thread(body);
    if (!thread) {
      Outcome o;
      o.worker = id;
      o.rows = std::move(rows);
      o.epoch = epoch_;
      o.fresh = fresh;
      o.landed = Err(UploadError(UploadError::Io{IoError::other(thread.error())}));
      channel_.send(std::move(o));
      return;
    }
    workers_.emplace(id, std::move(*thread));
  }

  // Joins the worker that sent `o` and lets its blocks be planned again.
  void settle(const Outcome& o) {
    if (auto w = workers_.find(o.worker); w != workers_.end()) {
      w->second.join();
      workers_.erase(w);
    }
    for (const index::ObjectRow& r : o.rows) claimed_.erase(r.hash);
    --in_flight_;
  }

  void handle(Outcome o) {
    settle(o);
    if (!o.landed) {
      const UploadError& e = o.landed.error();
      if (const auto* u = e.as<UploadError::Unreadable>()) {
        b_.park(u->hash, skip_);
        if (!o.fresh) {
          // The replay must stay whole, and parking keeps its blocks out of fresh packs.
          for (const index::ObjectRow& r : o.rows) b_.park(r.hash, skip_);
        } else if (auto r = ix_.give_up_intent(o.rows); !r) {
          return fail_index(r.error());
        }
        b_.say_waiting(u->kind);
        return;
      }
      if (const auto* m = e.as<UploadError::Mismatch>()) {
        // A replay can never send these bytes again, so its intent goes too; the rest of the pack
        // ships in fresh packs of this pass, which goes on.
        b_.park(m->hash, skip_);
        log_line("pelkos-core: block " + platform::to_hex(m->hash) +
                 " of an unsent save does not match its hash on disk; it is tried again in 5 minutes, and every "
                 "other save uploads meanwhile");
        if (auto r = ix_.give_up_intent(o.rows); !r) return fail_index(r.error());
        if (!first_error_) first_error_ = e;
        return;
      }
      {
        std::lock_guard lock(s_.tuner_mu);
        s_.tuner.open_window(s_.clock());
        s_.tuner.failed();
        s_.tuner.close(s_.clock());
      }
      if (!first_error_) first_error_ = e;
      stopped_ = true;
      return;
    }
    auto& [key, payload] = *o.landed;
    {
      const Nanos now = s_.clock();
      // A pack held back by the pace did not measure what the streams can carry.
      const bool held_back = s_.pacer.take_held_back();
      std::lock_guard lock(s_.tuner_mu);
      if (held_back) s_.tuner.disturb();
      s_.tuner.open_window(now - o.took);
      s_.tuner.finished(o.bytes, o.took);
      s_.tuner.close(now);
    }
    PELK_FAULT_POINT("upload.landed");
    auto recorded = ix_.commit_shipment(key, placements_of(payload), o.epoch);
    if (!recorded) return fail_index(recorded.error());
    if (!*recorded) {
      log_line("pelkos-core: payload " + key +
               " landed after GC forgot a payload, so it may name the deleted object; not recorded, and its " +
               std::to_string(payload.blocks.size()) + " objects ship again");
      return;
    }
    if (s_.undrained) {
      std::vector<cache::Shipped> sent;
      sent.reserve(payload.blocks.size());
      for (const PackedBlock& blk : payload.blocks) sent.push_back(cache::Shipped{blk.hash, blk.len});
      s_.undrained->push(sent);
    }
    shipped_.packs += 1;
    shipped_.blocks += payload.blocks.size();
    shipped_.bytes += o.bytes;
  }

  void fail_index(const index::IndexError& e) {
    if (!index_error_) index_error_ = UploadError(UploadError::Index{e});
  }

  UploadBuffer& b_;
  UploadBuffer::State& s_;
  index::Index& ix_;
  const Sink& sink_;
  const uint64_t min_last_;

  std::set<Hash> claimed_;
  std::set<Hash> skip_;
  std::deque<Pack> replays_;
  int64_t epoch_ = 0;
  Channel channel_;
  std::unordered_map<uint64_t, std::thread> workers_;
  uint64_t next_worker_ = 0;
  uint64_t in_flight_ = 0;
  bool stopped_ = false;
  std::optional<UploadError> first_error_;
  std::optional<UploadError> index_error_;
  Shipped shipped_;
};

Result<Shipped, UploadError> UploadBuffer::run(index::Index& index, const Sink& sink, uint64_t min_last) {
  return Pass(*this, index, sink, min_last).run();
}

Result<Shipped, UploadError> UploadBuffer::drain(index::Index& index, const Sink& sink) {
  return run(index, sink, kDrainTail);
}

Result<Shipped, UploadError> UploadBuffer::flush(index::Index& index, const Sink& sink) { return run(index, sink, 1); }

}  // namespace pelk::upload
