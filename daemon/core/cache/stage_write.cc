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

Unplaced Unplaced::gathered(std::vector<File> files) {
  Unplaced out;
  for (auto [begin, end] : stage_groups(files.size())) {
    out.groups.emplace_back(std::make_move_iterator(files.begin() + static_cast<ptrdiff_t>(begin)),
                            std::make_move_iterator(files.begin() + static_cast<ptrdiff_t>(end)));
  }
  out.failed.resize(out.groups.size());
  return out;
}

std::vector<Unplaced::File> Unplaced::take_files() {
  std::vector<File> out;
  for (auto& group : groups) {
    for (File& f : group) out.push_back(std::move(f));
    group.clear();
  }
  return out;
}

std::optional<CacheError> Unplaced::take_failure() {
  for (auto& f : failed) {
    if (f) {
      std::optional<CacheError> out = std::move(f);
      f.reset();
      return out;
    }
  }
  return std::nullopt;
}

void Unplaced::remove_all() {
  for (auto& group : groups) {
    for (const File& f : group) (void)::unlink(f.tmp.c_str());
    group.clear();
  }
}

Unplaced write_unplaced(const stores::Store& target, const cipher::Cipher& cipher, std::span<const chunk::Block> blocks,
                        const BlockSource& source) {
  Unplaced out;
  const size_t groups = stage_groups(blocks.size()).size();
  out.failed.resize(groups);
  out.groups.resize(groups);
  in_groups(blocks.size(), [&](size_t g, size_t begin, size_t end) {
    platform::Bytes buffer;
    for (size_t i = begin; i < end; ++i) {
      const chunk::Block& b = blocks[i];
      auto bytes = source(i, buffer);
      if (!bytes) {
        out.failed[g] = CacheError(std::move(bytes).error());
        return;
      }
      auto tmp = stage_unplaced(target, cipher, b.hash, b.len, *bytes, false);
      if (!tmp) {
        out.failed[g] = std::move(tmp).error();
        return;
      }
      out.groups[g].push_back(Unplaced::File{b.hash, std::move(tmp).value()});
    }
  });
  return out;
}

Result<void, CacheError> place_and_settle(const stores::VolumeSync& volume, const stores::Store& target,
                                          Unplaced& written) {
  // Nothing is moved into place before the bytes of every temporary file are on the disk.
  if (auto forced = volume.sync(); !forced) {
    written.remove_all();
    if (auto f = written.take_failure()) return Err(std::move(*f));
    return Err(CacheError(std::move(forced).error()));
  }
  PELK_FAULT_POINT("write_blocks.forced");

  in_groups(written.groups.size(), [&](size_t, size_t begin, size_t end) {
    for (size_t g = begin; g < end; ++g) {
      const std::vector<Unplaced::File>& files = written.groups[g];
      for (size_t j = 0; j < files.size(); ++j) {
        auto placed = target.place(files[j].tmp, files[j].hash, false);
        if (!placed) {
          for (size_t k = j; k < files.size(); ++k) (void)::unlink(files[k].tmp.c_str());
          if (!written.failed[g]) written.failed[g] = CacheError(std::move(placed).error());
          break;
        }
        PELK_FAULT_POINT("write_blocks.placed");
      }
    }
  });
  PELK_FAULT_POINT("write_blocks.renamed");
  // Every file was placed or removed.
  for (auto& group : written.groups) group.clear();

  auto named = volume.sync();
  if (auto f = written.take_failure()) return Err(std::move(*f));
  if (!named) return Err(CacheError(std::move(named).error()));
  return {};
}

Result<void, CacheError> write_blocks(const stores::Store& target, const cipher::Cipher& cipher,
                                      std::span<const chunk::Block> blocks, const BlockSource& source) {
  if (blocks.empty()) return {};
  auto volume = stores::VolumeSync::open(target);
  if (!volume) return Err(CacheError(std::move(volume).error()));
  Unplaced written = write_unplaced(target, cipher, blocks, source);
  return place_and_settle(*volume, target, written);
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
