/*
 * Lays out the HEAD plaintext, reads a stored one back, and tests fetched bodies against its
 * entries. encode_head leaves the nonce's place zeroed and does not seal. read_head fetches, opens
 * in place and only then parses, so no field is looked at before the seal has held; a Generation
 * it returns is what check_body takes as the entry for a body. The byte offsets are written out in
 * both encode_head and read_head, so a layout change has to touch the two together.
 */
#include "daemon/core/durability/snapshot/head.h"

#include <algorithm>
#include <cstring>

#include "daemon/core/sealing/cipher/cipher.h"
#include "platform/crypto.h"

namespace pelk::snapshot {

namespace {

constexpr std::string_view kHeadMagic = "pelkhed1";
constexpr std::string_view kBodyMagic = "pelkidx2";
constexpr size_t kNonce = 12;
// Nonce, magic and count: where the first entry starts in an opened HEAD.
constexpr size_t kHeadHeader = kNonce + 8 + 4;

void put_u64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t get_u64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint32_t get_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

template <size_t N>
void put_bytes(std::vector<uint8_t>& out, const std::array<uint8_t, N>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

template <size_t N>
void get_bytes(const uint8_t* p, std::array<uint8_t, N>& bytes) {
  std::memcpy(bytes.data(), p, N);
}

// Reads eight bytes at offset 12 with no bounds check, so callers compare the size with their
// header length first.
bool has_magic(const std::vector<uint8_t>& opened, std::string_view magic) {
  return std::memcmp(opened.data() + kNonce, magic.data(), magic.size()) == 0;
}

HeadState unreadable(std::string reason) { return Unreadable{std::move(reason)}; }

}  // namespace

std::vector<uint8_t> encode_head(const std::vector<Generation>& generations) {
  std::vector<uint8_t> out(kNonce, 0);
  // The last 16 bytes are spare capacity for the seal's tag; they are not part of the returned
  // size.
  out.reserve(kHeadHeader + kHeadEntryBytes * generations.size() + 16);
  out.insert(out.end(), kHeadMagic.begin(), kHeadMagic.end());
  const auto count = static_cast<uint32_t>(generations.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(count >> (8 * i)));
  for (const Generation& g : generations) {
    put_u64(out, g.generation);
    put_u64(out, g.at);
    put_bytes(out, g.id);
    put_u64(out, g.len);
    put_bytes(out, g.digest);
    put_bytes(out, g.parent);
  }
  return out;
}

SnapshotResult<HeadState> read_head(Store& store, std::string_view prefix, const cipher::Cipher& cipher) {
  auto fetched = store.get(head_key(prefix, cipher), kHeadFetchLimit);
  if (!fetched) {
    const StoreError& e = fetched.error();
    if (e.kind == StoreError::Kind::Missing) return HeadState{Absent{}};
    // An object that exists but cannot be handed over, such as one above the limit, is a defect of
    // the HEAD and not an outage.
    if (e.kind == StoreError::Kind::Content) return unreadable(e.text());
    return Err(SnapshotError::from_store(e));
  }
  std::vector<uint8_t>& bytes = fetched->bytes;
  // The store was asked for no more than the limit; one that answers more is not believed.
  if (bytes.size() > kHeadFetchLimit) {
    return unreadable("HEAD is " + std::to_string(bytes.size()) + " bytes, over the " +
                      std::to_string(kHeadFetchLimit) + "-byte limit");
  }
  const std::string aad = head_aad(cipher);
  if (!cipher.open_snapshot_in_place(platform::as_bytes(aad), bytes)) {
    return unreadable("HEAD does not open under this key: tampered with, truncated, or another key's");
  }
  if (bytes.size() < kHeadHeader || !has_magic(bytes, kHeadMagic)) {
    return unreadable("opens, but is not a snapshot HEAD");
  }
  // The count is checked against the bytes actually held before anything is sized by it.
  const uint32_t count = get_u32(bytes.data() + kNonce + 8);
  // The equality refuses trailing bytes as well as missing ones: two entries need exactly 24 + 2 x
  // 104 = 232. It also keeps the fixed-offset reads in the loop inside the buffer.
  if (count < 1 || count > kMaxGenerations || bytes.size() != kHeadHeader + kHeadEntryBytes * count) {
    return unreadable("HEAD lists " + std::to_string(count) + " generations in " +
                      std::to_string(bytes.size() - kNonce) + " bytes");
  }
  Present present;
  present.generations.reserve(count);
  int64_t previous = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = bytes.data() + kHeadHeader + kHeadEntryBytes * i;
    Generation g;
    g.generation = get_u64(p);
    g.at = get_u64(p + 8);
    get_bytes(p + 16, g.id);
    g.len = get_u64(p + 32);
    get_bytes(p + 40, g.digest);
    get_bytes(p + 72, g.parent);
    // As a signed value anything from 2^63 up turns negative, so one test against zero covers both
    // ends of the range. With previous starting at 0, generations 5, 5 fail at the second entry,
    // while 5, 7 pass despite the gap.
    const auto signed_generation = static_cast<int64_t>(g.generation);
    if (signed_generation <= 0 || signed_generation <= previous) {
      return unreadable("HEAD generation " + std::to_string(g.generation) + " is out of order or out of range");
    }
    if (g.len < kMinBodyBytes || g.len > kMaxBodyBytes) {
      return unreadable("HEAD generation " + std::to_string(g.generation) + " claims " + std::to_string(g.len) +
                        " sealed bytes");
    }
    previous = signed_generation;
    present.generations.push_back(g);
  }
  present.etag = std::move(fetched->etag);
  return HeadState{std::move(present)};
}

bool check_body(std::vector<uint8_t>& sealed, const Generation& entry, const cipher::Cipher& cipher) {
  auto refuse = [&sealed] {
    // A failed open leaves arbitrary, possibly half-decrypted bytes behind: none of it may linger.
    std::fill(sealed.begin(), sealed.end(), uint8_t{0});
    return false;
  };
  // Size and digest describe the sealed bytes, so both are tested before opening overwrites them.
  if (sealed.size() != entry.len) return refuse();
  if (!cipher::same(cipher::block_hash(sealed), entry.digest)) return refuse();
  // Generation and id are bound into the seal: intact bytes offered under another entry's number
  // fail to open even when the digest matches.
  const std::string aad = body_aad(cipher, entry.generation, entry.id);
  if (!cipher.open_snapshot_in_place(platform::as_bytes(aad), sealed)) return refuse();
  // At least the magic, the flags and the length behind the nonce.
  if (sealed.size() < kBodyHeader || !has_magic(sealed, kBodyMagic)) return refuse();
  if (sealed[kNonce + 8] != 0) return refuse();
  // The tag is gone from the size by now. A 46-byte sealed body opens to 30 bytes, so n must be 30
  // - 29 = 1.
  if (get_u64(sealed.data() + kNonce + 9) != sealed.size() - kBodyHeader) return refuse();
  return true;
}

}  // namespace pelk::snapshot
