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

Result<void, CacheError> write_chunks(const stores::Store& target, const cipher::Cipher& cipher,
                                      std::span<const SaveChunk> chunks, std::span<const size_t> positions) {
  const auto groups = stage_groups(positions.size());
  std::vector<std::optional<CacheError>> failed(groups.size());
  auto run = [&](size_t g) {
    for (size_t i = groups[g].first; i < groups[g].second; ++i) {
      const SaveChunk& c = chunks[positions[i]];
      auto written = stage_at(target, cipher, c.block.hash, c.block.len, c.bytes, true);
      if (!written) {
        failed[g] = std::move(written).error();
        return;
      }
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    try {
      threads.emplace_back(run, g);
    } catch (const std::system_error&) {
      run(g);  // no thread to be had: this group is written here instead
    }
  }
  for (std::thread& t : threads) t.join();
  for (auto& f : failed) {
    if (f) return Err(std::move(*f));
  }
  return {};
}

}  // namespace pelk::cache
