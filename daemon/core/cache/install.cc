// After an install, and committing a local file at once.
#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "daemon/core/cache/busy.h"
#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/carried_index.h"
#include "daemon/core/cache/install.h"
#include "daemon/core/cache/stage_write.h"
#include "daemon/core/sealing/chunk/chunker.h"
#include "daemon/core/index/turns.h"
#include "daemon/core/fetch/opening/movie.h"
#include "platform/fault_point.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::cache {
namespace {

void say_trim_failed(std::string_view name, const CacheError& e) {
  log_line("pelkos-core: " + std::string(name) + " committed, but trimming after it failed: " + e.text() +
           ". The save is safe; the cache may now be over budget.");
}

// The nonce and tag sealing adds to each block.
constexpr uint64_t kSealOverhead = 28;

// Chunks whose hashes are taken together, on up to 8 threads, while the next ones are cut.
constexpr size_t kHashWindow = 64;

// Sets the hash of each of a window's chunks from its bytes, on the writers' groups of threads.
void hash_chunks(chunk::Block* first, const std::vector<platform::Bytes>& bytes) {
  in_groups(bytes.size(), [&](size_t, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) first[i].hash = cipher::block_hash(bytes[i]);
  });
}

// The chunk records of a file, cut with the fixed sizes from its start; the bytes are not kept.
// The cut runs on this thread; each window of chunks is hashed on a thread of its own (in the
// writers' groups) while this thread cuts the next window, so hashing adds little to the cut.
IoResult<std::vector<chunk::Block>> cut_file(int fd, uint64_t size) {
  std::vector<chunk::Block> blocks;
  std::vector<platform::Bytes> cutting, hashing;
  std::thread hasher;
  auto wait_hasher = [&] {
    if (hasher.joinable()) hasher.join();
  };
  // Hands the window just cut over for hashing, once the one before is hashed.
  auto hand_over = [&] {
    wait_hasher();
    hashing = std::move(cutting);
    cutting.clear();
    if (hashing.empty()) return;
    chunk::Block* first = blocks.data() + (blocks.size() - hashing.size());
    auto hash_window = [first, &hashing] { hash_chunks(first, hashing); };
    try {
      hasher = std::thread(hash_window);
    } catch (const std::system_error&) {
      hash_window();  // no thread to be had: hashed here
    }
  };
  chunk::Chunker cuts = chunk::cuts_at(fd, 0, size);
  while (auto next = cuts.next()) {
    if (!next->ok()) {
      wait_hasher();
      return std::move(*next).failure();
    }
    chunk::Chunk c = std::move(*next).value();
    // The hashing thread writes into blocks, which must not move while it runs.
    if (blocks.size() == blocks.capacity()) wait_hasher();
    blocks.push_back(chunk::Block{{}, c.offset, c.len});
    cutting.push_back(std::move(c.bytes));
    if (cutting.size() == kHashWindow) hand_over();
  }
  hand_over();
  wait_hasher();
  return blocks;
}

// A block is passed over when the index has it resident and its file is found.
CacheResult<bool> already_kept(Cache& cache, const cipher::Hash& hash) {
  auto resident = cache.index.have(hash);
  if (!resident) return Err(carry_index(std::move(resident).error()));
  return *resident && cache.stores.locate(hash).ok();
}

// Each distinct block once, in file order.
std::vector<const chunk::Block*> distinct_of(const std::vector<chunk::Block>& blocks) {
  std::vector<const chunk::Block*> distinct;
  std::set<cipher::Hash> seen;
  for (const chunk::Block& b : blocks) {
    if (seen.insert(b.hash).second) distinct.push_back(&b);
  }
  return distinct;
}

// What a commit's writing leaves for the install: the file's chunks, the reservation and store
// written to, and the shared block-folder lock held until the map is in the index.
struct WrittenSave {
  std::vector<chunk::Block> blocks;
  stores::Unsent unsent;
  BlocksLock shared;
};

}  // namespace

