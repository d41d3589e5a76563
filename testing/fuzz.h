// What every fuzz target shares: the entry point libFuzzer (or the corpus replay) calls with one
// input, and the check that turns a broken promise of the code under test into a crash the fuzzer
// keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace pelk::fuzz {

// Prints "fuzz check failed: {what}" to standard error and aborts when `holds` is false.
void check(bool holds, std::string_view what);

inline std::string_view text(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// A private folder of this process for targets whose parser reads a file, made on first use under
// $TMPDIR (or /tmp) and removed when the process exits.
const std::string& scratch_folder();
// Replaces the file `name` in the scratch folder with `bytes`; answers its path.
std::string put_scratch_file(std::string_view name, std::span<const uint8_t> bytes);

// Splits an input into a leading selector byte and the rest (selector 0 for an empty input).
struct Split {
  uint8_t selector = 0;
  std::span<const uint8_t> rest;
};
inline Split split(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  return {data[0], std::span<const uint8_t>(data + 1, size - 1)};
}

}  // namespace pelk::fuzz
