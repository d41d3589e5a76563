// The index connection each kind of tree question is asked on, taken with its lock: listings and
// lookups on `reads`, walks of the whole drive on `queries`, files-here pages on `here`, and every
// change on the main connection under the lock every write of the daemon takes. A drive opened
// without the further connections asks the main one for everything.
#pragma once

#include <mutex>

#include "daemon/core/index/index.h"
#include "daemon/service/serve/fleet/drive.h"

namespace pelk::tree {

struct Asked {
  std::unique_lock<std::mutex> lock;
  index::Index* ix = nullptr;
  index::Index* operator->() const { return ix; }
  index::Index& operator*() const { return *ix; }
};

Asked reads_of(service::Daemon& drive);
Asked walks_of(service::Daemon& drive);
Asked here_of(service::Daemon& drive);
Asked main_of(service::Daemon& drive);

}  // namespace pelk::tree
