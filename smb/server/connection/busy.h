// Busy: tells a share's backend that a request on it is under way, from the moment the reader
// takes the frame until the frame is done or dropped unrun. Thread-safe: the guard may end on any
// thread; the backend's calls must not wait.
#pragma once

#include <memory>

#include "smb/server/backend/share_backend.h"

namespace pelk::smb {

class Busy {
 public:
  // Calls request_began on the backend.
  explicit Busy(std::shared_ptr<ShareBackend> backend);
  ~Busy();
  Busy(Busy&& other) noexcept = default;
  Busy& operator=(Busy&& other) noexcept;
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  void end();
  std::shared_ptr<ShareBackend> backend_;
};

}  // namespace pelk::smb
