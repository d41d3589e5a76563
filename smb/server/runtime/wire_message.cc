/*
 * Gathers a message's byte pieces by move, keeps their total size, and copies them into one buffer
 * on request.
 */
#include "smb/server/runtime/wire_message.h"

namespace pelk::smb {

void WireMessage::append(Piece piece) {
  if (piece.empty()) return;
  size_ += piece.size();
  pieces_.push_back(std::move(piece));
}

WireMessage::Piece WireMessage::flatten() const {
  Piece out;
  out.reserve(size_);
  for (const Piece& p : pieces_) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace pelk::smb
