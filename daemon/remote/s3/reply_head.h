// The head of a store's reply as it arrives, line by line, and the length it declares. Both are
// the store's (or whatever answers in its place) to choose, so neither trusts a byte of it.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelk::s3 {

struct HttpHead {
  uint16_t status = 0;
  // Names in lower case, values without surrounding white space, in arrival order.
  std::vector<std::pair<std::string, std::string>> headers;
  // The first value of a header, or none.
  const std::string* find(std::string_view lower_name) const;
};

enum class HeadLine {
  Status,  // "HTTP/...": a new head begins (an interim answer's is replaced by the real one's)
  End,     // the blank line that ends a head
  Field,   // "name: value", added to the head
  Other,   // anything else, ignored
};

// Reads one line of a reply's head, with its line end, into `head`. A status line clears the
// head and takes the (at most three) digits after its first blank as the status.
HeadLine read_head_line(std::string_view line, HttpHead& head);

// A declared length ("content-length"): an unsigned 64-bit decimal with at most one leading "+",
// visible ASCII and nothing else; none when absent, empty, signed, overflowing or anything else.
std::optional<uint64_t> declared_length(const std::string* text);

}  // namespace pelk::s3