void Cache::finish_install(std::string_view name) {
  auto flushed = index::with_write_wait(index::kShortWriteBudget, [&] { return flush_touches(); });
  if (!flushed && !index_busy(flushed.error())) {
    log_line("pelkos-core: cache: recency touches held back during an install could not be recorded: " +
             flushed.error().text());
  }
  retry_held(true);
  auto trimmed = index::with_write_wait(index::kShortWriteBudget, [&] { return trim(); });
  if (!trimmed && !index_busy(trimmed.error())) say_trim_failed(name, trimmed.error());
}

uint64_t commit_bound(uint64_t size) {
  const uint64_t most_blocks = size / chunk::kSizes.minimum + 1;
  return size + most_blocks * kSealOverhead;
}

namespace {

// The exact order: the whole file cut and hashed, the bytes to write counted, room made and
// reserved for them, the shared block-folder lock taken, then the blocks written.
CacheResult<WrittenSave> write_exactly(Cache& cache, const std::string& path, int fd, uint64_t size) {
  WrittenSave out;
  PELK_ASSIGN(out.blocks, cut_file(fd, size));
  const std::vector<const chunk::Block*> distinct = distinct_of(out.blocks);
  // A resident block is taken to have its file, unless the storage disk may be holding it away.
  const stores::Stores& stores = cache.stores;
  const bool look_up_resident =
      stores.disk_away || (stores.disk && stores.disk->volume && !stores.disk->volume->writable);
  uint64_t estimate = 0;
  for (const chunk::Block* b : distinct) {
    auto resident = cache.index.have(b->hash);
    if (!resident) return Err(carry_index(std::move(resident).error()));
    const bool present = *resident && !look_up_resident ? true : stores.locate(b->hash).ok();
    if (!present) estimate += b->len;
  }

  PELK_TRY(cache.make_room_for_save(estimate));
  PELK_ASSIGN(out.unsent, cache.reserve(estimate));
  PELK_ASSIGN(out.shared, in_turn(cache.root, false));
  // The blocks to write are read back and written on up to 8 threads, each reading its own
  // blocks into a buffer of its own, so that reads and seals overlap; the batch is then forced and
  // its names settled as write_blocks does (each file and shard folder below kVolumeFlushFiles
  // files, two flushes of the volume from there).
  std::vector<chunk::Block> to_write;
  for (const chunk::Block* b : distinct) {
    PELK_ASSIGN(bool passed_over, already_kept(cache, b->hash));
    if (!passed_over) to_write.push_back(*b);
  }
  auto read_back = [&](size_t i, platform::Bytes& buffer) -> IoResult<std::span<const uint8_t>> {
    const chunk::Block& b = to_write[i];
    buffer.resize(b.len);
    PELK_ASSIGN(size_t got, platform::pread_full(fd, buffer.data(), b.len, b.offset, path));
    if (got != b.len) return Err(IoError::other(path + " ended sooner than when it was cut"));
    return std::span<const uint8_t>(buffer);
  };
  PELK_TRY(write_blocks(out.unsent.store, cipher::Cipher(cache.key), to_write, read_back));
  return out;
}

// The order for a file the volume plainly has room for: `unsent` holds the bound. Each window of
// cut chunks is hashed on the writers' threads while the next is cut; once hashed, it is checked
// here (a block resident with its file, or seen earlier in this file, is passed over) and the rest
// of its blocks are sealed into temporary files on the writers' threads while the cutting goes
// on. So at most three windows are held at once: one being cut, one hashed, one written. Once the
// file is cut, every temporary file is forced, placed and settled as one batch (place_and_settle).
// Any error before that removes every temporary file written and places nothing.
CacheResult<WrittenSave> write_while_cutting(Cache& cache, stores::Unsent unsent, int fd, uint64_t size) {
  WrittenSave out;
  out.unsent = std::move(unsent);
  PELK_ASSIGN(out.shared, in_turn(cache.root, false));
  const stores::Store& target = out.unsent.store;
  auto volume = stores::VolumeSync::open(target);
  if (!volume) return Err(CacheError(std::move(volume).error()));
  const cipher::Cipher cipher(cache.key);
  // How the batch is forced is chosen before its first file is written, from the number of blocks
  // a file of this size is cut into on average.
  const bool force_each = !flushed_by_volume(static_cast<size_t>(size / chunk::kSizes.average) + 1);

  struct Window {
    size_t first = 0;  // where its chunks start in the file's chunk list
    std::vector<chunk::Block> blocks;
    std::vector<platform::Bytes> bytes;
    std::vector<size_t> to_write;  // positions in the window
    std::vector<chunk::Block> written_blocks;
    Unplaced written;
  };
  Window cutting, hashing, writing;
  std::thread hasher, writer;
  auto join = [](std::thread& t) {
    if (t.joinable()) t.join();
  };
  auto start = [](std::thread& t, std::function<void()> work) {
    try {
      t = std::thread(work);
    } catch (const std::system_error&) {
      work();  // no thread to be had: done here
    }
  };
  std::set<cipher::Hash> seen;
  std::vector<Unplaced::File> unplaced;
  std::optional<CacheError> failure;

  // Takes the written window's temporary files in, or its error.
  auto collect = [&] {
    join(writer);
    if (auto f = writing.written.take_failure()) {
      if (!failure) failure = std::move(*f);
    }
    for (Unplaced::File& file : writing.written.take_files()) unplaced.push_back(std::move(file));
    if (!writing.blocks.empty()) PELK_FAULT_POINT("commit_file_to.window_written");
    writing = Window();
  };
  // Moves each window one step on: the hashed one is checked and handed to the writers, the one
  // just cut is handed to the hashers.
  auto step = [&]() -> CacheResult<void> {
    join(hasher);
    if (!hashing.blocks.empty()) {
      for (size_t i = 0; i < hashing.blocks.size(); ++i) {
        out.blocks[hashing.first + i].hash = hashing.blocks[i].hash;
        if (!seen.insert(hashing.blocks[i].hash).second) continue;
        PELK_ASSIGN(bool passed_over, already_kept(cache, hashing.blocks[i].hash));
        if (!passed_over) hashing.to_write.push_back(i);
      }
      collect();
      if (failure) return {};
      writing = std::move(hashing);
      hashing = Window();
      for (size_t i : writing.to_write) writing.written_blocks.push_back(writing.blocks[i]);
      start(writer, [&] {
        writing.written = write_unplaced(
            target, cipher, writing.written_blocks,
            [&](size_t i, platform::Bytes&) -> IoResult<std::span<const uint8_t>> {
              return std::span<const uint8_t>(writing.bytes[writing.to_write[i]]);
            },
            force_each);
      });
    }
    hashing = std::move(cutting);
    cutting = Window();
    cutting.first = out.blocks.size();
    if (!hashing.blocks.empty()) {
      start(hasher, [&] { hash_chunks(hashing.blocks.data(), hashing.bytes); });
    }
    return {};
  };
  // Every thread ended and every temporary file removed; answers the error.
  auto abandon = [&](CacheError e) -> CacheResult<WrittenSave> {
    join(hasher);
    collect();
    for (const Unplaced::File& file : unplaced) (void)::unlink(file.tmp.c_str());
    return Err(std::move(e));
  };

  chunk::Chunker cuts = chunk::cuts_at(fd, 0, size);
  while (auto next = cuts.next()) {
    if (!next->ok()) return abandon(CacheError(std::move(*next).error()));
    chunk::Chunk c = std::move(*next).value();
    out.blocks.push_back(chunk::Block{{}, c.offset, c.len});
    cutting.blocks.push_back(chunk::Block{{}, c.offset, c.len});
    cutting.bytes.push_back(std::move(c.bytes));
    if (cutting.blocks.size() == kHashWindow) {
      auto stepped = step();
      if (!stepped) return abandon(std::move(stepped).error());
      if (failure) return abandon(std::move(*failure));
    }
  }
  // The last window cut, then the last one hashed, go on to the writers.
  for (int i = 0; i < 2; ++i) {
    auto stepped = step();
    if (!stepped) return abandon(std::move(stepped).error());
    if (failure) return abandon(std::move(*failure));
  }
  collect();
  if (failure) return abandon(std::move(*failure));

  if (unplaced.empty()) return out;
  Unplaced all = Unplaced::gathered(std::move(unplaced), force_each);
  PELK_TRY(place_and_settle(*volume, target, all));
  return out;
}

}  // namespace

