// Helpers the store tests share: made-up drive keys, block hashes of texts, whole-file reads and
// finding a mounted test disk.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/stores/volume/mount.h"
#include "platform/crypto.h"
#include "platform/files.h"

namespace pelk::stores::test {

// A key whose bytes run from seed * stride upwards: different seeds give different drives.
inline cipher::Key key_of(uint8_t seed, uint8_t stride = 1) {
  cipher::Key k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(seed * stride + i);
  return k;
}

inline cipher::Hash hash_of_text(std::string_view text) { return cipher::block_hash(platform::as_bytes(text)); }

// The file's bytes, or "" when it cannot be read.
inline std::string slurp(const std::string& path) {
  auto t = platform::read_file(path);
  return t.ok() ? *t : "";
}

inline volume::Mount mount_at(const std::string& path) {
  auto all = volume::Mount::all();
  if (!all) throw std::runtime_error(all.error().text);
  for (const auto& m : *all) {
    if (m.path == path) return m;
  }
  throw std::runtime_error("not mounted: " + path);
}

}  // namespace pelk::stores::test
