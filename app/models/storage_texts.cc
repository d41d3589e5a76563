/*
 * Builds the storage sentences from byte counts. roomText and limitLine take their sizes from
 * gigabytesText, while cacheSummaryLine uses gigabytesFigure, whose fixed decimals keep small
 * amounts visible. All of it is free of state, so the order of calls does not matter.
 */
#include "app/models/storage_texts.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::models {
namespace {

constexpr uint64_t kGB = 1'000'000'000;
constexpr uint64_t kTwoDecimalsBelow = 100'000'000;

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Gigabytes with two decimals below 0.1 GB, one from there on.
std::string gigabytesFigure(uint64_t bytes) {
  return formatted(bytes < kTwoDecimalsBelow ? "%.2f" : "%.1f", static_cast<double>(bytes) / 1e9);
}

// Stops at the maximum instead of wrapping round to a small total.
uint64_t added(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

}  // namespace

std::string gigabytesText(double g) {
  // The unit is chosen before rounding, so 999.6 reads "1000 GB".
  if (g >= 1000) return formatted("%g TB", std::round(g / 10) / 100);
  if (g < 1) return "less than 1 GB";
  return formatted("%.0f", std::round(g)) + " GB";
}

std::string roomText(uint64_t bytes) {
  if (bytes < kGB) return "This device has less than 1 GB of room for the cache right now.";
  return "This device has room for about " + gigabytesText(static_cast<double>(bytes / kGB)) +
         " in the cache right now.";
}

std::string cacheSummaryLine(uint64_t a, uint64_t b, uint64_t kept, uint64_t keptFiles) {
  const uint64_t total = added(a, b);
  const std::string figure = gigabytesFigure(total);
  // Compares the printed figure, not the bytes: whatever shows as 0.00 counts as nothing, unless a
  // file is kept.
  if (figure == formatted("%.2f", 0.0) && keptFiles == 0) return "Nothing is kept offline yet.";
  std::string line = figure + " GB on this device";
  if (keptFiles == 0) return line + ". Nothing is kept offline.";
  return line + ", " + gigabytesFigure(kept) + " GB of it kept offline (" + std::to_string(keptFiles) + " " +
         (keptFiles == 1 ? "file" : "files") + ").";
}

std::string limitLine(int64_t limitGB, uint64_t used, uint64_t room) {
  std::string line = "Limit " + gigabytesText(static_cast<double>(limitGB)) + " \u00B7 using " +
                     gigabytesText(static_cast<double>(used) / 1e9);
  // Unlike roomText, this rounds to the nearest gigabyte: 1.6 GB of room reads "about 2 GB".
  if (room != UINT64_MAX) {
    line += room >= kGB ? " \u00B7 room for about " + gigabytesText(static_cast<double>(room) / 1e9) + " more right now"
                        : std::string(" \u00B7 room for less than 1 GB more right now");
  }
  return line + ".";
}

uint64_t readUInt64BE(BodyView bytes, size_t at) {
  // The first test keeps the subtraction from wrapping when `at` is past the end.
  if (at > bytes.size() || bytes.size() - at < 8) return 0;
  return readWireU64(bytes, at);
}

}  // namespace pelk::app::models
