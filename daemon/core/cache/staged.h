// Staged: a whole file's blocks written into the store and held pending for its staging session,
// ready to be checked against the index and installed as the file's content.
//
// Thread-safety: a plain value. held_by and install run without the cache lock, on the calling
// thread, on a connection the caller hands them (or, in the forms without one, one they open).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "daemon/core/sealing/chunk/block.h"
#include "daemon/core/index/blocks/install.h"
#include "daemon/core/index/blocks/install_group.h"
#include "daemon/core/index/error.h"

namespace pelk::index {
class Index;
}

namespace pelk::cache {

// Block rows are compared with the staged chunks this many at a time.
inline constexpr uint32_t kHeldByPage = 4096;

struct Staged {
  std::vector<chunk::Block> chunks;  // the whole file in order: staged before, then staged now
  std::string index_path;            // the drive's "index.sqlite"
  uint64_t size = 0;                 // the file's size in bytes
  uint64_t session = 0;              // the staging session whose holds the install releases

  // Whether the index already holds exactly this content as the file's version `expected`: the
  // version matches before and after the comparison, the entry exists with the staged size, and its
  // blocks match the chunks one by one (position, offset, length, hash) with none left over on
  // either side. A missing entry is false; other index errors are answered.
  index::IndexResult<bool> held_by(int64_t file_id, int64_t expected) const;
  index::IndexResult<bool> held_by(index::Index& idx, int64_t file_id, int64_t expected) const;

  // Installs the chunks as the content of `target` in batches, releasing the session; answers what
  // the index answers.
  index::IndexResult<index::Installed> install(const index::Install& target, const index::Progress& progress) const;
  // The same through the drive's group commit: installed together with the saves that arrive
  // meanwhile, answered once the group's commit is done.
  index::IndexResult<index::Installed> install(index::InstallGroup& group, const index::Install& target,
                                               const index::Progress& progress) const;
};

}  // namespace pelk::cache
