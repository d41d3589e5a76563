// How one poll's answers become the published list: landing lines as rows, the daemon's rows
// before the landings it does not already report, a rate for every row from its own recent
// samples, and the totals the tray and the updater read.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/models/transfer.h"
#include "app/spine/landings/landing_notices.h"

namespace pelk::app::models {

// One reading of a row's bytes left, at a monotonic instant.
struct Sample {
  int64_t atNanos = 0;
  uint64_t left = 0;
  bool operator==(const Sample&) const = default;
};
using Samples = std::map<std::string, std::vector<Sample>>;

// A rate is measured over at most this window, once its first sample is at least `kRateAfter` old.
inline constexpr int64_t kSampleWindowNanos = 30'000'000'000;
inline constexpr int64_t kRateAfterNanos = 4'000'000'000;

// A landing line as a row: everything here, owed whole unless its file is gone (kept).
Transfer landingRow(const LandingLine& line);
// The daemon's rows in reply order, then the landing rows whose file id and last path component
// the daemon does not report, in board order.
std::vector<Transfer> mergedRows(std::vector<Transfer> daemonRows, const std::vector<LandingLine>& landings);
// Stamps every row with the session flag and its rate against `samples`, and answers the samples
// that survive: only keys of these rows, only readings of the last 30 seconds, started over when
// the bytes left grew.
Samples measureRows(std::vector<Transfer>& rows, const Samples& samples, int64_t nowNanos, bool sessionEnded);

// The bytes owed over the uploads: a landing's whole size, else the owed bytes up to the size.
uint64_t owedBytes(const std::vector<Transfer>& rows);
// "2 up, 1.5 MB owed · 3 down"; kept landings count neither way; empty with nothing to count.
std::string summaryLine(const std::vector<Transfer>& rows);

// The last path component: "b.txt" of "/a/b.txt", "b" of "a/b/", "/" of "/".
using app::lastPathComponent;

}  // namespace pelk::app::models
