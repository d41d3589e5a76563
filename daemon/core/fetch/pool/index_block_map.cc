/*
 * Answers the planners' questions about files and blocks by passing each one to the drive index
 * connection behind index_. Errors go back to the caller as they come, and a file the index does
 * not know is an empty optional, not an error.
 */
#include "daemon/core/fetch/pool/index_block_map.h"

namespace pelk::pool {

opening::IndexResult<std::optional<opening::FileSpan>> IndexBlockMap::span(int64_t file) {
  PELK_ASSIGN(auto found, index_->span(file));
  if (!found) return std::optional<opening::FileSpan>{};
  // The index keeps the size signed. A negative one is raised to 0 before the cast, since -1 would
  // otherwise turn into 2^64 - 1 bytes.
  return std::optional<opening::FileSpan>{
      opening::FileSpan{found->name, found->dir, static_cast<uint64_t>(std::max<int64_t>(found->size, 0))}};
}

opening::IndexResult<std::optional<opening::BlockRow>> IndexBlockMap::block_at(int64_t file, uint64_t offset) {
  return index_->block_at(file, offset);
}

opening::IndexResult<opening::Servable> IndexBlockMap::servable_until(int64_t file, uint32_t first, uint64_t end,
                                                                      uint64_t min_blocks) {
  return index_->servable_until(file, first, end, min_blocks);
}

opening::IndexResult<std::optional<double>> IndexBlockMap::movie_seconds(int64_t file) {
  return index_->movie_seconds(file);
}

opening::IndexResult<std::optional<opening::ReadMap>> IndexBlockMap::read_map(int64_t file, uint64_t start,
                                                                              uint64_t end) {
  PELK_ASSIGN(auto found, index_->read_map(file, start, end));
  if (!found) return std::optional<opening::ReadMap>{};
  opening::ReadMap out;
  out.name = found->name;
  out.size = found->size;
  out.generation = static_cast<uint64_t>(found->generation);
  out.dir = found->dir;
  // Moved, not copied: the row list can be long and found is not used after this.
  out.blocks = std::move(found->blocks);
  return std::optional<opening::ReadMap>{std::move(out)};
}

}  // namespace pelk::pool
