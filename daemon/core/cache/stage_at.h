// Writing one sealed block file into a store: the single-block writer under saves (staging and
// committing) and the admission of fetched blocks.
//
// Thread-safety: no state; any number of threads may write blocks of one store at once. The caller
// holds the drive's blocks lock shared (or runs inside a claim that checks the files afterwards).
#pragma once

#include <cstdint>
#include <span>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/stores/store.h"
#include "platform/result.h"

namespace pelk::cache {

// Seals `bytes` under `hash` and places the sealed file at the block's path in `target`: written to
// the store's temporary file for the block (never through a link, 0600), forced to
// the disk when `sync`, then moved into place (its shard folder forced too when `sync`).
//
// Bytes of another length than `expected`, or bytes that do not seal under the hash, answer the
// Corrupt error and write nothing. A failure to write or place the file removes the temporary file
// and answers the I/O error; a block already placed stays.
Result<void, CacheError> stage_at(const stores::Store& target, const cipher::Cipher& cipher, const cipher::Hash& hash,
                                  uint32_t expected, std::span<const uint8_t> bytes, bool sync);

// The first half of stage_at, for writers that force and place a whole batch at once: seals `bytes`
// under `hash` and writes them to a fresh temporary file of the block in `target` (never through a
// link), its bytes forced to the disk when `sync` (fdatasync: its name is settled by the flush of
// its shard folder after the placing), else only handed to the kernel to start writing, for a
// flush of the whole volume to force later (stores::VolumeSync). Answers the temporary file's path; the caller places
// it (Store::place) or removes it. Errors as stage_at's; a failure leaves no temporary file.
Result<std::string, CacheError> stage_unplaced(const stores::Store& target, const cipher::Cipher& cipher,
                                               const cipher::Hash& hash, uint32_t expected,
                                               std::span<const uint8_t> bytes, bool sync);

// Places bytes that are already the block's sealed form, as a fetched block that opened under the
// drive key and its hash: sealing is convergent, so they are the bytes stage_at would write, and the
// admitter need not seal them again. Placed as stage_at places them; a failure answers the I/O error.
Result<void, CacheError> stage_sealed_at(const stores::Store& target, const cipher::Hash& hash,
                                         std::span<const uint8_t> sealed, bool sync);

}  // namespace pelk::cache
