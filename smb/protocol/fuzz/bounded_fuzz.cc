// A declared length (the first four bytes, little-endian) over the rest of the input, read at a
// position the fifth byte chooses: the bounded read gives exactly the declared bytes or refuses,
// and never moves the cursor on a refusal.
#include <cstring>

#include "smb/protocol/reader.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  using pelk::fuzz::check;
  if (size < 5) return 0;
  uint32_t declared = 0;
  std::memcpy(&declared, data, 4);
  const std::span<const uint8_t> input(data + 5, size - 5);
  Reader r(input, "Fuzz", data[4]);
  const size_t before = r.position();
  const size_t remaining = r.remaining();
  auto got = r.bounded("buffer", declared);
  if (got.ok()) {
    check(declared <= remaining && got->size() == declared, "the bounded read gave another length");
    check(declared == 0 || std::memcmp(got->data(), input.data() + before, declared) == 0,
          "the bounded read gave other bytes");
    check(r.position() == before + declared, "the bounded read did not advance by the declared length");
  } else {
    check(declared > remaining, "the bounded read refused bytes that were there");
    check(r.position() == before, "a refused bounded read moved the cursor");
  }
  return 0;
}
