// PipeIo: the answer a pipe holds for its client to read, as the messages (PDUs) it was written
// in, and how far the reading has come. A read gives the next bytes of one message, never more
// than is left of it, so each message can be read whole with one read of its size or more.
// Not thread-safe; the pipe handle keeps it behind its own lock.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "smb/server/backend/handle.h"

namespace pelk::smb {

class PipeIo {
 public:
  // Drops whatever was left unread and holds `messages` from their start.
  void replace(std::vector<Bytes> messages);
  // Up to `max` bytes of the message being read, from where the last read stopped; `more` when
  // that message has bytes left after them. Nothing left: empty bytes.
  PipeAnswer take(uint32_t max);
  bool empty() const { return messages_.empty(); }

 private:
  std::deque<Bytes> messages_;
  size_t at_ = 0;  // into the front message
};

}  // namespace pelk::smb
