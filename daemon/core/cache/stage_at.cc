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

IoResult<void> write_then_place(const stores::Store& target, const cipher::Hash& hash, const std::string& tmp,
                                std::span<const uint8_t> sealed, bool sync) {
  {
    PELK_ASSIGN(platform::Fd fd, platform::open_nofollow(tmp, O_WRONLY | O_CREAT | O_TRUNC, 0666));
    PELK_TRY(platform::write_all(fd.get(), sealed, tmp));
    if (sync) PELK_TRY(push_to_drive(fd.get(), tmp));
  }
  return target.place(tmp, hash, sync);
}

}  // namespace

Result<void, CacheError> stage_at(const stores::Store& target, const cipher::Cipher& cipher, const cipher::Hash& hash,
                                  uint32_t expected, std::span<const uint8_t> bytes, bool sync) {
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

Result<void, CacheError> stage_sealed_at(const stores::Store& target, const cipher::Hash& hash,
                                         std::span<const uint8_t> sealed, bool sync) {
  const std::string tmp = target.tmp(hash);
  auto written = write_then_place(target, hash, tmp, sealed, sync);
  if (!written) {
    (void)::unlink(tmp.c_str());
    return Err(CacheError(std::move(written).error()));
  }
  return {};
}

}  // namespace pelk::cache
