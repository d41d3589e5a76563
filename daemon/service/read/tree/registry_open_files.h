// The tree operations' view of a drive's open-file registry: holders and saves under way as the
// mounts last reported them, asked under the registry's lock at the moment of the question.
//
// Thread-safety: asked from many connection threads at once; each call takes the drive's
// registry lock for the question only.
#pragma once

#include "daemon/service/read/tree/open_files.h"

namespace pelk::tree {

class RegistryOpenFiles : public OpenFiles {
 public:
  uint8_t holder_modes(service::Daemon& drive, int64_t id) override;
  bool held(service::Daemon& drive, int64_t id) override;
  std::vector<int64_t> saving(service::Daemon& drive) override;
};

}  // namespace pelk::tree
