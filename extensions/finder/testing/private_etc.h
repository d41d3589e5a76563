// PrivateEtc: this process's own /etc, an overlay over the machine's in a mount namespace of the
// process's own, so that what a test writes there (the file naming the module's program, a trust
// file) reaches nothing outside. Made once per process, before any thread; the programs started
// later inherit it. `failure` says why there is none (no namespace or no overlay here).
//
// Thread-safety: construct on the main thread before any other starts.
#pragma once

#include <errno.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <string>

#include "testing/temp_dir.h"

namespace pelk::finder::testing {

struct PrivateEtc {
  pelk::testing::TempDir layers{"etc-layers"};
  std::string failure;
  // `folder`: a folder under /etc to make in the overlay (root's, 0755).
  explicit PrivateEtc(const std::string& folder) {
    const std::string upper = layers.join("upper"), work = layers.join("work");
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      failure = "no mount namespace here";
      return;
    }
    ::mkdir(upper.c_str(), 0755);
    ::mkdir(work.c_str(), 0755);
    const std::string options = "lowerdir=/etc,upperdir=" + upper + ",workdir=" + work;
    if (::mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0) {
      failure = "no overlay on /etc here";
      return;
    }
    ::mkdir(folder.c_str(), 0755);
  }
  ~PrivateEtc() {
    if (failure.empty()) ::umount2("/etc", MNT_DETACH);
  }
};

}  // namespace pelk::finder::testing