CacheResult<index::Installed> Cache::commit_file_to(const index::Install& target, const std::string& path) {
  return commit_file_by(*this, target, path, CommitWay::bound_first);
}

CacheResult<index::Installed> commit_file_by(Cache& cache, const index::Install& target, const std::string& path,
                                             CommitWay way) {
  WrittenSave save;
  uint64_t size = 0;
  {
    PELK_ASSIGN(platform::Fd fd, platform::open_file(path, O_RDONLY));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Err(CacheError(IoError::last("read the size of " + path)));
    size = static_cast<uint64_t>(st.st_size);
    // The bound is tried on this Mac's disk only, and only while saves land there with no
    // pressure said: then a reservation that fits moves no state and says nothing, as the exact
    // order's would not. A refusal is not noted; the exact order decides what to say.
    std::optional<stores::Unsent> bound;
    if (way == CommitWay::bound_first && cache.pressure == 0 && !cache.spilling) {
      if (auto here = cache.stores.mac.reserve(commit_bound(size), false)) {
        bound = stores::Unsent{cache.stores.mac, std::move(here).value()};
      }
    }
    if (bound) {
      PELK_ASSIGN(save, write_while_cutting(cache, std::move(*bound), fd.get(), size));
    } else {
      PELK_ASSIGN(save, write_exactly(cache, path, fd.get(), size));
    }
  }
  PELK_TRY(save.unsent.store.flush());
  save.unsent.reservation = Reservation();
  const std::vector<chunk::Block>& blocks = save.blocks;
  const std::vector<const chunk::Block*> distinct = distinct_of(blocks);
  index::Index& index = cache.index;

  // The bytes the install makes resident: the blocks the index does not have resident yet.
  std::vector<index::Hash> hashes;
  for (const chunk::Block* b : distinct) hashes.push_back(b->hash);
  auto already = index.resident_of(hashes);
  if (!already) return Err(carry_index(std::move(already).error()));
  uint64_t counted = 0;
  for (const chunk::Block* b : distinct) {
    if (!already->contains(b->hash)) counted += b->len;
  }

  auto installed = index.install_map_reporting(target, size, blocks, std::nullopt, [](uint64_t) { return true; });
  if (!installed) {
    // A commit whose final flush failed is visible: its bytes are resident all the same.
    if (installed.error().is<index::IndexError::OpUnknown>()) cache.resident += counted;
    return Err(carry_index(std::move(installed).error()));
  }
  save.shared.release();

  const std::string name = installed->path.empty() ? target.describe() : installed->path;
  if (auto fd = platform::open_file(path, O_RDONLY)) {
    opening::record_movie_seconds_on(index.conn(), installed->id, static_cast<int64_t>(installed->generation), name,
                                     fd->get());
  } else {
    log_line("pelkos-core: " + name + ": its duration was not read (" + fd.error().text +
             "); its first open will fetch the head in two waves");
  }

  cache.resident += counted;
  auto trimmed = cache.trim();
  if (!trimmed && !index_busy(trimmed.error())) say_trim_failed(name, trimmed.error());
  return std::move(installed).value();
}

}  // namespace pelk::cache
