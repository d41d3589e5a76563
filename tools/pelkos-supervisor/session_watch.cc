/*
 * Tells one socket file from another by device, inode and change time, and latches the session as
 * ended once a due look finds the identity different or missing.
 */
#include "tools/pelkos-supervisor/session_watch.h"

#include <sys/stat.h>

namespace pelk::supervisor {

std::optional<SocketIdentity> identityOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return SocketIdentity{st.st_dev, st.st_ino, int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

bool SessionWatch::ended() {
  if (ended_) return true;
  const int64_t now = clock_();
  if (now < due_) return false;
  due_ = now + kPeriodNanos;
  ended_ = !stillOurs();
  return ended_;
}

}  // namespace pelk::supervisor
