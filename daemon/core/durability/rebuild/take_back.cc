/*
 * Walks the block files of the store at the root and settles them: a hash the index knows is
 * admitted and re-owned there, any other file is renamed into a quarantine folder. The caller owns
 * set_aside, so what has been moved so far stays visible to it even when a later file fails.
 */
#include "daemon/core/durability/rebuild/take_back.h"

#include <sys/stat.h>

#include <cstdio>

#include "daemon/core/stores/store.h"
#include "daemon/core/stores/stores.h"
#include "platform/files.h"

namespace pelk::rebuild {
namespace {

// Wraps an index error in the manifest error, which is how RebuildError carries it here.
RebuildError index_failed(index::IndexError e) {
  return RebuildError{RebuildError::Manifest{manifest::ManifestError{manifest::ManifestError::Index{std::move(e)}}}};
}

}  // namespace

RebuildResult<TakenBack> take_back(index::Index& ix, const std::string& root, const Key& drive_key,
                                   std::optional<SetAside>& set_aside, const MakeQuarantine& make_quarantine) {
  const stores::Stores set = stores::Stores::fresh(root, drive_key);
  auto walk = stores::files(root);
  if (!walk) return Err(RebuildError{RebuildError::Io{std::move(walk).error()}});
  TakenBack counts;
  while (auto entry = walk->next()) {
    if (!*entry) continue;
    const stores::BlockFile& file = **entry;
    const Hash hash = set.hash_of(file);
    auto known = ix.knows(hash);
    if (!known) return Err(index_failed(std::move(known).error()));
    if (*known) {
      auto admitted = ix.admit(hash);
      if (!admitted) return Err(index_failed(std::move(admitted).error()));
      if (*admitted) ++counts.taken_back;
      auto reowned = ix.reown_unshipped(hash);
      if (!reowned) return Err(index_failed(std::move(reowned).error()));
      if (*reowned) ++counts.owed;
      continue;
    }
    struct stat st {};
    // Taken before the move, while the path still names the file; a failed lstat counts as 0
    // bytes.
    const uint64_t size = ::lstat(file.path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    if (!set_aside) {
      PELK_ASSIGN(std::string folder, make_quarantine());
      set_aside = SetAside{std::move(folder), 0, 0, false};
    }
    std::string name = platform::last_component(file.path);
    if (name.empty()) name = "block";
    const std::string to = set_aside->path + "/" + name;
    // rename moves within one file system and does not copy; on failure the file is still at its
    // old path and the walk stops.
    if (std::rename(file.path.c_str(), to.c_str()) != 0) {
      return Err(RebuildError{RebuildError::NotPreserved{file.path, IoError::last("move " + file.path + " to " + to)}});
    }
    ++set_aside->block_files;
    set_aside->bytes += size;
  }
  return counts;
}

}  // namespace pelk::rebuild
