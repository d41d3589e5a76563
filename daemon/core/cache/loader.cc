/*
 * Reads block files from the cache's stores and turns them into plain bytes. Loading and checking
 * both go through one read, which opens the sealed file or recognises an old plaintext one, and
 * both hand its outcome to the same integrity check for the warning text. They differ in what they
 * return: bytes or nothing for a reader, a verdict for a checker.
 */
#include "daemon/core/cache/loader.h"

#include <cerrno>

#include "daemon/core/cache/blocks_lock.h"
#include "daemon/core/cache/busy.h"
#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/stage_at.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "platform/log.h"

namespace pelk::cache {

namespace {

constexpr const char* kNotOpening = "ciphertext failed authentication (wrong key, wrong hash, or tampered)";

// The length is compared first, so a wrong size is settled without hashing.
bool intact(const index::BlockRow& row, const Bytes& bytes) {
  return bytes.size() == row.len && cipher::same(cipher::block_hash(bytes), row.hash);
}

}  // namespace

IoResult<Bytes> Loader::read_block(const index::BlockRow& row) const {
  PELK_ASSIGN(std::string file, stores_.read(row.hash));
  std::span<const uint8_t> bytes = platform::as_bytes(file);
  cipher::Cipher cipher(key_);
  if (auto opened = cipher.open(row.hash, bytes)) return std::move(opened).value();
  // Bytes that do not open count as an old plaintext block only if they hash to the block's name.
  // All others give EBADMSG, which `check` reports as WrongKey.
  if (!cipher::same(cipher::block_hash(bytes), row.hash)) return Err(IoError{EBADMSG, kNotOpening});

  std::string hex = platform::to_hex(row.hash);
  log_line("warn: cache-plaintext: block " + hex +
           " is an UNSEALED block file from a cache written before t:sec04, readable on this Mac by anything that can "
           "read the cache directory; serving it, sealing it under its sealed name and removing the plaintext file");
  auto resealed = [&]() -> CacheResult<void> {
    // Shared, like any writer of block files, so no remover takes the sealed copy before it is
    // checked; only tried, since a reader may hold the cache lock. The next read tries again.
    auto placing = placing_lock_now(stores_.mac.dir);
    if (!placing) return Err(CacheError(std::move(placing).error()));
    if (!placing->has_value()) return Err(folder_held(stores_.mac.dir));
    PELK_TRY(stage_at(stores_.mac, cipher, row.hash, static_cast<uint32_t>(bytes.size()), bytes, true));
    // Comes after the sealed copy is staged, so a failure before this point still leaves the
    // plaintext file.
    auto dropped = stores_.drop_plaintext(row.hash);
    if (!dropped) return Err(CacheError(std::move(dropped).error()));
    return {};
  }();
  if (!resealed) {
    log_line("warn: cache-plaintext: block " + hex + " could not be re-sealed (" + resealed.error().text() +
             "); its plaintext file stays on disk");
  }
  // `bytes` only views the local `file`, so the result must be a copy.
  return Bytes(bytes.begin(), bytes.end());
}

Result<std::optional<Bytes>, CacheError> Loader::load(const index::BlockRow& row, bool have) const {
  if (!have) return std::optional<Bytes>();
  auto outcome = read_block(row);
  if (!outcome && outcome.error().code == ENOTCONN) {
    // A missing disk is an error for an unsent block, but merely "not here" for others.
    if (row.unsent) return Err(CacheError(std::move(outcome).error()));
    return std::optional<Bytes>();
  }
  auto warning = integrity_warning(row, outcome);
  if (!warning) {
    if (!outcome) return std::optional<Bytes>();
    return std::optional<Bytes>(std::move(outcome).value());
  }
  log_line(*warning);
  if (row.unsent) return Err(CacheError(CacheError::Corrupt{row.hash, 0}));
  return std::optional<Bytes>();
}

std::pair<Verdict, std::string> Loader::check(const index::BlockRow& row) const {
  auto outcome = read_block(row);
  Verdict v = Verdict::Intact;
  if (outcome) {
    v = intact(row, *outcome) ? Verdict::Intact : Verdict::Missing;
  } else if (outcome.error().code == ENOTCONN) {
    // Returns before the integrity check, so an absent disk yields no warning.
    return {Verdict::DiskAway, ""};
  } else if (outcome.error().is_not_found()) {
    v = Verdict::Missing;
  } else if (outcome.error().code == EBADMSG) {
    v = Verdict::WrongKey;
  } else {
    v = Verdict::Unreadable;
  }
  return {v, integrity_warning(row, outcome).value_or("")};
}

}  // namespace pelk::cache
