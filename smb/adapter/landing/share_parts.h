// SaveParts: what one share's saves are carried by once their handle lets go of them: the scratch
// pool with its drive cell, the daemon link of the share's drive (its share name, open writers and
// landings registry), the share's open-file reports, the activity board (none in bench mode) and
// the runtime the landing tasks run on. The share backend is made over the same parts.
//
// Thread-safety: set once when the share stands up, then read from any thread; each part is
// thread-safe itself.
#pragma once

#include <memory>

#include <asio/any_io_executor.hpp>

#include "smb/adapter/board/board.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/opens/opens.h"
#include "smb/adapter/scratch/scratch_pool.h"

namespace pelk::smb::adapter {

struct SaveParts {
  std::shared_ptr<ScratchPool> pool;
  std::shared_ptr<Daemon> link;
  std::shared_ptr<Opens> opens;
  std::shared_ptr<Board> board;  // none in bench mode
  asio::any_io_executor runtime;
};

}  // namespace pelk::smb::adapter
