/*
 * Works out what a person can free when a save lacks room, and puts it into words. The figures
 * become an ordered list of steps, where a step that would offer nothing is left out, and the
 * wording is then asked for one step at a time. Sizes in the sentences go through the byte
 * formatter.
 */
#include "app/spine/daemon/free_up_space.h"

#include <cstdio>
#include <limits>

namespace pelk::app {

FreeUpSpace FreeUpSpace::make(const PinsOverLimit& f) {
  FreeUpSpace advice;
  if (f.automatic > 0) advice.steps.emplace_back(std::in_place_type<AutomaticCache>, AutomaticCache{f.automatic});
  if (!f.over.empty()) advice.steps.emplace_back(std::in_place_type<KeptOffline>, KeptOffline{f.over});
  uint64_t sum = 0;
  // A sum too large for 64 bits exceeds any possible need, so nothing is still short.
  if (__builtin_add_overflow(f.automatic, f.free, &sum)) return advice;
  // With 10 missing, 3 automatic and 4 free, 3 remain. Pins are not counted.
  if (sum < f.missing) advice.steps.emplace_back(std::in_place_type<RestOfThisMac>, RestOfThisMac{f.missing - sum});
  return advice;
}

std::string byteCountText(uint64_t bytes) {
  bytes = std::min<uint64_t>(bytes, std::numeric_limits<int64_t>::max());
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  static constexpr int kDecimals[] = {0, 1, 2, 2, 2, 2};
  double value = static_cast<double>(bytes) / 1000.0;
  size_t unit = 0;
  while (value >= 999.995 && unit + 1 < std::size(kUnits)) {
    value /= 1000.0;
    ++unit;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", kDecimals[unit], value);
  std::string number = text;
  // Zeros are trimmed only after a decimal point: "1.50" becomes "1.5", while "100" stays.
  if (number.find('.') != std::string::npos) {
    while (number.back() == '0') number.pop_back();
    if (number.back() == '.') number.pop_back();
  }
  return number + " " + kUnits[unit];
}

FreeUpSpace::Wording FreeUpSpace::wording(const Step& step) {
  if (auto* cache = std::get_if<AutomaticCache>(&step)) {
    return {"PELK DRIVE is using " + byteCountText(cache->bytes) + " for files you opened recently. Clear it?",
            "Clear"};
  }
  if (std::holds_alternative<KeptOffline>(step)) {
    return {"Or stop keeping something else offline. It stays on the drive, and opening it downloads it again. "
            "An item that shares files with another frees less than its size.",
            "Drop"};
  }
  // The last kind left. A new kind without its own branch above would make this get throw.
  return {"Still short " + byteCountText(std::get<RestOfThisMac>(step).bytes) + "? See what else is on this device.",
          "Open Storage Settings"};
}

}  // namespace pelk::app
