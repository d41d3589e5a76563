#include "daemon/core/cache/stage_write.h"

#include <optional>
#include <system_error>
#include <thread>

#include "daemon/core/cache/stage_at.h"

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
  std::vector<std::optional<CacheError>> failed(stage_groups(blocks.size()).size());
  in_groups(blocks.size(), [&](size_t g, size_t begin, size_t end) {
    platform::Bytes buffer;
    for (size_t i = begin; i < end; ++i) {
      const chunk::Block& b = blocks[i];
      auto bytes = source(i, buffer);
      if (!bytes) {
        failed[g] = CacheError(std::move(bytes).error());
        return;
      }
      auto written = stage_at(target, cipher, b.hash, b.len, *bytes, true);
      if (!written) {
        failed[g] = std::move(written).error();
        return;
      }
    }
  });
  for (auto& f : failed) {
    if (f) return Err(std::move(*f));
  }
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
