// IndexBlockMap: the planners' narrow view (opening::BlockMap) of a drive index connection.
//
// Thread-safety: as the index handle it reads (one thread at a time).
#pragma once

#include <memory>

#include "daemon/core/index/index.h"
#include "daemon/core/fetch/opening/block_map.h"

namespace pelk::pool {

class IndexBlockMap : public opening::BlockMap {
 public:
  // Reads through `index`, which outlives it.
  explicit IndexBlockMap(index::Index& index) : index_(&index) {}
  // Reads through its own connection.
  explicit IndexBlockMap(index::Index&& owned)
      : owned_(std::make_unique<index::Index>(std::move(owned))), index_(owned_.get()) {}

  opening::IndexResult<std::optional<opening::FileSpan>> span(int64_t file) override;
  opening::IndexResult<std::optional<opening::BlockRow>> block_at(int64_t file, uint64_t offset) override;
  opening::IndexResult<opening::Servable> servable_until(int64_t file, uint32_t first, uint64_t end,
                                                         uint64_t min_blocks) override;
  opening::IndexResult<std::optional<double>> movie_seconds(int64_t file) override;
  opening::IndexResult<std::optional<opening::ReadMap>> read_map(int64_t file, uint64_t start, uint64_t end) override;

 private:
  std::unique_ptr<index::Index> owned_;
  index::Index* index_;
};

}  // namespace pelk::pool
