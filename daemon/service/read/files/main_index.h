// MainIndex: a drive's main index connection and the lock every use of it takes.
#pragma once

#include <memory>
#include <mutex>

#include "daemon/core/index/index.h"

namespace pelk::service {

struct MainIndex {
  std::shared_ptr<index::Index> index;
  std::shared_ptr<std::mutex> lock;
};

}  // namespace pelk::service
