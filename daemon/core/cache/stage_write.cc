#include "daemon/core/cache/stage_write.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "daemon/core/cache/stage_at.h"
#include "platform/fault_point.h"

namespace pelk::cache {

std::vector<std::pair<size_t, size_t>> stage_groups(size_t n) {
  const size_t per = n > kStageWriters ? (n + kStageWriters - 1) / kStageWriters : 1;
  std::vector<std::pair<size_t, size_t>> groups;
  for (size_t begin = 0; begin < n; begin += per) groups.emplace_back(begin, std::min(n, begin + per));
  return groups;
}

void in_groups(size_t n, const std::function<void(size_t group, size_t begin, size_t end)>& work) {
  const auto groups = stage_groups(n);
  std::vector<std::thread> threads;
  threads.reserve(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    try {
      threads.emplace_back(work, g, groups[g].first, groups[g].second);
    } catch (const std::system_error&) {
      work(g, groups[g].first, groups[g].second);  // no thread to be had: this group runs here
    }
  }
  for (std::thread& t : threads) t.join();
}

Result<void, CacheError> write_blocks(const stores::Store& target, const cipher::Cipher& cipher,
                                      std::span<const chunk::Block> blocks, const BlockSource& source) {
  if (blocks.empty()) return {};
  auto volume = stores::VolumeSync::open(target);
  if (!volume) return Err(CacheError(std::move(volume).error()));
  const size_t groups = stage_groups(blocks.size()).size();
  std::vector<std::optional<CacheError>> failed(groups);
  // Per group, the temporary files written, in the group's order from its first block.
  std::vector<std::vector<std::string>> unplaced(groups);
  in_groups(blocks.size(), [&](size_t g, size_t begin, size_t end) {
    platform::Bytes buffer;
    for (size_t i = begin; i < end; ++i) {
      const chunk::Block& b = blocks[i];
      auto bytes = source(i, buffer);
      if (!bytes) {
        failed[g] = CacheError(std::move(bytes).error());
        return;
      }
      auto tmp = stage_unplaced(target, cipher, b.hash, b.len, *bytes, false);
      if (!tmp) {
        failed[g] = std::move(tmp).error();
        return;
      }
      unplaced[g].push_back(std::move(tmp).value());
    }
  });

  auto first_failure = [&]() -> std::optional<CacheError> {
    for (auto& f : failed) {
      if (f) return std::move(*f);
    }
    return std::nullopt;
  };
  // Nothing is moved into place before the bytes of every temporary file are on the disk.
  if (auto forced = volume->sync(); !forced) {
    for (const auto& group : unplaced) {
      for (const std::string& tmp : group) (void)::unlink(tmp.c_str());
    }
    if (auto f = first_failure()) return Err(std::move(*f));
    return Err(CacheError(std::move(forced).error()));
  }
  PELK_FAULT_POINT("write_blocks.forced");

  in_groups(blocks.size(), [&](size_t g, size_t begin, size_t) {
    const std::vector<std::string>& tmps = unplaced[g];
    for (size_t j = 0; j < tmps.size(); ++j) {
      auto placed = target.place(tmps[j], blocks[begin + j].hash, false);
      if (!placed) {
        for (size_t k = j; k < tmps.size(); ++k) (void)::unlink(tmps[k].c_str());
        if (!failed[g]) failed[g] = CacheError(std::move(placed).error());
        return;
      }
      PELK_FAULT_POINT("write_blocks.placed");
    }
  });
  PELK_FAULT_POINT("write_blocks.renamed");

  auto named = volume->sync();
  if (auto f = first_failure()) return Err(std::move(*f));
  if (!named) return Err(CacheError(std::move(named).error()));
  return {};
}

Result<void, CacheError> write_chunks(const stores::Store& target, const cipher::Cipher& cipher,
                                      std::span<const SaveChunk> chunks, std::span<const size_t> positions) {
  std::vector<chunk::Block> blocks;
  blocks.reserve(positions.size());
  for (size_t p : positions) blocks.push_back(chunks[p].block);
  return write_blocks(target, cipher, blocks,
                      [&](size_t i, platform::Bytes&) -> IoResult<std::span<const uint8_t>> {
                        return std::span<const uint8_t>(chunks[positions[i]].bytes);
                      });
}

}  // namespace pelk::cache
