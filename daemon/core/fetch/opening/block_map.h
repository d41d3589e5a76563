// BlockMap: the reads of a drive's index that the opening and read-ahead planners need, and the
// block rows they answer. The drive index implements it over its own connection; the planners run
// under whatever lock guards that connection.
//
// Thread-safety: as the connection behind it (one thread at a time).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/index/blocks/block_row.h"
#include "daemon/core/index/error.h"

namespace pelk::opening {

using Hash = std::array<uint8_t, 32>;
using index::IndexError;
template <class T>
using IndexResult = index::IndexResult<T>;

// A block of a file's map with its object's state, as the index answers it.
using BlockRow = index::BlockRow;

// A file's name, folder flag and size.
struct FileSpan {
  std::string name;
  bool dir = false;
  uint64_t size = 0;
};

// The blocks still to fetch from a walk, and the offset up to which the file is servable after them.
using Servable = index::Servable;

struct ReadMap {
  std::string name;
  std::vector<BlockRow> blocks;
  uint64_t size = 0;
  uint64_t generation = 0;
  bool dir = false;
};

class BlockMap {
 public:
  virtual ~BlockMap() = default;
  // None when the file has no row.
  virtual IndexResult<std::optional<FileSpan>> span(int64_t file) = 0;
  // The block with the largest offset at or below `offset`; none when there is none.
  virtual IndexResult<std::optional<BlockRow>> block_at(int64_t file, uint64_t offset) = 0;
  // Walks from block `first` in order, passing resident blocks over, and stops before the first
  // block that starts at or past `end` once `min_blocks` were looked at, or at the first block
  // without an object-store location.
  virtual IndexResult<Servable> servable_until(int64_t file, uint32_t first, uint64_t end, uint64_t min_blocks) = 0;
  // The recorded movie duration in seconds.
  virtual IndexResult<std::optional<double>> movie_seconds(int64_t file) = 0;
  // The blocks covering [start, end) clipped to the size; none without a row.
  virtual IndexResult<std::optional<ReadMap>> read_map(int64_t file, uint64_t start, uint64_t end) = 0;
};

}  // namespace pelk::opening
