#include "smb/adapter/link/local_failure.h"

#include <time.h>
#include <unistd.h>

#include <atomic>

#include <fmt/format.h>

#include "platform/log.h"

namespace pelk::smb::adapter {
namespace {

uint64_t wall_nanos() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec < 0) return 0;
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}

// The process's tag: its id and the time of first use, mixed so that two processes started
// together still differ.
uint64_t process_tag() {
  static const uint64_t tag = [] {
    uint64_t x = (static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull) ^ wall_nanos();
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x & 0xFFFFFF;
  }();
  return tag;
}

std::atomic<uint64_t> failures{0};

}  // namespace

std::string error_text(const SmbError& error) {
  return error.kind() == SmbError::Io ? error.io_text() : error.display();
}

SmbError local_failure(uint8_t op, std::string_view failure_class, const SmbError& error) {
  const uint64_t id = (process_tag() << 24) | (failures.fetch_add(1) & 0xFFFFFF);
  const std::string hex = fmt::format("{:012x}", id);
  const std::string text = error_text(error);
  log_line(fmt::format("pelkos-smb: op {} FAILED [op={} class={}]: {}", op, hex, failure_class, text));
  return SmbError::io(SmbError::IoKind::Other, fmt::format("{} [op {}, class {}]", text, hex, failure_class));
}

}  // namespace pelk::smb::adapter
