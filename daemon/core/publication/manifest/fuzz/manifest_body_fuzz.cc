// Per-file manifest bodies, read back from the object store when an index is rebuilt. Decoding
// answers a row or nothing, never anything worse, and a row it answers encodes to a body that
// decodes to the same row.
#include "daemon/core/publication/manifest/row.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::manifest;
  auto row = decode(std::span<const uint8_t>(data, size));
  if (!row) return 0;
  const std::vector<uint8_t> body = encode(*row);
  pelk::fuzz::check(body.size() == size, "a decoded row encodes to another length");
  auto again = decode(body);
  pelk::fuzz::check(again.has_value() && *again == *row, "a decoded row does not survive its own encoding");
  return 0;
}
