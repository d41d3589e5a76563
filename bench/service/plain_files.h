// What the socket-save benches share: bytes no two files have in common, and a file written the
// plain way (the reference the daemon's saves are measured beside).
// Thread-safety: pure functions; write_plain touches only the file it is given.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"

namespace pelk::bench {

// A xorshift stream from the seed, so that no save finds its block kept already.
inline std::vector<uint8_t> noise(uint64_t size, uint64_t seed) {
  std::vector<uint8_t> out(size);
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 88172645463325252ull;
  for (uint64_t i = 0; i < size; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(out.data() + i, &x, std::min<uint64_t>(8, size - i));
  }
  return out;
}

// Creates or truncates `path` and writes `bytes`, with an fsync when asked; false on any failure.
inline bool write_plain(const std::string& path, std::span<const uint8_t> bytes, bool fsync) {
  auto fd = platform::open_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!fd.ok()) return false;
  if (!platform::write_all(fd->get(), bytes, path).ok()) return false;
  return !fsync || ::fsync(fd->get()) == 0;
}

}  // namespace pelk::bench
