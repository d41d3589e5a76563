/*
 * Converts between the cursor text and its two numbers; what format_cursor writes, parse_cursor
 * reads back as the same pair.
 */
#include "daemon/core/publication/adopt/cursor.h"

#include <charconv>
#include <optional>
#include <vector>

namespace pelk::adopt {
namespace {

std::optional<uint64_t> number(std::string_view part) {
  // from_chars takes no plus sign, so one is removed here. A second plus fails the digit check,
  // and a lone one leaves an empty part.
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  for (char ch : part) {
    if (ch < '0' || ch > '9') return std::nullopt;
  }
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
  if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;  // past 2^64 - 1
  return v;
}

}  // namespace

AdoptResult<CursorAt> parse_cursor(std::string_view text) {
  std::vector<std::string_view> parts;
  // The piece after the last dot is kept even when empty: "v1.7." yields "v1", "7" and "", and
  // number then rejects the last.
  for (size_t from = 0;;) {
    size_t dot = text.find('.', from);
    parts.push_back(text.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
    if (dot == std::string_view::npos) break;
    from = dot + 1;
  }
  auto bad = [&] { return Err(AdoptError::BadCursor{std::string(text)}); };
  if (parts.size() != 3 || parts[0] != "v1") return bad();
  auto incarnation = number(parts[1]);
  auto seq = number(parts[2]);
  if (!incarnation || !seq) return bad();
  return CursorAt{*incarnation, *seq};
}

std::string format_cursor(uint64_t incarnation, uint64_t seq) {
  return "v1." + std::to_string(incarnation) + "." + std::to_string(seq);
}

}  // namespace pelk::adopt
