// Sealing a committed row for one file version and opening it again. The associated data names
// the drive's object prefix, the file's public id and the version, so a sealed row opens only as
// the version of the file it was sealed for.
//
// Thread-safety: pure functions; the cipher may be shared.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/publication/manifest/committed.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "platform/io_error.h"

namespace pelk::manifest {

// "pelk committed manifest/{prefix}{public id}/v{version}", the prefix unchanged.
std::string committed_aad(std::string_view prefix, std::string_view public_id, uint64_t version);

// The sealed row (nonce, ciphertext, tag), or the error of reading random bytes for the nonce.
IoResult<std::vector<uint8_t>> seal_committed(const cipher::Cipher& cipher, std::string_view prefix,
                                              const CommittedRow& row);
// The row, only when the bytes open under the expected prefix, public id and version, decode, and
// carry that same public id and version; nothing otherwise.
std::optional<CommittedRow> open_committed(const cipher::Cipher& cipher, std::string_view prefix,
                                           std::string_view public_id, uint64_t version,
                                           std::span<const uint8_t> sealed);

}  // namespace pelk::manifest
