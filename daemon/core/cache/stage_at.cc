/*
 * Seals a block and writes it to a temporary file in the store, then either places it under its
 * hash at once or leaves the placing to the caller. Placing follows a complete write, so a write
 * that fails midway never gets as far as the block's own path. Each entry point removes its
 * temporary file on failure and answers the I/O error.
 */
#include "daemon/core/cache/stage_at.h"

#include <fcntl.h>
#include <unistd.h>

#include "daemon/core/cache/flush.h"
#include "platform/files.h"

namespace pelk::cache {
namespace {

CacheError corrupt(const cipher::Hash& hash, size_t len) {
  return CacheError(CacheError::Corrupt{hash, static_cast<uint64_t>(len)});
}

enum class Then {
  close,          // leave the bytes to the kernel
  start_writing,  // ask the kernel to start writing them now, for a flush of the volume later
  force,          // fsync
  force_data,     // fdatasync: a file placed in a batch whose folders are flushed afterwards
};

// The descriptor belongs to this function, so it is closed before any caller places the file.
// Forcing happens while it is still open.
IoResult<void> write_tmp(const stores::Store& target, const std::string& tmp, std::span<const uint8_t> sealed,
                         Then then) {
  PELK_ASSIGN(platform::Fd fd, target.open_tmp(tmp));
  PELK_TRY(platform::write_all(fd.get(), sealed, tmp));
  if (then == Then::force) PELK_TRY(push_to_drive(fd.get(), tmp));
  if (then == Then::force_data) PELK_TRY(push_data_to_drive(fd.get(), tmp));
  // Only a hint: the bytes are on the disk once the volume flush that follows answers.
  if (then == Then::start_writing) (void)::sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  return {};
}

IoResult<void> write_then_place(const stores::Store& target, const cipher::Hash& hash, const std::string& tmp,
                                std::span<const uint8_t> sealed, bool sync) {
  // With sync the bytes are forced before the file is placed; the other order could leave the
  // block's name on bytes that a crash lost.
  PELK_TRY(write_tmp(target, tmp, sealed, sync ? Then::force : Then::close));
  return target.place(tmp, hash, sync);
}

}  // namespace

Result<void, CacheError> stage_at(const stores::Store& target, const cipher::Cipher& cipher, const cipher::Hash& hash,
                                  uint32_t expected, std::span<const uint8_t> bytes, bool sync) {
  // Checked before sealing, so a wrong length never creates a file; the error carries the length
  // received, not the expected one.
  if (bytes.size() != expected) return Err(corrupt(hash, bytes.size()));
  auto sealed = cipher.seal(hash, bytes);
  if (!sealed) return Err(corrupt(hash, bytes.size()));
  const std::string tmp = target.tmp(hash);
  auto written = write_then_place(target, hash, tmp, std::span<const uint8_t>(*sealed), sync);
  if (!written) {
    (void)::unlink(tmp.c_str());
    return Err(CacheError(std::move(written).error()));
  }
  return {};
}

Result<std::string, CacheError> stage_unplaced(const stores::Store& target, const cipher::Cipher& cipher,
                                               const cipher::Hash& hash, uint32_t expected,
                                               std::span<const uint8_t> bytes, bool sync) {
  if (bytes.size() != expected) return Err(corrupt(hash, bytes.size()));
  auto sealed = cipher.seal(hash, bytes);
  if (!sealed) return Err(corrupt(hash, bytes.size()));
  std::string tmp = target.tmp(hash);
  // Only the data is forced here, as the name is still temporary; without sync, success does not
  // mean the bytes are on the disk.
  auto written =
      write_tmp(target, tmp, std::span<const uint8_t>(*sealed), sync ? Then::force_data : Then::start_writing);
  if (!written) {
    (void)::unlink(tmp.c_str());
    return Err(CacheError(std::move(written).error()));
  }
  // From here the caller owns the file and must place or remove it.
  return tmp;
}

Result<void, CacheError> stage_sealed_at(const stores::Store& target, const cipher::Hash& hash,
                                         std::span<const uint8_t> sealed, bool sync) {
  const std::string tmp = target.tmp(hash);
  // No length or hash is checked on this path, so the caller must pass the sealed form that
  // belongs to this hash.
  auto written = write_then_place(target, hash, tmp, sealed, sync);
  if (!written) {
    (void)::unlink(tmp.c_str());
    return Err(CacheError(std::move(written).error()));
  }
  return {};
}

}  // namespace pelk::cache
