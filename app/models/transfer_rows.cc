/*
 * Joins the daemon's rows with the landing lines, gives each row a rate and adds up the totals.
 * mergedRows builds missing rows through landingRow; measureRows then stamps such a list in place,
 * and owedBytes and summaryLine read it. Nothing is remembered here between polls: the rate
 * history is the Samples map, which the caller must pass back in on the next call.
 */
#include "app/models/transfer_rows.h"

#include <algorithm>
#include <limits>
#include <set>

#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::models {
namespace {

// Stops at the maximum; comparing before adding avoids the wrap to a small sum.
uint64_t added(uint64_t a, uint64_t b) { return a > std::numeric_limits<uint64_t>::max() - b ? UINT64_MAX : a + b; }

bool isKeptLanding(const Transfer& row) { return row.landing && row.landing->state == LandingLine::State::kept; }

uint64_t owedOf(const Transfer& row) { return row.landing ? row.size : std::min(row.size, row.owed); }

// Folders are left out because the two sources write them differently: "/Movies/a.mov" and
// "Movies/a.mov" both give "7/a.mov" for file 7.
std::string matchKey(uint64_t fileID, std::string_view path) {
  return std::to_string(fileID) + "/" + lastPathComponent(path);
}

}  // namespace

Transfer landingRow(const LandingLine& line) {
  Transfer row;
  row.drive = line.share;
  row.fileID = line.fileID;
  row.size = line.size;
  row.local = line.size;
  row.owed = line.state == LandingLine::State::kept ? 0 : line.size;
  row.path = line.name;
  row.landing = line;
  return row;
}

std::vector<Transfer> mergedRows(std::vector<Transfer> daemonRows, const std::vector<LandingLine>& landings) {
  std::set<std::string> reported;
  for (const Transfer& row : daemonRows) reported.insert(matchKey(row.fileID, row.path));
  for (const LandingLine& line : landings) {
    if (!reported.count(matchKey(line.fileID, line.name))) daemonRows.push_back(landingRow(line));
  }
  return daemonRows;
}

Samples measureRows(std::vector<Transfer>& rows, const Samples& samples, int64_t nowNanos, bool sessionEnded) {
  Samples kept;
  for (Transfer& row : rows) {
    row.sessionEnded = sessionEnded;
    const std::string key = row.identity();
    std::vector<Sample> recent;
    if (auto at = samples.find(key); at != samples.end()) {
      for (const Sample& s : at->second) {
        if (nowNanos - s.atNanos <= kSampleWindowNanos) recent.push_back(s);
      }
    }
    const uint64_t left = row.bytesLeft();
    // Keeps the readings from ever rising, so the unsigned subtraction for the rate cannot wrap.
    if (!recent.empty() && recent.back().left < left) recent.clear();
    recent.push_back({nowNanos, left});
    const int64_t age = nowNanos - recent.front().atNanos;
    row.bytesPerSecond.reset();
    if (age >= kRateAfterNanos) {
      row.bytesPerSecond = static_cast<double>(recent.front().left - left) / (static_cast<double>(age) / 1e9);
    }
    kept[key] = std::move(recent);
  }
  return kept;
}

uint64_t owedBytes(const std::vector<Transfer>& rows) {
  uint64_t sum = 0;
  for (const Transfer& row : rows) {
    if (row.isUpload()) sum = added(sum, owedOf(row));
  }
  return sum;
}

std::string summaryLine(const std::vector<Transfer>& rows) {
  size_t up = 0, kept = 0;
  for (const Transfer& row : rows) {
    if (row.isUpload()) ++up;
    if (isKeptLanding(row)) ++kept;
  }
  // Relies on a kept landing, which owes 0, not counting as an upload; counted twice, it could
  // wrap this difference.
  const size_t down = rows.size() - up - kept;
  std::string line;
  if (up > 0) line = std::to_string(up) + " up, " + byteCountText(owedBytes(rows)) + " owed";
  if (down > 0) line += (line.empty() ? "" : " \u00B7 ") + std::to_string(down) + " down";
  return line;
}

}  // namespace pelk::app::models
