// YieldingPacer: lets the client read upload bodies through the upload buffer's shared pacer, so
// that every body a PUT sends moves at the pace the delay controller set and waits out its pauses.
//
// Thread-safety: as the shared pacer's; the adapter keeps no state of its own.
#pragma once

#include <memory>
#include <span>

#include "daemon/core/durability/yielding/pacer.h"
#include "daemon/remote/s3/pacer.h"

namespace pelk::s3 {

class YieldingPacer final : public Pacer {
 public:
  // The shared pacer must outlive the adapter and every reader it hands out.
  explicit YieldingPacer(yielding::Pacer& pacer) : pacer_(pacer) {}
  std::unique_ptr<Paced> body(std::span<const uint8_t> bytes) override;

 private:
  yielding::Pacer& pacer_;
};

}  // namespace pelk::s3
