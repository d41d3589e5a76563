/*
 * Hands an upload body over straight from the caller's memory, advancing a view by up to 65,536
 * bytes a read.
 */
#include "daemon/remote/s3/pacer.h"

#include <algorithm>
#include <cstring>

namespace pelk::s3 {

namespace {

class UnpacedReader final : public Paced {
 public:
  explicit UnpacedReader(std::span<const uint8_t> bytes) : left_(bytes) {}
  size_t read(uint8_t* out, size_t capacity) override {
    // Given ample capacity, a 100,000-byte body yields 65,536, then 34,464, then 0.
    const size_t n = std::min({capacity, left_.size(), size_t{65536}});
    if (n > 0) std::memcpy(out, left_.data(), n);
    left_ = left_.subspan(n);
    return n;
  }

 private:
  std::span<const uint8_t> left_;
};

}  // namespace

std::unique_ptr<Paced> UnpacedPacer::body(std::span<const uint8_t> bytes) {
  return std::make_unique<UnpacedReader>(bytes);
}

}  // namespace pelk::s3
