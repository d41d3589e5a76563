// The hook through which an upload body is read while it is sent, so that background uploads can
// yield the link to reads a person waits for. The pacing itself belongs to the upload buffer; this
// client only registers a body, reads it through the reader it gets back, and drops the reader
// as soon as the body has gone.
//
// Thread-safety: a Pacer is shared by every upload in flight and must be safe to call from many
// threads; one Paced reader is used by one request on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace pelk::s3 {

class Paced {
 public:
  virtual ~Paced() = default;
  // Copies at most min(capacity, 65536) further bytes of the body into out, waiting first as the
  // pacer decides; 0 at the end of the body. Dropping the reader unregisters the body.
  virtual size_t read(uint8_t* out, size_t capacity) = 0;
};

class Pacer {
 public:
  virtual ~Pacer() = default;
  // Registers one upload body (which stays alive until the reader is dropped).
  virtual std::unique_ptr<Paced> body(std::span<const uint8_t> bytes) = 0;
};

// A pacer that never holds anything back: each read hands over the next 65,536 bytes at once.
class UnpacedPacer final : public Pacer {
 public:
  std::unique_ptr<Paced> body(std::span<const uint8_t> bytes) override;
};

}  // namespace pelk::s3
