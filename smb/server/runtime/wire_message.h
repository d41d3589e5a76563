// WireMessage: one encoded SMB2 message, or the joined responses of one frame, as the writer
// sends it: byte pieces written in order as the payload of one Direct-TCP frame. A READ's data is
// a piece of its own, the buffer its backend filled, so no byte of it is copied on its way to the
// socket; everything else is one piece.
//
// Thread-safety: a value; one owner at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace pelk::smb {

class WireMessage {
 public:
  using Piece = std::vector<uint8_t>;

  WireMessage() = default;
  // A message that is one piece.
  WireMessage(Piece whole) { append(std::move(whole)); }  // NOLINT: a message of bytes is a message
  WireMessage(std::initializer_list<uint8_t> bytes) : WireMessage(Piece(bytes)) {}

  // Appends a piece after the others; an empty one is not kept.
  void append(Piece piece);

  std::span<const Piece> pieces() const { return pieces_; }
  // The first piece, where the first header lies; empty for an empty message.
  std::span<uint8_t> first() { return pieces_.empty() ? std::span<uint8_t>() : std::span<uint8_t>(pieces_.front()); }
  std::span<const uint8_t> first() const {
    return pieces_.empty() ? std::span<const uint8_t>() : std::span<const uint8_t>(pieces_.front());
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The message as one buffer (for tests, captures and logs; the writer never makes it).
  Piece flatten() const;

  friend bool operator==(const WireMessage& a, const WireMessage& b) { return a.flatten() == b.flatten(); }

 private:
  std::vector<Piece> pieces_;
  size_t size_ = 0;
};

}  // namespace pelk::smb
