// LOCK request bodies: a parsed request holds LockCount elements, at least one, each read from its
// own 24 bytes after the 24-byte fixed part.
#include "smb/protocol/messages/fuzz/request_fuzz.h"
#include "smb/protocol/messages/lock.h"

namespace {

uint64_t le(std::span<const uint8_t> b, size_t at, size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= uint64_t{b[at + i]} << (8 * i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  return fuzzing::parse_request<LockRequest>(data, size, false, [](const LockRequest& q, auto body) {
    const size_t n = q.locks.size();
    pelk::fuzz::check(n > 0 && body.size() >= 24 + 24 * n && le(body, 2, 2) == n,
                      "the elements are not the LockCount the body declares");
    for (size_t i = 0; i < n; ++i) {
      const size_t at = 24 + 24 * i;
      const LockElement& l = q.locks[i];
      pelk::fuzz::check(l.offset == le(body, at, 8) && l.length == le(body, at + 8, 8) &&
                            l.flags == le(body, at + 16, 4) && l.reserved == le(body, at + 20, 4),
                        "an element is not the bytes at its place");
    }
  });
}
