// After an install, and committing a local file at once.
#include <fcntl.h>
#include <sys/stat.h>

#include <set>
#include <system_error>
#include <thread>

#include "daemon/core/cache/busy.h"
#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/carried_index.h"
#include "daemon/core/cache/stage_write.h"
#include "daemon/core/chunk/chunker.h"
#include "daemon/core/index/turns.h"
#include "daemon/core/opening/movie.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::cache {
namespace {

void say_trim_failed(std::string_view name, const CacheError& e) {
  log_line("pelkos-core: " + std::string(name) + " committed, but trimming after it failed: " + e.text() +
           ". The save is safe; the cache may now be over budget.");
}

// Chunks whose hashes are taken together, on up to 8 threads, while the next ones are cut.
constexpr size_t kHashWindow = 64;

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
    auto hash_window = [first, &hashing] {
      in_groups(hashing.size(), [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) first[i].hash = cipher::block_hash(hashing[i]);
      });
    };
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

CacheResult<index::Installed> Cache::commit_file_to(const index::Install& target, const std::string& path) {
  std::vector<chunk::Block> blocks;
  uint64_t size = 0;
  {
    PELK_ASSIGN(platform::Fd fd, platform::open_file(path, O_RDONLY));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Err(CacheError(IoError::last("read the size of " + path)));
    size = static_cast<uint64_t>(st.st_size);
    PELK_ASSIGN(blocks, cut_file(fd.get(), size));
  }

  // Each distinct block once, in file order.
  std::vector<const chunk::Block*> distinct;
  {
    std::set<cipher::Hash> seen;
    for (const chunk::Block& b : blocks) {
      if (seen.insert(b.hash).second) distinct.push_back(&b);
    }
  }
  // A resident block is taken to have its file, unless the storage disk may be holding it away.
  const bool look_up_resident =
      stores.disk_away || (stores.disk && stores.disk->volume && !stores.disk->volume->writable);
  uint64_t estimate = 0;
  for (const chunk::Block* b : distinct) {
    auto resident = index.have(b->hash);
    if (!resident) return Err(carry_index(std::move(resident).error()));
    const bool present = *resident && !look_up_resident ? true : stores.locate(b->hash).ok();
    if (!present) estimate += b->len;
  }

  PELK_TRY(make_room_for_save(estimate));
  PELK_ASSIGN(stores::Unsent unsent, reserve(estimate));
  PELK_ASSIGN(BlocksLock shared, in_turn(root, false));
  {
    // The blocks to write are read back and written on up to 8 threads, each reading its own
    // blocks into a buffer of its own, so that reads and seals overlap; the whole batch is then
    // forced and its names settled by two flushes of the volume (write_blocks).
    std::vector<chunk::Block> to_write;
    for (const chunk::Block* b : distinct) {
      auto resident = index.have(b->hash);
      if (!resident) return Err(carry_index(std::move(resident).error()));
      if (*resident && stores.locate(b->hash).ok()) continue;
      to_write.push_back(*b);
    }
    PELK_ASSIGN(platform::Fd fd, platform::open_file(path, O_RDONLY));
    const int file = fd.get();
    auto read_back = [&](size_t i, platform::Bytes& buffer) -> IoResult<std::span<const uint8_t>> {
      const chunk::Block& b = to_write[i];
      buffer.resize(b.len);
      PELK_ASSIGN(size_t got, platform::pread_full(file, buffer.data(), b.len, b.offset, path));
      if (got != b.len) return Err(IoError::other(path + " ended sooner than when it was cut"));
      return std::span<const uint8_t>(buffer);
    };
    PELK_TRY(write_blocks(unsent.store, cipher::Cipher(key), to_write, read_back));
  }
  PELK_TRY(unsent.store.flush());
  unsent.reservation = Reservation();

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
    if (installed.error().is<index::IndexError::OpUnknown>()) resident += counted;
    return Err(carry_index(std::move(installed).error()));
  }
  shared.release();

  const std::string name = installed->path.empty() ? target.describe() : installed->path;
  if (auto fd = platform::open_file(path, O_RDONLY)) {
    opening::record_movie_seconds_on(index.conn(), installed->id, static_cast<int64_t>(installed->generation), name,
                                     fd->get());
  } else {
    log_line("pelkos-core: " + name + ": its duration was not read (" + fd.error().text +
             "); its first open will fetch the head in two waves");
  }

  resident += counted;
  auto trimmed = trim();
  if (!trimmed && !index_busy(trimmed.error())) say_trim_failed(name, trimmed.error());
  return std::move(installed).value();
}

}  // namespace pelk::cache
