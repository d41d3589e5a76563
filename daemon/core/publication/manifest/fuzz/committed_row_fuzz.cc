// Committed rows, which other Macs and the publication authority hand back. Decoding answers a row
// or nothing, never anything worse; a row it answers names only packs it lists, and its encoding,
// of the length computed without encoding, decodes to the same row.
#include "daemon/core/publication/manifest/committed.h"
#include "daemon/core/publication/manifest/ranges.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::manifest;
  auto row = decode_committed(std::span<const uint8_t>(data, size));
  if (!row) return 0;
  for (const CommittedBlock& b : row->blocks) pelk::fuzz::check(b.pack < row->packs.size(), "a block names no pack");
  const std::vector<uint8_t> bytes = encode_committed(*row);
  pelk::fuzz::check(bytes.size() == size && encoded_len(*row) == size, "a decoded row encodes to another length");
  auto again = decode_committed(bytes);
  pelk::fuzz::check(again.has_value() && *again == *row, "a decoded row does not survive its own encoding");
  auto ranges = declared_ranges(*row);
  pelk::fuzz::check(ranges.empty() || ranges.size() == row->packs.size(), "ranges are declared for some packs only");
  return 0;
}
