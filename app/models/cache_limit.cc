/*
 * Works out cache budgets in whole GB, encodes them for the daemon and decodes its replies. For a
 * picked limit, capRequest builds the question, readCap decodes the reply, and decide turns it
 * into a number to apply or a reason to stop. The functions choices, range and pickerNote share
 * topOf, so list, slider and note agree on the largest limit. The config functions return new
 * lines and leave writing them to the caller.
 */
#include "app/models/cache_limit.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "app/models/storage_texts.h"

namespace pelk::app::models {
namespace {

constexpr uint64_t kGB = 1'000'000'000;
constexpr uint64_t kMiB = 1'048'576;
// From this size on, 2 % of the disk plus 20 GiB would pass 50 GiB, so the fixed reserve takes
// over without a jump.
constexpr uint64_t kWholeReserveFrom = 1'610'612'736'100;
constexpr uint64_t kWholeReserve = 53'687'091'200;  // 50 GiB
constexpr uint64_t kBaseReserve = 21'474'836'480;   // 20 GiB
// Up to here free / 4 is at most 10 GB, and below kQuarterBelow at most 200 GB, so the branches of
// defaultBudgetGB meet smoothly.
constexpr uint64_t kSmallestCapUntil = 40'000'000'003;
constexpr uint64_t kQuarterBelow = 800'000'000'004;
constexpr uint64_t kNoChoicesBelow = 2 * kGB;
constexpr int64_t kMarkedUpTo = 9;
constexpr uint64_t kNearlyFullBelow = 10 * kGB;
constexpr const char* kUnknownOpcode = "unknown opcode";

bool known(uint64_t cap) { return cap != kUnknownCap; }

int64_t stepOf(uint64_t cap) {
  if (cap < 101 * kGB) return 1;
  if (cap < 1001 * kGB) return 10;
  return 50;
}

int64_t topOf(uint64_t cap) {
  if (!known(cap)) return 1000;
  const int64_t step = stepOf(cap);
  // Rounds down to the step: 257 GB gives 250, and 1075 GB gives 1050.
  return static_cast<int64_t>(cap / kGB) / step * step;
}

// Negative counts become 0 and products past 64 bits stop at UINT64_MAX, so decide never compares
// a wrapped value.
uint64_t wantedBytes(int64_t gb) {
  const auto g = static_cast<unsigned __int128>(std::max<int64_t>(gb, 0)) * kGB;
  return g > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(g);
}

bool daemonTooOld(const DaemonError& e) {
  return e.kind == DaemonError::daemonError && e.text.find(kUnknownOpcode) != std::string::npos;
}

}  // namespace

namespace CacheLimit {

std::string_view reasonName(Decision::Reason reason) {
  return reason == Decision::Reason::noRoom ? "noRoom" : "unchecked";
}

// With 100 GB free of 500 GB the reserve is 31,474,836,480 bytes and the quarter, 25 GB, fits in
// the room left, so the result is 25. With 35 GB free only 3,525,163,520 bytes are left, and the
// result is 3.
int64_t defaultBudgetGB(uint64_t free, uint64_t total) {
  uint64_t reserve = kWholeReserve;
  if (total < kWholeReserveFrom) reserve = total / 100 * 2 + kBaseReserve;
  if (free <= reserve) return 0;
  const uint64_t room = free - reserve;
  uint64_t cap = 200 * kGB;
  if (free <= kSmallestCapUntil) {
    cap = 10 * kGB;
  } else if (free < kQuarterBelow) {
    cap = free / 4;
  }
  return static_cast<int64_t>(std::min(room, cap) / kGB);
}

Bytes capRequest(int64_t wantedGB) {
  Bytes body;
  const uint64_t bytes = wantedBytes(wantedGB);
  // Most significant byte first: 1 GB goes out as 00 00 00 00 3B 9A CA 00.
  for (int shift = 56; shift >= 0; shift -= 8) body.push_back(static_cast<uint8_t>(bytes >> shift));
  return body;
}

CapAnswer readCap(const Result<Bytes, DaemonError>& outcome) {
  if (!outcome.ok()) return CapAnswer{std::nullopt, daemonTooOld(outcome.error())};
  // A short reply has no figures and is not marked unsupported, so decide stops with unchecked
  // unless the limit is not being raised.
  if (outcome->size() < 16) return CapAnswer{};
  return CapAnswer{std::pair{readWireU64(*outcome, 0), readWireU64(*outcome, 8)}, false};
}

Decision decide(int64_t g, uint64_t b, const CapAnswer& answer) {
  const uint64_t wanted = wantedBytes(g);
  if (b != 0 && b >= wanted) return Decision::applying(g);
  if (!answer.figures) {
    return answer.unsupported ? Decision::applying(g) : Decision::stopping(Decision::Reason::unchecked);
  }
  const uint64_t cap = answer.figures->first;
  // A cap of 60.5 GB against a wanted 100 applies 60; one under 1 GB would round to 0, so it stops
  // instead. An unknown cap is the largest value, never below wanted, and lets the pick through.
  if (cap < wanted) {
    if (cap < kGB) return Decision::stopping(Decision::Reason::noRoom);
    return Decision::applying(static_cast<int64_t>(cap / kGB));
  }
  return Decision::applying(g);
}

std::vector<int64_t> choices(uint64_t cap, int64_t c) {
  if (known(cap) && cap < kNoChoicesBelow) return {};
  const int64_t top = topOf(cap);
  std::set<int64_t> picked;
  for (int64_t gb = 1; gb <= std::min<int64_t>(top, 100); ++gb) picked.insert(gb);
  for (int64_t gb = 110; gb <= std::min<int64_t>(top, 1000); gb += 10) picked.insert(gb);
  for (int64_t gb = 1050; gb <= top; gb += 50) picked.insert(gb);
  picked.insert(top);
  // Keeps a current limit that is off the steps selectable, such as 137 under a cap of 250 GB.
  if (c > 0 && c <= top) picked.insert(c);
  return {picked.begin(), picked.end()};
}

std::optional<std::pair<double, double>> range(uint64_t cap) {
  if (known(cap) && cap < kNoChoicesBelow) return std::nullopt;
  return std::pair{1.0, static_cast<double>(std::max<int64_t>(topOf(cap), 2))};
}

std::optional<std::string> pickerNote(uint64_t cap, int64_t c, bool unchecked) {
  if (unchecked) return "Couldn't check how much room this device has. Try again in a moment.";
  if (!known(cap)) return std::nullopt;
  if (cap < kNearlyFullBelow) {
    return "This device's disk is nearly full, so the automatic cache is small. Free up space on this device to make "
           "room for more.";
  }
  if (c >= topOf(cap)) return roomText(cap);
  return std::nullopt;
}

}  // namespace CacheLimit

std::optional<int64_t> configValue(std::string_view prefix, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // The first match decides: if its number is unreadable the result is none, even when a later
    // line would parse.
    if (!line.starts_with(prefix)) continue;
    std::string_view rest = std::string_view(line).substr(prefix.size());
    // from_chars accepts a minus sign but no plus, so the plus is dropped beforehand.
    if (rest.starts_with('+')) rest.remove_prefix(1);
    // A sign alone, or a sign before another sign, is not a number.
    if (rest.empty() || (line[prefix.size()] == '+' && rest.starts_with('-'))) return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::vector<std::string> budgetLines(const std::vector<std::string>& lines, int64_t mib) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (!line.starts_with(kBudgetLine) && !line.starts_with(kAutoBudgetLine)) out.push_back(line);
  }
  if (!out.empty() && out.back().empty()) out.pop_back();
  out.push_back(std::string(kBudgetLine) + std::to_string(mib));
  return out;
}

