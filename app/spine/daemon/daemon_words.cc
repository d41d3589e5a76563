/*
 * Rewrites a sentence in two passes: four whole-word regular expressions replace the Mac phrases,
 * then one scan over the result swaps the product name and straight apostrophes while copying
 * every other byte as it stands.
 */
#include "app/spine/daemon/daemon_words.h"

#include <regex>

namespace pelk::app {

std::string rewordForDisplay(std::string_view text) {
  static const std::regex here(R"(\b(this|This|another|Another) Mac\b)");
  static const std::regex others(R"(\bother Macs\b)");
  static const std::regex other(R"(\bother Mac\b)");
  static const std::regex one(R"(\ba Mac\b)");
  // $1 carries the matched word over, so "This Mac" gives "This device" with its capital.
  std::string out = std::regex_replace(std::string(text), here, "$1 device");
  out = std::regex_replace(out, others, "other computers");
  out = std::regex_replace(out, other, "other computer");
  out = std::regex_replace(out, one, "a computer");

  std::string shown;
  shown.reserve(out.size() + 8);
  constexpr std::string_view kName = "PELK Drive";
  for (size_t i = 0; i < out.size();) {
    if (std::string_view(out).substr(i, kName.size()) == kName) {
      shown += "PELK DRIVE";
      i += kName.size();
    } else if (out[i] == '\'') {
      shown += "\u2019";
      ++i;
    } else {
      shown += out[i++];
    }
  }
  return shown;
}

}  // namespace pelk::app
