#include "smb/protocol/entropy.h"

#include <algorithm>

#include "platform/random.h"

namespace pelk::smb {

void fill_random(std::span<uint8_t> buffer) {
  // The kernel answers requests of up to 256 bytes whole, without being cut short by a signal.
  constexpr size_t kChunk = 256;
  for (size_t done = 0; done < buffer.size(); done += kChunk) {
    platform::random_bytes(buffer.data() + done, std::min(kChunk, buffer.size() - done));
  }
}

}  // namespace pelk::smb
