// Sealed bytes as they come back from the store or the disk: blocks, snapshots and presence names,
// opened under a fixed drive key. The selector byte picks what the rest is:
//   0: a block hash and the sealed block that claims it;
//   1: a plaintext, sealed and opened again, then opened with one byte changed;
//   2: the length of associated data, the data, and a sealed snapshot (opened both ways);
//   3: a sealed presence name, and the same bytes as a name to seal and open again.
// Nothing forged may open, and what was sealed opens to exactly what it was.
#include <cstring>

#include "daemon/core/sealing/cipher/cipher.h"
#include "testing/fuzz.h"

namespace pelk::cipher {
namespace {

const uint8_t kContext[] = {'f', 'u', 'z', 'z'};

Key drive_key() {
  Key k;
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(i * 7 + 1);
  return k;
}

void claimed_block(const Cipher& c, std::span<const uint8_t> in) {
  Hash hash{};
  const size_t n = std::min(in.size(), hash.size());
  if (n > 0) std::memcpy(hash.data(), in.data(), n);
  auto opened = c.open(hash, in.subspan(n));
  // Opening checks the plaintext's own hash, so anything it hands back is the block it names.
  fuzz::check(!opened.ok() || block_hash(*opened) == hash, "a block opened to bytes of another hash");
}

void sealed_block(const Cipher& c, uint8_t selector, std::span<const uint8_t> plain) {
  const Hash hash = block_hash(plain);
  auto sealed = c.seal(hash, plain);
  fuzz::check(sealed.ok() && sealed->size() == plain.size() + 28, "a block did not seal to its length + 28");
  auto opened = c.open(hash, *sealed);
  fuzz::check(opened.ok() && *opened == Bytes(plain.begin(), plain.end()), "a sealed block did not open to itself");
  Bytes changed = *sealed;
  changed[selector % changed.size()] ^= 0x01;
  fuzz::check(!c.open(hash, changed).ok(), "a sealed block with a changed byte opened");
  Hash other = hash;
  other[0] ^= 0x80;
  fuzz::check(!c.open(other, *sealed).ok(), "a sealed block opened under another hash");
}

void sealed_snapshot(const Cipher& c, std::span<const uint8_t> in) {
  const size_t aad_size = in.empty() ? 0 : std::min<size_t>(in[0], in.size() - 1);
  const auto aad = in.empty() ? in : in.subspan(1, aad_size);
  const auto sealed = in.empty() ? in : in.subspan(1 + aad_size);
  auto opened = c.open_snapshot(aad, sealed);
  Bytes buffer(sealed.begin(), sealed.end());
  auto in_place = c.open_snapshot_in_place(aad, buffer);
  fuzz::check(opened.ok() == in_place.ok(), "a snapshot opened one way and not the other");
}

void presence_name(const Cipher& c, std::span<const uint8_t> in) {
  (void)c.open_presence_name(kContext, in);
  const std::string name(fuzz::text(in.data(), in.size()));
  auto sealed = c.seal_presence_name(kContext, name);
  fuzz::check(sealed.has_value() == (name.size() <= kPresenceNameMaxBytes), "a presence name of "
              "an allowed length did not seal, or a longer one did");
  if (!sealed) return;
  fuzz::check(sealed->size() == kSealedPresenceNameBytes, "a sealed presence name is not 284 bytes");
  auto opened = c.open_presence_name(kContext, *sealed);
  // A name that is not UTF-8 is refused on opening; any other opens to itself.
  fuzz::check(!opened || *opened == name, "a sealed presence name opened to another name");
}

}  // namespace
}  // namespace pelk::cipher

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::cipher;
  static const Cipher cipher(drive_key());
  const auto [selector, rest] = pelk::fuzz::split(data, size);
  switch (selector % 4) {
    case 0: claimed_block(cipher, rest); break;
    case 1: sealed_block(cipher, selector, rest); break;
    case 2: sealed_snapshot(cipher, rest); break;
    default: presence_name(cipher, rest); break;
  }
  return 0;
}
