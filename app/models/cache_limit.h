// The application's side of the one cache budget the daemon keeps for every drive: the automatic
// budget sized from the free space of the disk, the budget lines of the daemon's `config`, the
// decision whether a picked limit can be applied after the daemon said how large a limit fits
// (operation 50), the limit picker's choices and note, and a drive's own limit (operation 56).
// Sizes: a GB is 1,000,000,000 bytes; the `config` lines count MiB of 1,048,576 bytes. A cap of
// all ones is not known.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/spine/daemon/daemon_error.h"
#include "app/spine/daemon/wire_text.h"
#include "platform/result.h"

namespace pelk::app::models {

inline constexpr uint64_t kUnknownCap = UINT64_MAX;
inline constexpr std::string_view kBudgetLine = "PELKOS_BUDGET_MB=";
inline constexpr std::string_view kAutoBudgetLine = "PELKOS_BUDGET_AUTO_MB=";

namespace CacheLimit {

struct Decision {
  enum class Reason : uint8_t { noRoom, unchecked };
  // Apply this many GB, or stop for the reason.
  std::optional<int64_t> apply;
  Reason reason = Reason::unchecked;

  static Decision applying(int64_t gb) { return {gb, Reason::unchecked}; }
  static Decision stopping(Reason why) { return {std::nullopt, why}; }
  bool operator==(const Decision&) const = default;
};

// "noRoom", "unchecked".
std::string_view reasonName(Decision::Reason reason);

// The answer to the limit check: the largest limit that fits (and a figure nothing reads), or a
// failure that says whether the daemon does not know the check at all.
struct CapAnswer {
  std::optional<std::pair<uint64_t, uint64_t>> figures;
  bool unsupported = false;
  bool operator==(const CapAnswer&) const = default;
};

// The automatic budget in whole GB from the free and total bytes of the disk: a quarter of the
// free space, between 10 and 200 GB, never into the reserve (2 % of the disk plus 20 GiB, at most
// 50 GiB).
int64_t defaultBudgetGB(uint64_t free, uint64_t total);

// The request body of operation 50: the wanted limit in bytes.
Bytes capRequest(int64_t wantedGB);
CapAnswer readCap(const Result<Bytes, DaemonError>& outcome);
// Down or unchanged applies at once; up applies what the cap allows, or stops.
Decision decide(int64_t wantedGB, uint64_t currentBudget, const CapAnswer& answer);

// The picker's whole-GB choices, ascending; none for a known cap under 2 GB.
std::vector<int64_t> choices(uint64_t cap, int64_t currentGB);
// The slider's closed range in GB, from 1; none for a known cap under 2 GB.
std::optional<std::pair<double, double>> range(uint64_t cap);
std::optional<std::string> pickerNote(uint64_t cap, int64_t chosenGB, bool unchecked);

}  // namespace CacheLimit

// The whole number after the first line that starts with `prefix` (an optional sign and digits
// within 64 bits); none when that rest is anything else, or no line starts so.
std::optional<int64_t> configValue(std::string_view prefix, const std::vector<std::string>& lines);
// The lines without any budget line (and without one trailing empty line), then the new budget.
std::vector<std::string> budgetLines(const std::vector<std::string>& lines, int64_t mib);
// The lines with the automatic budget of `gb`, or none when the file must stay: a budget the
// person chose, or an automatic one at least as large. A budget of at most 9 GB is marked
// automatic, so a later start may raise it.
std::optional<std::vector<std::string>> autoBudgetLines(const std::vector<std::string>& lines, int64_t gb);

namespace DriveLimit {

struct Answer {
  enum class Kind : uint8_t { set, refused, cleared, unsupported, silent };
  Kind kind = Kind::silent;
  uint64_t limit = 0;  // set
  std::string text;    // refused
  bool operator==(const Answer&) const = default;

  static Answer read(const Result<Bytes, DaemonError>& outcome);
};

// The request body of operation 56: the drive id and the limit in bytes (0 goes back to the shared
// limit).
Bytes request(std::string_view driveID, uint64_t limitBytes);

}  // namespace DriveLimit

}  // namespace pelk::app::models
