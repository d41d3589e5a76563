/*
 * Both functions reach one set-once cell, a function-local static built on first use, whichever of
 * them runs first; an unset cell gives a null pointer, answered as no value.
 */
#include "smb/adapter/landing/bench_commit_delay.h"

#include "smb/server/runtime/set_once.h"

namespace pelk::smb::adapter {
namespace {

SetOnce<std::chrono::nanoseconds>& cell() {
  static SetOnce<std::chrono::nanoseconds> delay;
  return delay;
}

}  // namespace

bool set_bench_commit_delay(std::chrono::nanoseconds delay) { return cell().set(delay); }

std::optional<std::chrono::nanoseconds> bench_commit_delay() {
  const std::chrono::nanoseconds* delay = cell().get();
  if (!delay) return std::nullopt;
  return *delay;
}

}  // namespace pelk::smb::adapter
