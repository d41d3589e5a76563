// Cursor: reads the fields of a record that came from the object store, or from another Mac, in
// order. Every read checks the bytes that remain first, so a short or corrupt record fails the read
// instead of reading past its end; a count is checked against the remaining bytes before anything is
// allocated for it.
//
// Thread-safety: a Cursor is used by one thread; it borrows the bytes it reads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pelk::manifest {

class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  std::optional<uint8_t> u8();
  std::optional<uint32_t> u32();
  std::optional<uint64_t> u64();
  std::optional<std::array<uint8_t, 32>> hash();
  // A text field: a 32-bit length and that many bytes of UTF-8. Fails when the length runs past
  // the end or the bytes are not UTF-8.
  std::optional<std::string> str();
  // A bytes field: a 32-bit length and that many bytes, taken as they are.
  std::optional<std::vector<uint8_t>> blob();
  // A 32-bit count of items each at least `least` bytes long; fails unless that many items could
  // still fit in what remains.
  std::optional<uint32_t> count(uint64_t least);
  // A count of named streams, then each as its name (text) and data (bytes).
  std::optional<std::vector<std::pair<std::string, std::vector<uint8_t>>>> streams();

  uint64_t remaining() const { return bytes_.size() - at_; }
  bool at_end() const { return at_ == bytes_.size(); }

 private:
  std::optional<std::span<const uint8_t>> take(uint64_t n);

  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

}  // namespace pelk::manifest