std::optional<std::vector<std::string>> autoBudgetLines(const std::vector<std::string>& lines, int64_t gb) {
  const auto mib = static_cast<int64_t>(wantedBytes(gb) / kMiB);
  // Checked apart from configValue, which gives none for an unreadable budget as well as a missing
  // one; an unreadable one must leave the file as it is.
  const bool hasBudget =
      std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with(kBudgetLine); });
  if (hasBudget) {
    const auto used = configValue(kBudgetLine, lines), marked = configValue(kAutoBudgetLine, lines);
    // A budget counts as automatic only while it equals its marker. With both at 4768 (5 GB), a gb
    // of 12 gives 11444 and replaces them; being over 9, it gets no marker, so later calls leave
    // it alone.
    if (!used || !marked || *used != *marked || *used >= mib) return std::nullopt;
  }
  std::vector<std::string> out = budgetLines(lines, mib);
  if (gb <= kMarkedUpTo) out.push_back(std::string(kAutoBudgetLine) + std::to_string(mib));
  return out;
}

namespace DriveLimit {

Answer Answer::read(const Result<Bytes, DaemonError>& outcome) {
  if (!outcome.ok()) {
    const DaemonError& e = outcome.error();
    if (e.kind != DaemonError::daemonError) return {Kind::silent, 0, {}};
    if (daemonTooOld(e)) return {Kind::unsupported, 0, {}};
    return {Kind::refused, 0, e.text};
  }
  if (outcome->size() < 25) return {Kind::silent, 0, {}};
  // The limit is read from bytes 1 to 8; any first byte other than 1 reads as cleared.
  if ((*outcome)[0] == 1) return {Kind::set, readWireU64(*outcome, 1), {}};
  return {Kind::cleared, 0, {}};
}

Bytes request(std::string_view driveID, uint64_t limitBytes) {
  Bytes body = wireString(driveID);
  for (int shift = 56; shift >= 0; shift -= 8) body.push_back(static_cast<uint8_t>(limitBytes >> shift));
  return body;
}

}  // namespace DriveLimit

}  // namespace pelk::app::models
