// Writer: appends little-endian fields to the caller's growing buffer. Whatever the buffer held
// stays in front. Offsets of the structure being written count from where this writer began
// (`start`), so a field written later can be patched in place. A message writer that finds it
// cannot finish calls `abandon`, which takes back everything this writer added.
// Not thread-safe; a writer belongs to the encode that made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pelk::smb {

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out), start_(out.size()) {}

  void u8(uint8_t v) { out_.push_back(v); }
  void u16(uint16_t v);
  void u32(uint32_t v);
  void u64(uint64_t v);
  void bytes(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void zeros(size_t n) { out_.insert(out_.end(), n, 0); }
  // Zeros up to the next multiple of `alignment` counted from `origin` (a position in the buffer).
  void pad_to(size_t alignment, size_t origin);

  // Overwrites a field already written; `at` counts from this writer's start.
  void patch_u16(size_t at, uint16_t v);
  void patch_u32(size_t at, uint32_t v);

  // Where this writer began in the buffer, and how many bytes it has added.
  size_t start() const { return start_; }
  size_t written() const { return out_.size() - start_; }
  std::vector<uint8_t>& buffer() { return out_; }
  void abandon() { out_.resize(start_); }

 private:
  std::vector<uint8_t>& out_;
  size_t start_;
};

}  // namespace pelk::smb
