// The few DER rules SPNEGO tokens need: reading one tag-length-content element, and writing one.
// Only definite lengths of up to four length bytes are read; a failure is one of the fixed texts
// below, which the token decoders hand on as their own.
//
// Thread-safety: pure functions over their arguments.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace pelk::smb::der {

inline constexpr std::string_view kTagTruncated = "DER tag truncated";
inline constexpr std::string_view kLengthTruncated = "DER length truncated";
inline constexpr std::string_view kLengthFormUnsupported = "DER length form unsupported";
inline constexpr std::string_view kContentTruncated = "DER content truncated";
inline constexpr std::string_view kUnexpectedTag = "unexpected DER tag";

struct Element {
  uint8_t tag = 0;
  std::span<const uint8_t> content;
  // The bytes after the element.
  std::span<const uint8_t> rest;
};

// Reads the element at the start of `in`, whatever its tag.
Result<Element, std::string_view> read_any(std::span<const uint8_t> in);
// Reads the element at the start of `in`; another tag than `tag` is "unexpected DER tag".
Result<Element, std::string_view> read(std::span<const uint8_t> in, uint8_t tag);

// Appends one element: the tag, the length (one byte below 128, else 0x80 + n and the n bytes
// that hold it, most significant first), then the content.
void write_tlv(uint8_t tag, std::span<const uint8_t> content, std::vector<uint8_t>& out);

}  // namespace pelk::smb::der
