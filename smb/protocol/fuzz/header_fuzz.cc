// Bytes as the connection reader hands them to the header parser: whatever parses writes back to
// the same 64 bytes, and the body is the rest of the input.
#include <cstring>

#include "smb/protocol/header.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  auto parsed = Smb2Header::parse(std::span<const uint8_t>(data, size));
  if (!parsed.ok()) {
    pelk::fuzz::check(parsed.error().is<ProtoError::Malformed>(), "the header parser failed with another case");
    return 0;
  }
  pelk::fuzz::check(parsed->body.size() == size - kHeaderSize, "the body is not the rest of the input");
  Bytes out;
  pelk::fuzz::check(parsed->header.write(out).ok(), "a parsed header could not be written");
  pelk::fuzz::check(out.size() == kHeaderSize && std::memcmp(out.data(), data, kHeaderSize) == 0,
                    "a parsed header wrote back other bytes");
  return 0;
}
