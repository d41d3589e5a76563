/*
 * Gathers refused saves into bursts and words the notice for each. A call to due moves refusals
 * newer than the mark in State into its pending list and hands that list over once the burst has
 * ended; body then turns it into text. The same State must be kept between calls, because the mark
 * is what stops a refusal from being announced twice.
 */
#include "app/models/name_notice.h"

#include <algorithm>
#include <cstdint>

#include "app/spine/names/windows_name.h"
#include "daemon/core/index/winnames/problem.h"
#include "platform/desktop/visible_scalars.h"

namespace pelk::app::models::NameNotice {
namespace {

std::string shown(const NameRefusal& refusal) {
  return "\u201C" + desktop::visibleScalars(winname::unmapped(refusal.name)) + "\u201D";
}

// A stamp past the signed range cannot be compared with `seen`; the file's reader skips such lines.
int64_t stamp(const NameRefusal& refusal) { return static_cast<int64_t>(std::min<uint64_t>(refusal.at, INT64_MAX)); }

}  // namespace

std::optional<std::vector<NameRefusal>> due(State& state, const std::vector<NameRefusal>& refusals, int64_t now) {
  // The mark must not come out as 0, which means never set: at `now` = 60'000 the subtraction
  // would give just that, so it starts at 1.
  if (state.seen == 0) state.seen = now < kFirstLook + 2 ? 1 : now - kFirstLook;
  int64_t latest = state.seen;
  for (const NameRefusal& refusal : refusals) {
    const int64_t at = stamp(refusal);
    // Compared with the old mark throughout the loop, so refusals sharing one stamp are all taken.
    if (at <= state.seen) continue;
    state.pending.push_back(refusal);
    latest = std::max(latest, at);
  }
  state.seen = latest;
  if (state.pending.empty()) return std::nullopt;
  const int64_t first = stamp(state.pending.front());
  const int64_t last = stamp(state.pending.back());
  if (now - last < kQuiet && now - first < kLongest) return std::nullopt;

  std::vector<NameRefusal> out;
  for (NameRefusal& refusal : state.pending) {
    const bool repeat = std::any_of(out.begin(), out.end(), [&](const NameRefusal& o) {
      return o.drive == refusal.drive && o.name == refusal.name;
    });
    if (!repeat) out.push_back(std::move(refusal));
  }
  state.pending.clear();
  return out;
}

std::string body(const std::vector<NameRefusal>& refusals) {
  const std::string tail = "Your other files weren\u2019t touched.";
  if (refusals.size() == 1) {
    const NameRefusal& only = refusals.front();
    return "PELK DRIVE didn\u2019t save " + shown(only) + ": " +
           WindowsName::reason(WindowsName::problem(only.name, true)) + " Rename it and save again. " + tail;
  }
  const size_t n = refusals.size();
  std::string list;
  if (n <= 3) {
    // Joins all but the last name, which follows "and".
    for (size_t i = 0; i + 1 < n; ++i) list += (i ? ", " : "") + shown(refusals[i]);
    list += " and " + shown(refusals.back());
  } else {
    list = shown(refusals[0]) + ", " + shown(refusals[1]) + ", " + shown(refusals[2]) + " and " +
           std::to_string(n - 3) + " more";
  }
  return "PELK DRIVE didn\u2019t save " + std::to_string(n) + " files whose names Windows can\u2019t open: " + list +
         ". Rename them and save again. " + tail;
}

}  // namespace pelk::app::models::NameNotice
