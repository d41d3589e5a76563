// Writing the chunks of a save as sealed block files on several threads at once: how a batch is
// split into groups, one scoped thread per group, and the chunk records the writers take.
//
// Thread-safety: write_chunks runs its own threads and returns only after every one ended; the
// chunks and the store are only read while it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/sealing/chunk/block.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/stores/store.h"
#include "platform/crypto.h"
#include "platform/result.h"

namespace pelk::cache {

// One chunk of a save with its bytes, as the writers take it.
struct SaveChunk {
  chunk::Block block;  // hash, offset in the file, length
  platform::Bytes bytes;
};

// At most this many writer threads per batch.
inline constexpr size_t kStageWriters = 8;

// The groups a batch of n chunks is written in, as [begin, end) ranges over the batch: one chunk a
// group for up to 8 chunks, else groups of ceil(n / 8) (so never more than 8 groups).
std::vector<std::pair<size_t, size_t>> stage_groups(size_t n);

// Runs work(begin, end) for each group of stage_groups(n), one scoped thread per group (the
// calling thread runs a lone group, or a group for which no thread can be started, itself), and
// returns when all ended.
void in_groups(size_t n, const std::function<void(size_t group, size_t begin, size_t end)>& work);

// A batch of fewer block files than this is made durable file by file: each temporary file's
// bytes are forced as it is written (fdatasync, on its writer's thread), the files are placed, and
// each shard folder they went to is flushed once. So a save costs the flushes of what it wrote,
// whatever else the machine writes meanwhile. A batch of this many files or more (about 1 GiB of
// average chunks) is forced by two flushes of the whole volume instead: measured on this kind of
// disk, 4096 file flushes cost more than two volume flushes even when another program is writing
// gigabytes beside them, while for smaller batches a volume flush that waits for the other
// program's dirty data costs seconds.
inline constexpr size_t kVolumeFlushFiles = 4096;

// Whether a batch of `files` block files is forced by flushes of the whole volume.
inline bool flushed_by_volume(size_t files) { return files >= kVolumeFlushFiles; }

// Where a writer thread gets the bytes of the i-th block to write: its record, and its bytes read
// into the thread's own buffer (or pointing at bytes held elsewhere).
using BlockSource = std::function<IoResult<std::span<const uint8_t>>(size_t i, platform::Bytes& buffer)>;

// The temporary files of sealed blocks written and not yet moved into place, per group of writers
// in each group's order, with each group's first error. The first half of write_blocks, kept apart
// so that a writer that produces its blocks over time (a commit that writes while it still cuts)
// can gather several batches' files and force and place them all at once.
//
// Thread-safety: owned by one thread; the writer threads of write_unplaced each fill only their
// own group's slots.
struct Unplaced {
  struct File {
    cipher::Hash hash;
    std::string tmp;
  };
  std::vector<std::vector<File>> groups;
  std::vector<std::optional<CacheError>> failed;
  // Every file's bytes were forced as it was written (a batch below kVolumeFlushFiles): placing
  // then flushes the shard folders instead of the volume.
  bool forced = false;

  // The files of one batch after another's, regrouped as stage_groups splits them all, so that
  // they are placed on as many threads as one batch of that size would be. Only batches without
  // errors are gathered.
  static Unplaced gathered(std::vector<File> files, bool forced);
  // The files in group order, taken out.
  std::vector<File> take_files();
  // The first error in group order, taken out; nothing when every group wrote all its blocks.
  std::optional<CacheError> take_failure();
  // Removes every temporary file and forgets them.
  void remove_all();
};

// Seals and writes blocks 0 to n - 1 of `blocks` to temporary files of `target` (stage_unplaced:
// each file's bytes forced as it is written when `force`, else handed to the kernel for a volume
// flush later), one scoped thread per group of stage_groups(n); each thread takes its blocks'
// bytes from `source` in order and stops at its first error.
Unplaced write_unplaced(const stores::Store& target, const cipher::Cipher& cipher, std::span<const chunk::Block> blocks,
                        const BlockSource& source, bool force);

// The second half of write_blocks. Files not yet forced: one flush of the volume (opened before
// the files were written, so a write-back failure since is seen) forces the bytes of every
// temporary file; when it fails, every temporary file is removed and nothing is placed. Only then
// is each moved into place, on one thread per group, and the names are settled: by a second flush
// of the volume, or, for files forced one by one, by one flush of each shard folder a file went
// to. A place that fails removes its group's remaining files; files already placed stay. Answers
// the first error in group order (a write's before a place's in the same group), else the
// flushes' errors.
Result<void, CacheError> place_and_settle(const stores::VolumeSync& volume, const stores::Store& target,
                                          Unplaced& written);

// Writes blocks 0 to n - 1 of `blocks` as sealed block files of `target`, one scoped thread per
// group of stage_groups(n); each thread takes its blocks' bytes from `source` in order and stops at
// its first error. Answers the first failing group's error in group order.
//
// The batch is made durable in three steps: every block is sealed and written to its temporary
// file; their bytes are forced (each file as it is written, or, for a batch of kVolumeFlushFiles
// or more, one flush of the store's volume); only then is each moved into place, and the names are
// settled (each shard folder once, or a second flush of the volume). So a block file never
// replaces a good one before its own bytes are on the disk, and when this answers success every
// block written has its content and its name on the disk, except in the per-file way the entry in
// blocks/ of a shard folder made for the batch: that is settled by the caller's full flush of
// blocks/ (Store::flush), which every caller makes before the index claims or installs the
// blocks. A block whose temporary file was written is placed even when another
// failed (blocks already placed stay); when the volume flush that forces the bytes fails, no block
// is placed and every temporary file is removed.
Result<void, CacheError> write_blocks(const stores::Store& target, const cipher::Cipher& cipher,
                                      std::span<const chunk::Block> blocks, const BlockSource& source);

// Writes chunks[positions[i]] for every i as write_blocks does, one scoped thread per group of
// stage_groups(positions.size()); each thread writes its chunks in order and stops at its first
// error. Answers the first failing group's error in group order.
Result<void, CacheError> write_chunks(const stores::Store& target, const cipher::Cipher& cipher,
                                      std::span<const SaveChunk> chunks, std::span<const size_t> positions);

}  // namespace pelk::cache
