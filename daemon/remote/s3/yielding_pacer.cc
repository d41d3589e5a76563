/*
 * Wraps the reader that the shared pacer makes for a body in the interface the client reads from;
 * reads pass straight through, so any waiting happens in the shared pacer's reader.
 */
#include "daemon/remote/s3/yielding_pacer.h"

namespace pelk::s3 {
namespace {

class YieldingReader final : public Paced {
 public:
  explicit YieldingReader(std::unique_ptr<yielding::Paced> paced) : paced_(std::move(paced)) {}
  size_t read(uint8_t* out, size_t capacity) override { return paced_->read(out, capacity); }

 private:
  std::unique_ptr<yielding::Paced> paced_;  // dropping it unregisters the body
};

}  // namespace

std::unique_ptr<Paced> YieldingPacer::body(std::span<const uint8_t> bytes) {
  return std::make_unique<YieldingReader>(pacer_.body(bytes));
}

}  // namespace pelk::s3
