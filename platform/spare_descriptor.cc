#include "platform/spare_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace pelk::platform {
namespace {

Fd take_spare() { return Fd(::open("/dev/null", O_RDONLY | O_CLOEXEC)); }

bool pending(int listen_fd) {
  pollfd p{listen_fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

}  // namespace

bool short_of_descriptors(int code) { return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM; }

SpareDescriptor& SpareDescriptor::process() {
  // Never destroyed: listeners on other threads may still shed while the process exits.
  static auto* reserve = new SpareDescriptor();
  return *reserve;
}

SpareDescriptor::SpareDescriptor() { keep(take_spare()); }

void SpareDescriptor::keep(Fd spare) {
  spare_ = std::move(spare);
  held_.store(spare_.valid(), std::memory_order_release);
}

int SpareDescriptor::accept(int listen_fd) {
  std::lock_guard hold(lock_);
  if (!spare_.valid()) keep(take_spare());
  if (!spare_.valid()) {
    // The one descriptor free, if any, is the reserve's to take first; without it no connection
    // could be shed, so none is taken for serving either.
    errno = EMFILE;
    return -1;
  }
  return ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

int SpareDescriptor::shed_pending(int listen_fd) {
  // Held alone from the reserve's close to its taking back, so no open beside takes its number.
  std::lock_guard hold(lock_);
  if (!spare_.valid()) keep(take_spare());
  // Polled first so that the accept never waits, whether or not the socket is non-blocking.
  while (pending(listen_fd)) {
    keep(Fd());
    const int conn = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    keep(take_spare());
    if (conn < 0) return -1;  // no room even so (the reserve was lost), or the peer has gone
    if (spare_.valid()) return conn;  // another descriptor was free: this one can be served
    ::close(conn);
    // The descriptor just closed becomes the reserve again, before anything else takes it.
    keep(take_spare());
  }
  return -1;
}

void SpareDescriptor::refill() {
  std::lock_guard hold(lock_);
  if (!spare_.valid()) keep(take_spare());
}

bool SpareDescriptor::held() {
  std::lock_guard hold(lock_);
  return spare_.valid();
}

}  // namespace pelk::platform
