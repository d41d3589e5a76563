// The stored text forms of a recorded switch request.
#include <charconv>
#include <limits>

#include "daemon/core/index/ship/packs.h"

namespace pelk::index {
namespace {

// A decimal number with an optional leading "+", nothing else.
template <class T>
std::optional<T> decimal(std::string_view s) {
  // from_chars takes no plus sign itself, so one is stripped here: "+7" reads as 7, while "++7"
  // and a lone "+" are refused.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  T v{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Trailing characters and overflow both refuse the number: "12x" stops before its end, and
  // 4294967296 does not fit a uint32_t.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

// Offsets 0 and 64 with lengths 10 and 5 give "0:10 64:5"; an empty list gives empty text, which
// parse_ranges reads back as an empty list.
std::string ranges_text(const std::vector<compact::Range>& ranges) {
  std::string out;
  for (const auto& [offset, length] : ranges) {
    if (!out.empty()) out += ' ';
    out += std::to_string(offset) + ":" + std::to_string(length);
  }
  return out;
}

std::string versions_text(const std::vector<compact::Version>& versions) {
  std::string out;
  for (size_t i = 0; i < versions.size(); ++i) {
    if (i > 0) out += '\n';
    out += versions[i].first + "@" + std::to_string(versions[i].second);
  }
  return out;
}

std::optional<std::vector<compact::Range>> parse_ranges(std::string_view text) {
  std::vector<compact::Range> out;
  while (!text.empty()) {
    size_t space = text.find(' ');
    std::string_view piece = text.substr(0, space);
    // Without the npos case, npos + 1 would wrap to 0 and the loop would never end.
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    // Leading, trailing and repeated spaces are tolerated.
    if (piece.empty()) continue;
    size_t colon = piece.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto offset = decimal<uint64_t>(piece.substr(0, colon));
    // A second colon lands in this part, so "1:2:3" is refused.
    auto length = decimal<uint32_t>(piece.substr(colon + 1));
    if (!offset || !length) return std::nullopt;
    out.emplace_back(*offset, *length);
  }
  return out;
}

std::optional<std::vector<compact::Version>> parse_versions(std::string_view text) {
  std::vector<compact::Version> out;
  while (!text.empty()) {
    size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Splitting at the last "@" lets the name hold others: "a@b@3" gives "a@b" and 3. A blank line
    // has none and fails the whole text, though one final line feed is accepted.
    size_t at = line.rfind('@');
    if (at == std::string_view::npos) return std::nullopt;
    auto version = decimal<uint64_t>(line.substr(at + 1));
    if (!version) return std::nullopt;
    out.emplace_back(std::string(line.substr(0, at)), *version);
  }
  return out;
}

}  // namespace pelk::index
