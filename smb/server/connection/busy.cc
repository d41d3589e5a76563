/*
 * Pairs each request_began with one request_ended: holding the backend pointer marks the request
 * as open, so a null or moved-from guard reports nothing.
 */
#include "smb/server/connection/busy.h"

namespace pelk::smb {

Busy::Busy(std::shared_ptr<ShareBackend> backend) : backend_(std::move(backend)) {
  if (backend_) backend_->request_began();
}

Busy::~Busy() { end(); }

Busy& Busy::operator=(Busy&& other) noexcept {
  if (this != &other) {
    // Ends this guard's own request before its pointer is overwritten.
    end();
    backend_ = std::move(other.backend_);
  }
  return *this;
}

void Busy::end() {
  if (auto b = std::move(backend_)) b->request_ended();
}

}  // namespace pelk::smb
