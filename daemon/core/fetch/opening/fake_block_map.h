// A drive's block map held in memory, for tests of the planners: files cut into blocks, each
// resident or not and located or not, walked the way the drive index walks them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "daemon/core/fetch/opening/block_map.h"

namespace pelk::opening::testing {

// Tests fill it through add_file and then edit the returned File, or `files` directly, to mark
// blocks resident or unlocated. Each query first passes through maybe_fail, so an injected error
// comes before any lookup, even for a file that does not exist.
class FakeBlockMap : public BlockMap {
 public:
  struct File {
    std::string name;
    bool dir = false;
    uint64_t size = 0;
    std::optional<double> movie_seconds;
    std::vector<BlockRow> blocks;
    // Runs parallel to `blocks`, one entry for each; servable_until indexes both with the same
    // number.
    std::vector<bool> located;
  };

  // A file of `size` bytes in blocks of `block` bytes (the last one shorter), none resident.
  File& add_file(int64_t id, uint64_t size, uint32_t block, std::string name = "") {
    // The reference handed back stays valid as more files are added, because a std::map does not
    // move its elements.
    File& f = files[id];
    f.name = name.empty() ? "file" + std::to_string(id) : name;
    f.size = size;
    // `block` must not be zero, or the offset never advances. 2500 bytes in blocks of 1000 give
    // offsets 0, 1000 and 2000, the last 500 long. A size of zero gives no blocks.
    for (uint64_t off = 0; off < size; off += block) {
      BlockRow row;
      row.file_id = id;
      row.idx = static_cast<uint32_t>(f.blocks.size());
      row.byte_offset = off;
      row.len = static_cast<uint32_t>(std::min<uint64_t>(block, size - off));
      // The id's low byte and three bytes of the index keep hashes distinct between blocks, as
      // long as ids differ in that byte.
      row.hash[0] = static_cast<uint8_t>(id);
      row.hash[1] = static_cast<uint8_t>(row.idx);
      row.hash[2] = static_cast<uint8_t>(row.idx >> 8);
      row.hash[3] = static_cast<uint8_t>(row.idx >> 16);
      f.blocks.push_back(row);
      f.located.push_back(true);
    }
    return f;
  }

  IndexResult<std::optional<FileSpan>> span(int64_t file) override {
    PELK_TRY(maybe_fail());
    auto it = files.find(file);
    if (it == files.end()) return std::optional<FileSpan>{};
    return std::optional<FileSpan>{FileSpan{it->second.name, it->second.dir, it->second.size}};
  }

  IndexResult<std::optional<BlockRow>> block_at(int64_t file, uint64_t offset) override {
    PELK_TRY(maybe_fail());
    // Counts calls for missing files too, but not those that failed by injection.
    ++block_at_calls;
    std::optional<BlockRow> found;
    auto it = files.find(file);
    if (it == files.end()) return found;
    // Relies on ascending offsets: the last match is the nearest one, and an offset past the end
    // answers the final block.
    for (const BlockRow& b : it->second.blocks)
      if (b.byte_offset <= offset) found = b;
    return found;
  }

  IndexResult<Servable> servable_until(int64_t file, uint32_t first, uint64_t end, uint64_t min_blocks) override {
    PELK_TRY(maybe_fail());
    Servable out;
    auto it = files.find(file);
    if (it == files.end()) return out;
    const File& f = it->second;
    uint64_t looked = 0;
    for (size_t i = first; i < f.blocks.size(); ++i) {
      const BlockRow& b = f.blocks[i];
      // Resident blocks count towards `min_blocks` as well. With blocks of 1000, `end` 1500 and a
      // minimum of 1, a walk from block 0 stops before block 2; a minimum of 3 takes block 2 in.
      if (looked >= min_blocks && b.byte_offset >= end) break;
      // Checked before residency, so an unlocated block ends the walk even when it is resident.
      if (!f.located[i]) break;
      ++looked;
      if (!b.resident) out.to_fetch.push_back(b);
      out.until = b.end();
    }
    return out;
  }

  IndexResult<std::optional<double>> movie_seconds(int64_t file) override {
    PELK_TRY(maybe_fail());
    auto it = files.find(file);
    if (it == files.end()) return std::optional<double>{};
    return it->second.movie_seconds;
  }

  IndexResult<std::optional<ReadMap>> read_map(int64_t file, uint64_t start, uint64_t end) override {
    PELK_TRY(maybe_fail());
    auto it = files.find(file);
    if (it == files.end()) return std::optional<ReadMap>{};
    const File& f = it->second;
    ReadMap map{f.name, {}, f.size, 1, f.dir};
    const uint64_t stop = std::min(f.size, end);
    // A folder, or a range that touches no block, still answers a map, only without blocks.
    if (!f.dir)
      for (const BlockRow& b : f.blocks)
        if (b.end() > start && b.byte_offset < stop) map.blocks.push_back(b);
    return std::optional<ReadMap>{map};
  }

  // Every call fails from the `after`-th one on (0: the next).
  void fail_from(int after) { fail_countdown = after; }

  std::map<int64_t, File> files;
  int block_at_calls = 0;

 private:
  IndexResult<void> maybe_fail() {
    if (fail_countdown < 0) return {};
    // The countdown stays at zero, so later calls fail too, whichever query makes them.
    // fail_from(2) lets two calls through first; a negative value turns failing off.
    if (fail_countdown == 0) return Err(IndexError(sql::SqlError{10, "disk I/O error"}));
    --fail_countdown;
    return {};
  }
  int fail_countdown = -1;
};

// The block indexes of rows, for comparing plans.
inline std::vector<uint32_t> idxs(const std::vector<BlockRow>& rows) {
  std::vector<uint32_t> out;
  for (const BlockRow& r : rows) out.push_back(r.idx);
  return out;
}

}  // namespace pelk::opening::testing
