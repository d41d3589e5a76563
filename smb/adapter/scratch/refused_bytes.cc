#include "smb/adapter/scratch/refused_bytes.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace pelk::smb::adapter {
namespace {

uint64_t end_of(uint64_t offset, uint64_t count) {
  return count > std::numeric_limits<uint64_t>::max() - offset ? std::numeric_limits<uint64_t>::max()
                                                               : offset + count;
}

// Removes [start, end) from the ranges, splitting a range that spans it.
void subtract(std::map<uint64_t, uint64_t>& ranges, uint64_t start, uint64_t end) {
  if (start >= end) return;
  auto it = ranges.upper_bound(start);
  if (it != ranges.begin()) --it;
  std::vector<std::pair<uint64_t, uint64_t>> kept;
  while (it != ranges.end() && it->first < end) {
    const auto [s, e] = *it;
    it = ranges.erase(it);
    if (e <= start) {
      kept.emplace_back(s, e);
      continue;
    }
    if (s < start) kept.emplace_back(s, start);
    if (e > end) kept.emplace_back(end, e);
  }
  for (const auto& [s, e] : kept) ranges.emplace(s, e);
}

}  // namespace

void RefusedBytes::refused(uint64_t offset, uint64_t count, SmbError error, std::string why) {
  if (!any()) {
    why_ = std::move(why);
    error_ = std::move(error);
  }
  if (count == 0) {
    empty_refusal_ = true;
    return;
  }
  uint64_t start = offset;
  uint64_t end = end_of(offset, count);
  // Merge with every range that overlaps or touches [start, end).
  auto it = ranges_.upper_bound(start);
  if (it != ranges_.begin() && std::prev(it)->second >= start) --it;
  while (it != ranges_.end() && it->first <= end) {
    start = std::min(start, it->first);
    end = std::max(end, it->second);
    it = ranges_.erase(it);
  }
  ranges_.emplace(start, end);
}

void RefusedBytes::arrived(uint64_t offset, uint64_t count) {
  subtract(ranges_, offset, end_of(offset, count));
  if (!any()) {
    why_.clear();
    error_.reset();
  }
}

void RefusedBytes::cut(uint64_t size) {
  subtract(ranges_, size, std::numeric_limits<uint64_t>::max());
  // A truncation is the writer's own word on how long the file is: it starts the file over from
  // what it holds, and a refusal of nothing in particular is settled by it.
  empty_refusal_ = false;
  if (!any()) {
    why_.clear();
    error_.reset();
  }
}

uint64_t RefusedBytes::missing() const {
  uint64_t n = 0;
  for (const auto& [s, e] : ranges_) n += e - s;
  return n;
}

std::string RefusedBytes::missing_text() const {
  if (ranges_.empty()) return "what was written last never arrived";
  std::string out;
  size_t shown = 0;
  for (const auto& [s, e] : ranges_) {
    if (shown == 3) {
      out += fmt::format(" and {} more range(s)", ranges_.size() - shown);
      break;
    }
    out += fmt::format("{}bytes {} to {}", shown == 0 ? "" : ", ", s, e);
    ++shown;
  }
  return out + " never arrived";
}

}  // namespace pelk::smb::adapter
