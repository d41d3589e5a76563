/*
 * Compares a staged file with what the index holds and installs it there. The forms without an
 * index or group open their own connection from index_path; the others use what the caller passes.
 */
#include "daemon/core/cache/staged.h"

#include "daemon/core/index/index.h"

namespace pelk::cache {

index::IndexResult<bool> Staged::held_by(int64_t file_id, int64_t expected) const {
  PELK_ASSIGN(index::Index idx, index::Index::open(index_path));
  return held_by(idx, file_id, expected);
}

index::IndexResult<bool> Staged::held_by(index::Index& idx, int64_t file_id, int64_t expected) const {
  PELK_ASSIGN(int64_t version, idx.content_version(file_id));
  if (version != expected) return false;
  PELK_ASSIGN(auto entry, idx.entry(file_id));
  // The sign is tested before the cast, since a negative size would turn into a huge unsigned one.
  if (!entry || entry->size < 0 || static_cast<uint64_t>(entry->size) != size) return false;
  // Counts the matched blocks and is also where the next page starts: 5000 blocks are read as
  // 4096, then 904 from 4096, then an empty page.
  size_t next = 0;
  for (;;) {
    PELK_ASSIGN(auto page, idx.blocks_from(file_id, static_cast<uint32_t>(next), kHeldByPage));
    if (page.empty()) break;
    for (const index::BlockRow& row : page) {
      if (next >= chunks.size()) return false;
      const chunk::Block& c = chunks[next];
      if (row.idx != next || row.byte_offset != c.offset || row.len != c.len || row.hash != c.hash) return false;
      ++next;
    }
  }
  if (next != chunks.size()) return false;
  // Pages are read one after another, so an install between two of them could mix contents; the
  // second version check catches that.
  PELK_ASSIGN(int64_t after, idx.content_version(file_id));
  return after == expected;
}

index::IndexResult<index::Installed> Staged::install(const index::Install& target,
                                                     const index::Progress& progress) const {
  PELK_ASSIGN(index::Index idx, index::Index::open(index_path));
  return idx.install_map_batched(target, size, chunks, session, progress);
}

index::IndexResult<index::Installed> Staged::install(index::InstallGroup& group, const index::Install& target,
                                                     const index::Progress& progress) const {
  return group.install(target, size, chunks, session, progress);
}

}  // namespace pelk::cache
