// The sealed HEAD record, as a store hands it back. With the low bit of the selector clear the
// rest of the input is an opened HEAD (behind its nonce), sealed here under the drive's key so the
// reader gets past the seal; with it set the input is the stored object itself. Reading answers a
// HEAD, its absence or why it cannot be read, never a store failure; a HEAD that reads is in range
// and in order, and its entries encode back to exactly the bytes that were sealed.
#include <variant>

#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "platform/crypto.h"
#include "testing/fuzz.h"
#include "testing/memory_store.h"

namespace {

using namespace pelk::snapshot;
using pelk::fuzz::check;

const pelk::cipher::Cipher& drive_cipher() {
  static const pelk::cipher::Cipher* cipher = [] {
    pelk::cipher::Key key{};
    key.fill(0x5a);
    return new pelk::cipher::Cipher(key);
  }();
  return *cipher;
}

constexpr std::string_view kPrefix = "/d/drv/";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [selector, rest] = pelk::fuzz::split(data, size);
  const pelk::cipher::Cipher& cipher = drive_cipher();
  const bool sealed_here = (selector & 1) == 0;
  Bytes plain(rest.begin(), rest.end());
  plain.insert(plain.begin(), 12, uint8_t{0});
  Bytes stored = sealed_here ? plain : Bytes(rest.begin(), rest.end());
  if (sealed_here) {
    check(cipher.seal_snapshot_in_place(pelk::platform::as_bytes(head_aad(cipher)), stored).ok(),
          "a HEAD could not be sealed");
  }
  pelk::testing::MemoryStore store;
  store.seed(head_key(kPrefix, cipher), std::move(stored));
  auto head = read_head(store, kPrefix, cipher);
  check(head.ok(), "a stored HEAD failed as a store failure");
  check(!std::holds_alternative<Absent>(*head), "a stored HEAD read as absent");
  if (const auto* u = std::get_if<Unreadable>(&*head)) {
    check(!u->reason.empty(), "a HEAD was refused without a reason");
    return 0;
  }
  const Present& present = std::get<Present>(*head);
  check(!present.generations.empty() && present.generations.size() <= kMaxGenerations,
        "a HEAD read with a count out of range");
  uint64_t previous = 0;
  for (const Generation& g : present.generations) {
    check(g.generation > previous && g.generation <= kMaxGeneration, "HEAD generations out of order or range");
    check(g.len >= kMinBodyBytes && g.len <= kMaxBodyBytes, "a HEAD entry's length is out of range");
    previous = g.generation;
  }
  if (sealed_here) check(encode_head(present.generations) == plain, "a HEAD read does not encode back to itself");
  return 0;
}
