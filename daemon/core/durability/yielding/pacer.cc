#include "daemon/core/durability/yielding/pacer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace pelk::yielding {
namespace {

constexpr size_t kChunk = 65536;
// Every body may take this long at most, whatever the pace: one that falls behind raises the rate.
constexpr double kWindowSeconds = 150.0;
// The burst the budget allows: 50 ms of the rate, or one chunk when that is more.
constexpr double kBurstSeconds = 0.05;
constexpr Nanos kLongestWait = 60'000'000'000;

double burst(double rate) { return std::max(rate * kBurstSeconds, static_cast<double>(kChunk)); }

// The gate-clock time `bytes` take at `rate`, rounded up to whole nanoseconds.
Nanos time_for(double bytes, double rate) {
  if (rate <= 0) return 1'000'000'000;  // no rate yet: look again in a second
  return std::max<Nanos>(1, static_cast<Nanos>(std::ceil(bytes / rate * 1e9)));
}

}  // namespace

Paced::~Paced() { pacer_.drop(*this); }

size_t Paced::read(uint8_t* out, size_t capacity) { return pacer_.read(*this, out, capacity); }

Pacer::Pacer(platform::NanosClock clock, std::optional<std::chrono::nanoseconds> recheck_every)
    : clock_(std::move(clock)), recheck_every_(recheck_every) {}

std::unique_ptr<Paced> Pacer::body(std::span<const uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  // The budget earned so far is earned at the rate of the bodies that were there.
  const Nanos t = clock_locked().first;
  const uint64_t seq = next_seq_++;
  gate_.bodies.push_back(Body{seq, bytes.size(), t});
  return std::unique_ptr<Paced>(new Paced(*this, bytes, seq));
}

void Pacer::apply(bool enabled, double rate, std::optional<Nanos> pause_end) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    const Nanos t = clock_locked().first;
    if (!gate_.enabled) gate_.budget = enabled ? burst(rate) : 0;
    gate_.enabled = enabled;
    gate_.pace = rate;
    if (enabled) gate_.budget = std::min(gate_.budget, burst(rate_locked(t)));
    pause_end_ = pause_end;
  }
  cv_.notify_all();
}

uint64_t Pacer::total_read() const {
  std::lock_guard<std::mutex> lock(mu_);
  return total_read_;
}

bool Pacer::take_held_back() {
  std::lock_guard<std::mutex> lock(mu_);
  return std::exchange(held_back_, false);
}

double Pacer::rate_locked(Nanos t) const {
  double needed = 0;
  for (const Body& body : gate_.bodies) {
    double left = kWindowSeconds - static_cast<double>(t - body.start) / 1e9;
    if (left < 1.0) left = 1.0;
    needed = std::max(needed, static_cast<double>(body.remaining) / left);
  }
  return std::max(gate_.pace, needed * static_cast<double>(gate_.bodies.size()));
}

std::pair<Nanos, double> Pacer::clock_locked() {
  Nanos t = clock_();
  if (gate_.last) t = std::max(t, *gate_.last);
  double rate = gate_.pace;
  if (gate_.enabled) {
    rate = rate_locked(t);
    if (gate_.last) {
      gate_.budget += rate * (static_cast<double>(t - *gate_.last) / 1e9);
      gate_.budget = std::min(gate_.budget, burst(rate));
    }
  }
  gate_.last = t;
  return {t, rate};
}

void Pacer::wait_locked(std::unique_lock<std::mutex>& lock, Nanos t, Nanos until) {
  // However far away the deadline (a pause may be set to end at any time), a reader looks again
  // within a minute, which also keeps the real-time deadline from overflowing.
  std::chrono::nanoseconds wait(std::clamp<Nanos>(until - t, 1, kLongestWait));
  if (recheck_every_) wait = std::min(wait, *recheck_every_);
  cv_.wait_for(lock, wait);
}

size_t Pacer::read(Paced& reader, uint8_t* out, size_t capacity) {
  const size_t chunk = std::min({capacity, reader.rest_.size(), kChunk});
  if (chunk == 0) return 0;
  {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      const auto [t, rate] = clock_locked();
      Nanos until = 0;
      if (pause_end_ && t < *pause_end_) {
        until = *pause_end_;
      } else if (gate_.enabled) {
        if (!turns_.empty() && turns_.front() != reader.seq_) {
          until = t + time_for(static_cast<double>(kChunk), rate);
        } else if (gate_.budget < static_cast<double>(chunk)) {
          until = t + time_for(static_cast<double>(chunk) - gate_.budget, rate);
        } else {
          gate_.budget -= static_cast<double>(chunk);
          break;
        }
      } else {
        break;
      }
      if (std::find(turns_.begin(), turns_.end(), reader.seq_) == turns_.end()) turns_.push_back(reader.seq_);
      held_back_ = true;
      wait_locked(lock, t, until);
    }
    if (auto it = std::find(turns_.begin(), turns_.end(), reader.seq_); it != turns_.end()) turns_.erase(it);
    for (Body& body : gate_.bodies) {
      if (body.seq == reader.seq_) body.remaining -= std::min<uint64_t>(body.remaining, chunk);
    }
    total_read_ += chunk;
  }
  cv_.notify_all();
  std::memcpy(out, reader.rest_.data(), chunk);
  reader.rest_ = reader.rest_.subspan(chunk);
  return chunk;
}

void Pacer::drop(const Paced& reader) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    std::erase_if(gate_.bodies, [&](const Body& body) { return body.seq == reader.seq_; });
    std::erase(turns_, reader.seq_);
  }
  cv_.notify_all();
}

}  // namespace pelk::yielding
