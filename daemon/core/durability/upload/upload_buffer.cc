// The upload buffer's parts that outlive a pass: its builders, the parked blocks, reading and
// verifying a pack, and the watch thread of a yielding pass.
#include "daemon/core/durability/upload/upload_buffer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "daemon/core/durability/upload/buffer_state.h"
#include "platform/log.h"

namespace pelk::upload {

IoResult<UploadBuffer> UploadBuffer::open(const std::string& root, const cipher::Key& drive_key,
                                          platform::NanosClock clock) {
  PELK_ASSIGN(stores::Stores stores, stores::Stores::open(root, drive_key));
  return UploadBuffer(std::move(stores), drive_key, stream_count_from_env(), std::move(clock));
}

UploadBuffer::UploadBuffer(stores::Stores stores, const cipher::Key& drive_key, StreamCount streams,
                           platform::NanosClock clock)
    : s_(std::make_unique<State>(std::move(stores), drive_key, streams, std::move(clock))) {}

UploadBuffer::UploadBuffer(UploadBuffer&&) noexcept = default;
UploadBuffer& UploadBuffer::operator=(UploadBuffer&&) noexcept = default;
UploadBuffer::~UploadBuffer() = default;

UploadBuffer UploadBuffer::with_stores(stores::Stores stores) && {
  {
    std::lock_guard lock(s_->stores_mu);
    s_->stores = std::move(stores);
  }
  return std::move(*this);
}

UploadBuffer UploadBuffer::with_undrained(std::shared_ptr<cache::Undrained> undrained) && {
  s_->undrained = std::move(undrained);
  return std::move(*this);
}

UploadBuffer UploadBuffer::yield_to(Probe probe, yielding::Yield initial) && {
  s_->probe = std::move(probe);
  std::lock_guard lock(s_->yield_mu);
  s_->yield.emplace(std::move(initial));
  return std::move(*this);
}

void UploadBuffer::set_stores(stores::Stores stores) {
  bool moved;
  {
    std::lock_guard lock(s_->stores_mu);
    moved = !stores::Stores::same_attachment(s_->stores, stores);
    s_->stores = std::move(stores);
  }
  if (moved) {
    std::lock_guard lock(s_->parked_mu);
    s_->parked.clear();
  }
}

yielding::Pacer& UploadBuffer::pacer() { return s_->pacer; }
bool UploadBuffer::yields() const { return s_->probe != nullptr; }

void UploadBuffer::park(const Hash& hash, std::set<Hash>& skip) {
  skip.insert(hash);
  const Nanos now = s_->clock();
  std::lock_guard lock(s_->parked_mu);
  s_->parked[hash] = now;
}

bool UploadBuffer::parked(const Hash& hash) const {
  std::lock_guard lock(s_->parked_mu);
  return s_->parked.contains(hash);
}

void UploadBuffer::say_waiting(int kind) {
  if (s_->waiting_said.exchange(true)) return;
  size_t n;
  {
    std::lock_guard lock(s_->parked_mu);
    n = s_->parked.size();
  }
  if (kind == ENOTCONN) {
    log_line("pelkos-core: " + std::to_string(n) +
             " block(s) of unsent saves are on this drive's storage disk, which is not connected; they upload "
             "once it is back, and every other save uploads meanwhile");
  } else {
    log_line("pelkos-core: " + std::to_string(n) + " block(s) of unsent saves could not be read (" +
             kind_description(kind) +
             "); they are tried again in 5 minutes or when the drive's disks change, and every other save "
             "uploads meanwhile");
  }
}

Result<Payload, UploadError> UploadBuffer::pack(const stores::Stores& stores, const cipher::Cipher& cipher,
                                                const Pack& rows) {
  Payload p;
  uint64_t size = 0;
  for (const index::ObjectRow& r : rows) size += r.len + kSealOverhead;
  p.bytes.reserve(size);
  p.blocks.reserve(rows.size());
  for (const index::ObjectRow& r : rows) {
    auto sealed = stores.read(r.hash);
    if (!sealed) return Err(UploadError(UploadError::Unreadable{sealed.error().code, r.hash}));
    const auto bytes = platform::as_bytes(*sealed);
    auto opened = cipher.open(r.hash, bytes);
    // The plaintext only proves the sealed bytes are the block's; it is not kept.
    if (!opened || opened->size() != r.len) return Err(UploadError(UploadError::Mismatch{r.hash}));
    const uint64_t offset = p.bytes.size();
    p.bytes.insert(p.bytes.end(), bytes.begin(), bytes.end());
    p.blocks.push_back(PackedBlock{r.hash, offset, r.len, static_cast<uint32_t>(bytes.size())});
  }
  return p;
}

void UploadBuffer::watch(Nanos from, std::atomic<bool>& stop, std::mutex& stop_mu, std::condition_variable& stop_cv) {
  // The probe's period runs on the buffer's clock, from the start of the pass and then from each
  // reading, like every other time the buffer keeps. Between two looks at the clock the thread
  // waits for what is left of the period as real time, one step at most, or until the pass stops.
  constexpr Nanos kStep = 200'000'000;  // 200 ms
  constexpr Nanos kLostStep = 10 * kStep;
  while (true) {
    Nanos period;
    {
      std::lock_guard lock(s_->yield_mu);
      // A probe that keeps getting no answer is asked less often.
      period = s_->yield->lost_in_a_row() > 4 ? kLostStep : kStep;
    }
    const Nanos due = from + period;
    for (Nanos now = s_->clock(); now < due; now = s_->clock()) {
      std::unique_lock lock(stop_mu);
      const auto wait = std::chrono::nanoseconds(std::min(due - now, kStep));
      if (stop_cv.wait_for(lock, wait, [&] { return stop.load(); })) return;
    }
    if (stop.load()) return;
    const yielding::Probed probed = s_->probe();
    std::lock_guard lock(s_->yield_mu);
    yielding::Yield& y = *s_->yield;
    from = s_->clock();
    if (auto said = y.observe(from, probed, s_->pacer.total_read())) log_line("pelkos: " + *said);
    s_->pacer.apply(y.pace().has_value(), y.pace().value_or(0), y.pause_end());
  }
}

}  // namespace pelk::upload
