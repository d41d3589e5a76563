/*
 * Hands out a stored answer piece by piece: replace() loads the queue and take() drains it through
 * an offset into the front message.
 */
#include "smb/server/ipc/pipe_io.h"

#include <algorithm>

namespace pelk::smb {

void PipeIo::replace(std::vector<Bytes> messages) {
  messages_.clear();
  at_ = 0;
  for (Bytes& m : messages) {
    // An empty message would make take() return no bytes, which looks like the end.
    if (!m.empty()) messages_.push_back(std::move(m));
  }
}

PipeAnswer PipeIo::take(uint32_t max) {
  if (messages_.empty()) return {};
  const Bytes& front = messages_.front();
  const size_t n = std::min<size_t>(max, front.size() - at_);
  PipeAnswer out{Bytes(front.begin() + static_cast<ptrdiff_t>(at_), front.begin() + static_cast<ptrdiff_t>(at_ + n)),
                 false};
  at_ += n;
  if (at_ == front.size()) {
    messages_.pop_front();
    at_ = 0;
  } else {
    out.more = true;
  }
  return out;
}

}  // namespace pelk::smb
