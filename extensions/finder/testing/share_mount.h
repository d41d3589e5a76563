// ShareMount: the desktop's SMB client as the file manager's extension meets it, for tests that run
// the real pelk-finder: a FUSE mount of the kind that client makes (fuse.gvfsd-fuse) at a folder,
// holding one folder named for a share as that client names it, showing a folder of this machine, read
// only. pelk-finder finds a drive among the shares in mountinfo and then looks at its items through
// that folder; this serves both without an SMB server behind it. Only root can mount it; every
// account may look inside (allow_other), which the mount's own folder still guards.
//
// Thread-safety: one thread of its own answers the kernel; construct and destroy on one thread.
// The destructor unmounts and joins it.
#pragma once

#include <sys/types.h>

#include <string>
#include <thread>

namespace pelk::finder::testing {

class ShareMount {
 public:
  // Mounts at `at` (an existing folder) a root holding `share` (a folder name such as
  // "smb-share:port=14459,server=127.0.0.1,share=work") showing `shown`; the root is `owner`'s.
  ShareMount(std::string at, std::string share, std::string shown, uid_t owner);
  ~ShareMount();
  ShareMount(const ShareMount&) = delete;
  ShareMount& operator=(const ShareMount&) = delete;

  // Empty once mounted; otherwise why not.
  const std::string& failure() const { return failure_; }

 private:
  void serve();

  std::string at_, share_, shown_;
  uid_t owner_;
  int fd_ = -1;
  bool mounted_ = false;
  std::string failure_;
  std::thread server_;
};

}  // namespace pelk::finder::testing
