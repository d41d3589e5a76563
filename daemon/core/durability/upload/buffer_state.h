// What an upload buffer keeps across passes, each part behind its own lock. Private to the
// buffer's sources.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "daemon/core/durability/upload/upload_buffer.h"

namespace pelk::upload {

struct UploadBuffer::State {
  State(stores::Stores stores, const cipher::Key& key, StreamCount streams, platform::NanosClock clock)
      : stores(std::move(stores)), cipher(key), tuner(streams), pacer(clock), clock(std::move(clock)) {}

  mutable std::mutex stores_mu;
  stores::Stores stores;  // guarded by stores_mu
  const cipher::Cipher cipher;

  std::mutex tuner_mu;
  Tuner tuner;  // guarded by tuner_mu

  yielding::Pacer pacer;
  // With a yield set-up: the probe, and the controller behind yield_mu.
  Probe probe;
  std::mutex yield_mu;
  std::optional<yielding::Yield> yield;

  mutable std::mutex parked_mu;
  std::map<Hash, Nanos> parked;  // block -> when it was parked; guarded by parked_mu
  std::atomic<bool> waiting_said{false};

  std::shared_ptr<cache::Undrained> undrained;
  platform::NanosClock clock;

  stores::Stores stores_now() const {
    std::lock_guard lock(stores_mu);
    return stores;
  }
};

}  // namespace pelk::upload
