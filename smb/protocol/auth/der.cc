/*
 * Reads and writes single DER elements. The spans in a result point into the caller's input, so
 * that must outlive them, and rest lets a caller walk siblings in turn.
 */
#include "smb/protocol/auth/der.h"

namespace pelk::smb::der {

Result<Element, std::string_view> read_any(std::span<const uint8_t> in) {
  if (in.empty()) return Err(kTagTruncated);
  Element e;
  e.tag = in[0];
  if (in.size() < 2) return Err(kLengthTruncated);
  uint8_t first = in[1];
  size_t at = 2;
  uint64_t length = first;
  if (first >= 0x80) {
    size_t n = first & 0x7f;
    // 0x80 alone is the indefinite form. With 82 01 00, n is 2 and the length becomes 256.
    if (n == 0 || n > 4) return Err(kLengthFormUnsupported);
    if (in.size() - at < n) return Err(kLengthTruncated);
    length = 0;
    for (size_t i = 0; i < n; ++i) length = length << 8 | in[at + i];
    at += n;
  }
  // Subtracting from the size avoids the overflow that adding length to at could cause.
  if (in.size() - at < length) return Err(kContentTruncated);
  e.content = in.subspan(at, static_cast<size_t>(length));
  e.rest = in.subspan(at + static_cast<size_t>(length));
  return e;
}

Result<Element, std::string_view> read(std::span<const uint8_t> in, uint8_t tag) {
  // The tag is judged before its length is read.
  if (!in.empty() && in[0] != tag) return Err(kUnexpectedTag);
  return read_any(in);
}

void write_tlv(uint8_t tag, std::span<const uint8_t> content, std::vector<uint8_t>& out) {
  out.push_back(tag);
  uint64_t length = content.size();
  if (length < 0x80) {
    out.push_back(static_cast<uint8_t>(length));
  } else {
    // A length of 300 needs two bytes: 82 01 2c.
    int n = 0;
    for (uint64_t v = length; v != 0; v >>= 8) ++n;
    out.push_back(static_cast<uint8_t>(0x80 + n));
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(length >> (8 * i)));
  }
  out.insert(out.end(), content.begin(), content.end());
}

}  // namespace pelk::smb::der
