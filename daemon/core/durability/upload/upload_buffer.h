// UploadBuffer: turns a drive's dirty blocks into packs and ships them. A pass (drain or flush)
// replays the packs whose PUT may have landed unrecorded, plans fresh packs from the dirty blocks,
// records each one's intent before it leaves, reads and verifies its blocks, hands it to the sink
// on a worker thread of its own, and records each landed pack in the index. The number of packs
// in flight is the tuner's; with a yield set-up it is capped by the pace and the stream ramp, and
// pack bodies are read through the pacer.
//
// A pack's object key is made from its bytes and equal blocks seal to equal bytes, so a replay of
// an intent (the same blocks in the same order) overwrites the same object instead of leaving an
// orphan beside a differently packed one.
//
// Blocks that cannot be read, or whose bytes on disk do not open as the block, are parked for 5
// minutes (or until the stores' attachment changes) and every other block keeps uploading.
//
// Thread-safety: one pass at a time per buffer, on the caller's thread, which holds the drive's
// index; set_stores and the counters may be called from other threads. The tuner, the yield state,
// the parked blocks and the stores each sit behind a lock of their own, never two held at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "daemon/core/cache/counts.h"
#include "daemon/core/durability/upload/payload.h"
#include "daemon/core/durability/upload/plan.h"
#include "daemon/core/durability/upload/shipped.h"
#include "daemon/core/durability/upload/tuner.h"
#include "daemon/core/durability/upload/upload_error.h"
#include "daemon/core/durability/yielding/pacer.h"
#include "daemon/core/durability/yielding/probed.h"
#include "daemon/core/durability/yielding/yield.h"
#include "daemon/core/index/index.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/stores/stores.h"
#include "platform/clock.h"
#include "platform/result.h"

namespace pelk::upload {

// PUTs one pack and answers its object key (the store's prefix, "/" and the BLAKE3 of the bytes),
// or the reason it did not land. Called from several pack workers at once.
using Sink = std::function<Result<std::string, std::string>(const Payload&)>;
// One reading of the link's delay, for the yield controller.
using Probe = std::function<yielding::Probed()>;

using Nanos = int64_t;

// drain holds back a last pack smaller than this, so a quiet drive ships full packs.
inline constexpr uint64_t kDrainTail = 16777216;  // 16 MiB
inline constexpr Nanos kParkedFor = 300'000'000'000;  // 5 minutes

class UploadBuffer {
 public:
  // Opens the drive's block stores (making their folders) and starts with no yield set-up, no
  // queue of shipped blocks, nothing parked and the stream count of PELKOS_UPLOAD_STREAMS.
  // `clock` is monotonic nanoseconds: the parked times, the tuner's windows and, with a yield
  // set-up, the controller's times, the pacer's and the watch thread's period.
  static IoResult<UploadBuffer> open(const std::string& root, const cipher::Key& drive_key,
                                     platform::NanosClock clock = platform::monotonic_nanos);
  UploadBuffer(stores::Stores stores, const cipher::Key& drive_key, StreamCount streams,
               platform::NanosClock clock = platform::monotonic_nanos);
  UploadBuffer(UploadBuffer&&) noexcept;
  UploadBuffer& operator=(UploadBuffer&&) noexcept;
  ~UploadBuffer();

  UploadBuffer with_stores(stores::Stores stores) &&;
  UploadBuffer with_undrained(std::shared_ptr<cache::Undrained> undrained) &&;
  // Paces uploads by the delay they add: `probe` is run every 200 ms by the watch thread of each
  // pass and fed to `initial`, whose pace the pacer enforces.
  UploadBuffer yield_to(Probe probe, yielding::Yield initial) &&;

  // Replaces the block stores; when they are attached differently, every parked block is tried
  // again at once.
  void set_stores(stores::Stores stores);

  // A pass that keeps back a last pack under 16 MiB.
  Result<Shipped, UploadError> drain(index::Index& index, const Sink& sink);
  // A pass that ships everything dirty.
  Result<Shipped, UploadError> flush(index::Index& index, const Sink& sink);
  // A pass whose last pack ships only when it holds at least `min_last` sealed bytes.
  Result<Shipped, UploadError> run(index::Index& index, const Sink& sink, uint64_t min_last);

  // The pacer pack bodies are read through: a sink passes it to the object-store client.
  yielding::Pacer& pacer();
  bool yields() const;

  // Reads, verifies and concatenates one pack's blocks, in order. A block that cannot be read is
  // Unreadable; one whose bytes do not open under its hash, or open to another length, Mismatch.
  static Result<Payload, UploadError> pack(const stores::Stores& stores, const cipher::Cipher& cipher,
                                           const Pack& rows);

  // Leaves the block out of packs for 5 minutes and of the rest of this pass (`skip`).
  void park(const Hash& hash, std::set<Hash>& skip);
  // Says once, until nothing is parked, how many blocks wait and why (`kind`, an errno value).
  void say_waiting(int kind);
  // Whether the block is parked now.
  bool parked(const Hash& hash) const;

 private:
  struct State;
  class Pass;
  friend class Pass;

  // The watch thread of a yielding pass begun at `from`: probes 200 ms of the clock after it and
  // after each reading (2 s while the probe goes unanswered), feeds the controller and applies its
  // outcome to the pacer, until `stop`.
  void watch(Nanos from, std::atomic<bool>& stop, std::mutex& stop_mu, std::condition_variable& stop_cv);

  std::unique_ptr<State> s_;
};

}  // namespace pelk::upload
