// Stand-in definitions of the pacing interfaces so that their users link before the pacing itself
// lands: an unpaced pacer that never holds a read, a controller that never paces, and a priority
// change that does nothing. Replaced wholesale by the real sources.
#include <algorithm>
#include <cstring>
#include <utility>

#include "daemon/core/durability/yielding/pacer.h"
#include "daemon/core/durability/yielding/priority.h"
#include "daemon/core/durability/yielding/yield.h"

namespace pelk::yielding {

void lower_thread_priority() {}

Pacer::Pacer(platform::NanosClock clock) : clock_(std::move(clock)) {}

std::unique_ptr<Paced> Pacer::body(std::span<const uint8_t> bytes) {
  std::lock_guard lock(mu_);
  return std::unique_ptr<Paced>(new Paced(*this, bytes, next_seq_++));
}

void Pacer::apply(bool enabled, double rate, std::optional<Nanos> pause_end) {
  std::lock_guard lock(mu_);
  gate_.enabled = enabled;
  gate_.pace = rate;
  pause_end_ = pause_end;
}

uint64_t Pacer::total_read() const {
  std::lock_guard lock(mu_);
  return total_read_;
}

bool Pacer::take_held_back() {
  std::lock_guard lock(mu_);
  return std::exchange(held_back_, false);
}

size_t Pacer::read(Paced& reader, uint8_t* out, size_t capacity) {
  size_t n = std::min({capacity, size_t{65536}, reader.rest_.size()});
  std::memcpy(out, reader.rest_.data(), n);
  reader.rest_ = reader.rest_.subspan(n);
  std::lock_guard lock(mu_);
  total_read_ += n;
  return n;
}

void Pacer::drop(const Paced&) {}

size_t Paced::read(uint8_t* out, size_t capacity) { return pacer_.read(*this, out, capacity); }
Paced::~Paced() { pacer_.drop(*this); }

std::optional<std::string> Yield::expire(Nanos now) {
  last_seen_ = now;
  return std::exchange(pending_, std::nullopt);
}
std::optional<std::string> Yield::observe(Nanos now, const Probed&, uint64_t) { return expire(now); }
std::optional<std::string> Yield::begin(Nanos now) { return expire(now); }
std::optional<Nanos> Yield::pause_end() const { return std::nullopt; }
void Yield::release_ramp(std::string message) {
  ramp_.deadline.reset();
  ramp_released_ = true;
  pending_ = std::move(message);
}

}  // namespace pelk::yielding
