/*
 * Escapes, cuts, trims and parses short texts, and writes durations. The functions that care about
 * characters walk the text with next_point, which reports ill-formed bytes as a negative value
 * that each caller must handle before treating it as a character. escape_controls and
 * parse_decimal_u64 look at single bytes instead, since what they seek is ASCII. The functions
 * that answer a string_view point into the caller's text, which must outlive the answer.
 */
#include "platform/text.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/unicode.h"

namespace pelk::platform {
namespace {

// The code point at i (advancing i), or -1 for a byte that starts no well-formed sequence.
int32_t next_point(std::string_view s, int32_t& i) {
  UChar32 c;
  // Moves i by at least one byte even on ill-formed input, which is what lets the callers' loops
  // end.
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, static_cast<int32_t>(s.size()), c);
  return c;
}

bool is_control(int32_t c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "\"";
  int32_t i = 0;
  const auto len = static_cast<int32_t>(text.size());
  char buf[16];
  while (i < len) {
    int32_t start = i;
    int32_t c = next_point(text, i);
    if (c < 0) {
      // One failed decode can span several bytes, so each is written out: E2 82 before an "x"
      // gives \xe2\x82 and then x.
      for (int32_t j = start; j < i; ++j) {
        std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(text[static_cast<size_t>(j)]));
        out += buf;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (is_control(c)) {
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        }
    }
  }
  out += '"';
  return out;
}

std::string escape_controls(std::string_view text) {
  auto is_control_byte = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
  // Bytes of multi-byte characters are all 0x80 or above, so this test never matches inside one.
  if (std::none_of(text.begin(), text.end(), is_control_byte)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  char buf[8];
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (is_control_byte(c)) {
          std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string_view first_chars(std::string_view text, size_t n) {
  int32_t i = 0;
  const auto len = static_cast<int32_t>(text.size());
  // An ill-formed sequence counts as one character here.
  for (size_t k = 0; k < n && i < len; ++k) next_point(text, i);
  return text.substr(0, static_cast<size_t>(i));
}

std::string_view trim_white_space(std::string_view text) {
  const auto len = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < len) {
    // Decoding moves a copy, so `begin` passes a character only once it is known to be white
    // space.
    int32_t i = begin;
    int32_t c = next_point(text, i);
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
    begin = i;
  }
  int32_t end = len;
  // Walks backwards, with `begin` as the lower bound; a text of white space alone has begin == end
  // by now and comes back empty.
  while (end > begin) {
    int32_t i = end;
    UChar32 c;
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), begin, i, c);
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
    end = i;
  }
  return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

bool has_white_space(std::string_view text) {
  int32_t i = 0;
  const auto len = static_cast<int32_t>(text.size());
  while (i < len) {
    int32_t c = next_point(text, i);
    // The sign is checked first because the cast would turn a negative value into a huge code
    // point.
    if (c >= 0 && is_white_space(static_cast<char32_t>(c))) return true;
  }
  return false;
}

std::optional<uint64_t> parse_decimal_u64(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Checked before multiplying, so v never wraps. With v at 1844674407370955161, a next digit of
    // 5 gives exactly 2^64 - 1, while 6 lowers the limit to 1844674407370955160 and is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::string duration_text(std::chrono::nanoseconds d) {
  const uint64_t ns = d.count() > 0 ? static_cast<uint64_t>(d.count()) : 0;
  struct Unit {
    uint64_t size;
    const char* name;
  };
  for (const Unit& u : {Unit{1000000000, "s"}, Unit{1000000, "ms"}, Unit{1000, "µs"}, Unit{1, "ns"}}) {
    // The ns unit is accepted whatever the value, so zero is written as 0ns.
    if (ns < u.size && u.size != 1) continue;
    std::string out = std::to_string(ns / u.size);
    if (uint64_t rest = ns % u.size; rest != 0) {
      std::string digits = std::to_string(rest);
      // Restores the leading zeros the remainder lost: 12040 ns leaves 40 of 1000, padded to 040
      // and then trimmed to 04, giving 12.04µs.
      digits.insert(0, std::to_string(u.size).size() - 1 - digits.size(), '0');
      while (!digits.empty() && digits.back() == '0') digits.pop_back();
      out += "." + digits;
    }
    return out + u.name;
  }
  return "0ns";
}

}  // namespace pelk::platform
