/*
 * Seals a batch of blocks to temporary files on several threads, then moves them into place, with
 * the flushes ordered so that bytes reach the disk before names do. write_chunks feeds
 * write_blocks, which opens the volume, runs write_unplaced and hands the resulting Unplaced to
 * place_and_settle. The threads fill that one Unplaced without a lock, because its vectors are
 * sized beforehand and a group's slots belong to one thread. Errors wait in those slots, so a
 * failing group does not stop the others.
 */
#include "daemon/core/cache/stage_write.h"

#include <unistd.h>

#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "daemon/core/cache/stage_at.h"
#include "platform/fault_point.h"
#include "platform/files.h"

namespace pelk::cache {

// Rounding up keeps the number of groups within kStageWriters: for n = 17, per is (17 + 7) / 8 =
// 3, which gives five groups of 3 and a last one of 2. For n = 0 the loop does not run and the
// answer is empty.
std::vector<std::pair<size_t, size_t>> stage_groups(size_t n) {
  const size_t per = n > kStageWriters ? (n + kStageWriters - 1) / kStageWriters : 1;
  std::vector<std::pair<size_t, size_t>> groups;
  for (size_t begin = 0; begin < n; begin += per) groups.emplace_back(begin, std::min(n, begin + per));
  return groups;
}

// With n = 0 there are no groups and work is not called. Groups run at the same time, so work may
// write only to its own group's state, and an exception that leaves it on a started thread ends
// the process.
void in_groups(size_t n, const std::function<void(size_t group, size_t begin, size_t end)>& work) {
  const auto groups = stage_groups(n);
  if (groups.size() == 1) {
    work(0, groups[0].first, groups[0].second);  // one group: no thread to start and join
    return;
  }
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

Unplaced Unplaced::gathered(std::vector<File> files, bool forced) {
  Unplaced out;
  out.forced = forced;
  for (auto [begin, end] : stage_groups(files.size())) {
    out.groups.emplace_back(std::make_move_iterator(files.begin() + static_cast<ptrdiff_t>(begin)),
                            std::make_move_iterator(files.begin() + static_cast<ptrdiff_t>(end)));
  }
  // place_and_settle indexes failed by group, so each group needs a slot even though no error is
  // brought along.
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
      // Moving out of an optional leaves it engaged, so without the reset a second call would
      // answer the moved-from error.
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
                        const BlockSource& source, bool force) {
  Unplaced out;
  out.forced = force;
  const size_t groups = stage_groups(blocks.size()).size();
  out.failed.resize(groups);
  out.groups.resize(groups);
  in_groups(blocks.size(), [&](size_t g, size_t begin, size_t end) {
    // One buffer serves the whole group, so a span the source returns into it has to hold only
    // until the next call.
    platform::Bytes buffer;
    for (size_t i = begin; i < end; ++i) {
      const chunk::Block& b = blocks[i];
      auto bytes = source(i, buffer);
      if (!bytes) {
        out.failed[g] = CacheError(std::move(bytes).error());
        return;
      }
      auto tmp = stage_unplaced(target, cipher, b.hash, b.len, *bytes, force);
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
  if (!written.forced) {
    if (auto forced = volume.sync(); !forced) {
      written.remove_all();
      if (auto f = written.take_failure()) return Err(std::move(*f));
      return Err(CacheError(std::move(forced).error()));
    }
  }
  PELK_FAULT_POINT("write_blocks.forced");

  // The shard folders the files go to, each flushed once after the placing when the files were
  // forced one by one.
  std::set<std::string> folders;
  if (written.forced) {
    for (const auto& group : written.groups) {
      for (const Unplaced::File& f : group) folders.insert(platform::folder_of(target.sharded(f.hash)));
    }
  }

  in_groups(written.groups.size(), [&](size_t, size_t begin, size_t end) {
    for (size_t g = begin; g < end; ++g) {
      const std::vector<Unplaced::File>& files = written.groups[g];
      for (size_t j = 0; j < files.size(); ++j) {
        auto placed = target.place(files[j].tmp, files[j].hash, false);
        if (!placed) {
          // Starts at j, so the file that could not be placed goes along with those after it;
          // files before j already have their final names.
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

  IoResult<void> named;
  if (written.forced) {
    for (const std::string& folder : folders) {
      named = stores::sync_folder(folder);
      if (!named) break;
    }
  } else {
    named = volume.sync();
  }
  // Looked at only after the flushes, which run even when a group failed, because the files that
  // were placed still need their names settled.
  if (auto f = written.take_failure()) return Err(std::move(*f));
  if (!named) return Err(CacheError(std::move(named).error()));
  return {};
}

Result<void, CacheError> write_blocks(const stores::Store& target, const cipher::Cipher& cipher,
                                      std::span<const chunk::Block> blocks, const BlockSource& source) {
  if (blocks.empty()) return {};
  auto volume = stores::VolumeSync::open(target);
  if (!volume) return Err(CacheError(std::move(volume).error()));
  Unplaced written = write_unplaced(target, cipher, blocks, source, !flushed_by_volume(blocks.size()));
  return place_and_settle(*volume, target, written);
}

// Entry i of blocks and call i of the source both go through positions[i], which keeps a record
// paired with its bytes. Each position must be a valid index into chunks. The bytes are already in
// memory, so the buffer stays unused.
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
