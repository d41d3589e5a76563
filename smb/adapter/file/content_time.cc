/*
 * Converts between the two scales by moving the epoch and scaling by 10,000, dropping any part of
 * a millisecond.
 */
#include "smb/adapter/file/content_time.h"

#include <limits>

namespace pelk::smb::adapter {
namespace {

constexpr uint64_t kAllOnes = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kPerMilli = 10'000;

}  // namespace

bool names_a_time(uint64_t filetime) { return filetime != 0 && filetime != kAllOnes && filetime != kAllOnes - 1; }

std::optional<uint64_t> millis_of_filetime(uint64_t filetime) {
  if (!names_a_time(filetime)) return std::nullopt;
  // Unsigned subtraction would wrap without this.
  if (filetime < kUnixEpochAsFiletime) return 0;
  return (filetime - kUnixEpochAsFiletime) / kPerMilli;
}

uint64_t filetime_of_millis(uint64_t millis) {
  uint64_t t = 0;
  if (__builtin_mul_overflow(millis, kPerMilli, &t) || __builtin_add_overflow(t, kUnixEpochAsFiletime, &t)) {
    // This value fails names_a_time, so a saturated time converts back to none.
    return kAllOnes;
  }
  return t;
}

}  // namespace pelk::smb::adapter
