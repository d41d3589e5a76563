/*
 * Seals a committed row under associated data built from the prefix, public id and version, and
 * opens it by rebuilding the same data from what the caller expects. Both directions share one
 * function for that text, so changing it would leave rows sealed earlier unopenable.
 */
#include "daemon/core/publication/manifest/sealing.h"

namespace pelk::manifest {
namespace {

std::span<const uint8_t> bytes_of(const std::string& s) {
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

}  // namespace

std::string committed_aad(std::string_view prefix, std::string_view public_id, uint64_t version) {
  std::string out = "pelk committed manifest/";
  // Nothing is put between prefix and id, so "drv/", "abc" and 3 give "pelk committed
  // manifest/drv/abc/v3".
  out += prefix;
  out += public_id;
  out += "/v";
  out += std::to_string(version);
  return out;
}

IoResult<std::vector<uint8_t>> seal_committed(const cipher::Cipher& cipher, std::string_view prefix,
                                              const CommittedRow& row) {
  // Room for the nonce in front and the tag behind, so sealing never grows the buffer again.
  std::vector<uint8_t> buffer;
  buffer.reserve(sealed_len(row));
  buffer.resize(12, 0);
  encode_committed_into(row, buffer);
  const std::string aad = committed_aad(prefix, row.public_id, row.version);
  PELK_TRY(cipher.seal_snapshot_in_place(bytes_of(aad), buffer));
  return buffer;
}

std::optional<CommittedRow> open_committed(const cipher::Cipher& cipher, std::string_view prefix,
                                           std::string_view public_id, uint64_t version,
                                           std::span<const uint8_t> sealed) {
  const std::string aad = committed_aad(prefix, public_id, version);
  auto plain = cipher.open_snapshot(bytes_of(aad), sealed);
  if (!plain) return std::nullopt;
  auto row = decode_committed(*plain);
  // Authentication covers the id and version in the associated data, not their agreement with the
  // fields inside the row, so those are compared separately.
  if (!row || row->public_id != public_id || row->version != version) return std::nullopt;
  return row;
}

}  // namespace pelk::manifest
