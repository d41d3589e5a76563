/*
 * Writes pack names and their ranges as text and reads them back. packs_text puts one pack on each
 * line, followed by a space and offset:length pairs when it has ranges, so a name containing a
 * space or newline would not survive the round trip. packs_of splits the lines and passes what
 * follows the space to ranges_of.
 */
#include "daemon/core/index/outbox/packs_text.h"

#include <cstdint>
#include <optional>

#include "platform/text.h"

namespace pelk::outbox {
namespace {

// An unsigned decimal number with an optional leading "+"; none for anything else, an overflow
// included.
std::optional<uint64_t> decimal(std::string_view s) {
  return platform::parse_decimal_u64(s);
}

std::vector<Range> ranges_of(std::string_view items) {
  std::vector<Range> out;
  while (true) {
    size_t comma = items.find(',');
    std::string_view item = items.substr(0, comma);
    size_t colon = item.find(':');
    if (colon != std::string_view::npos) {
      auto offset = decimal(item.substr(0, colon));
      auto length = decimal(item.substr(colon + 1));
      // An item without a colon or with an unreadable number is skipped: "0:10,x,20:5" gives
      // {0,10} and {20,5}.
      if (offset && length) out.emplace_back(*offset, *length);
    }
    if (comma == std::string_view::npos) break;
    items.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace

std::string packs_text(const std::vector<std::string>& packs, const std::vector<std::vector<Range>>& ranges) {
  std::string out;
  for (size_t i = 0; i < packs.size(); i++) {
    if (i) out += '\n';
    out += packs[i];
    if (i < ranges.size() && !ranges[i].empty()) {
      out += ' ';
      for (size_t j = 0; j < ranges[i].size(); j++) {
        if (j) out += ',';
        out += std::to_string(ranges[i][j].first) + ":" + std::to_string(ranges[i][j].second);
      }
    }
  }
  return out;
}

PackList packs_of(std::string_view text) {
  PackList out;
  bool every_pack_has_ranges = true;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.empty()) continue;
    size_t space = line.find(' ');
    out.packs.emplace_back(line.substr(0, space));
    std::vector<Range> ranges;
    if (space != std::string_view::npos) ranges = ranges_of(line.substr(space + 1));
    if (ranges.empty()) every_pack_has_ranges = false;
    out.ranges.push_back(std::move(ranges));
  }
  // Ranges are kept for all packs or none, so one line without a readable range drops those of the
  // others.
  if (!every_pack_has_ranges) out.ranges.clear();
  return out;
}

}  // namespace pelk::outbox
