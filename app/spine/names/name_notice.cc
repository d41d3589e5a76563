/*
 * Turns the server's refusal lines into records, gathers new ones in a state the caller keeps, and
 * words the notice for a settled burst. The parsed records go to due with the current time, and a
 * list that due answers is what body words. The same state has to be passed on each call: its
 * newest stamp keeps a line still in the file from being told again.
 */
#include "app/spine/names/name_notice.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "app/spine/names/windows_name.h"
#include "platform/desktop/visible_scalars.h"
#include "platform/text.h"
#include "platform/unicode.h"

namespace pelk::app {
namespace {

constexpr uint64_t kSignedMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// "“" + the name as a person reads it + "”".
std::string shown(const NameRefusal& r) {
  return "\u201C" + desktop::visibleScalars(NameRefusal::displayName(r.name)) + "\u201D";
}

// Milliseconds from `at` to `now`, without overflowing.
int64_t since(int64_t now, uint64_t at) {
  const int64_t stamp = static_cast<int64_t>(std::min(at, kSignedMax));
  // The stamp is never negative here, so this sum cannot overflow; a difference below the smallest
  // number is answered as that number.
  if (now < std::numeric_limits<int64_t>::min() + stamp) return std::numeric_limits<int64_t>::min();
  return now - stamp;
}

}  // namespace

std::string NameRefusal::displayName(std::string_view name) { return WindowsName::unmapped(name); }

NameRefusalLines parseNameRefusals(std::string_view text) {
  NameRefusalLines out;
  if (!platform::is_valid_utf8(text)) return out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // For a last line without a line feed this steps past the size, which ends the loop.
    start = end + 1;
    if (line.empty()) continue;
    const size_t first = line.find('\t');
    if (first == std::string_view::npos) continue;
    const size_t second = line.find('\t', first + 1);
    if (second == std::string_view::npos) continue;
    auto stamp = platform::parse_decimal_u64(line.substr(0, first));
    if (!stamp) continue;
    if (*stamp > kSignedMax) {
      out.beyondRange.push_back(*stamp);
      continue;
    }
    out.refusals.push_back(
        {*stamp, std::string(line.substr(first + 1, second - first - 1)), std::string(line.substr(second + 1))});
  }
  return out;
}

namespace NameNotice {

std::optional<std::vector<NameRefusal>> due(State& state, const std::vector<NameRefusal>& refusals, int64_t now) {
  // A clock at exactly 60000 would give 0, which means not yet set, so early clocks start at 1.
  if (state.seen == 0) state.seen = now < 60002 ? 1 : now - 60000;
  const uint64_t seen = state.seen < 0 ? 0 : static_cast<uint64_t>(state.seen);
  uint64_t latest = seen;
  for (const NameRefusal& r : refusals) {
    // Compared with the mark from before the loop, so refusals sharing a stamp, or out of order in
    // one reading, are all taken.
    if (r.at <= seen) continue;
    latest = std::max(latest, r.at);
    state.pending.push_back(r);
  }
  state.seen = static_cast<int64_t>(std::min(latest, kSignedMax));
  if (state.pending.empty()) return std::nullopt;
  // Both limits must still be open to wait: with the last refusal 1999 ms old and the first 9999
  // ms old nothing is told, and one more millisecond tells the burst.
  if (since(now, state.pending.back().at) < 2000 && since(now, state.pending.front().at) < 10000) {
    return std::nullopt;
  }
  std::vector<NameRefusal> told;
  std::set<std::pair<std::string, std::string>> named;
  for (NameRefusal& r : state.pending) {
    if (named.insert({r.drive, r.name}).second) told.push_back(std::move(r));
  }
  state.pending.clear();
  return told;
}

std::string body(const std::vector<NameRefusal>& refusals) {
  const size_t n = refusals.size();
  if (n == 0) return "";
  if (n == 1) {
    // The reason is found from the name as it arrived, not from the mapped form shown in the
    // quotes.
    return "PELK DRIVE didn\u2019t save " + shown(refusals[0]) + ": " +
           WindowsName::reason(WindowsName::problem(refusals[0].name, true)) +
           " Rename it and save again. Your other files weren\u2019t touched.";
  }
  std::string list;
  if (n <= 3) {
    for (size_t i = 0; i + 1 < n; ++i) list += (i ? ", " : "") + shown(refusals[i]);
    list += " and " + shown(refusals[n - 1]);
  } else {
    list = shown(refusals[0]) + ", " + shown(refusals[1]) + ", " + shown(refusals[2]) + " and " +
           std::to_string(n - 3) + " more";
  }
  return "PELK DRIVE didn\u2019t save " + std::to_string(n) + " files whose names Windows can\u2019t open: " + list +
         ". Rename them and save again. Your other files weren\u2019t touched.";
}

}  // namespace NameNotice

}  // namespace pelk::app
