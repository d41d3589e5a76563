/*
 * Translates between landing states and the board's words, both ways through one table.
 */
#include "app/spine/landings/landing_line.h"

#include <array>

namespace pelk::app {
namespace {

// Indexed by the value of State, so the order must match the enum: a new state needs its word at
// the same position.
constexpr std::array<std::string_view, 5> kStateWords = {"finishing", "waiting", "full", "unsure", "kept"};

}  // namespace

std::string_view stateWord(LandingLine::State state) { return kStateWords[static_cast<size_t>(state)]; }

std::optional<LandingLine::State> stateOfWord(std::string_view word) {
  // The result cannot carry neverLanded; a caller that needs it must compare the word itself.
  if (word == kNeverLandedWord) return LandingLine::State::kept;
  for (size_t i = 0; i < kStateWords.size(); ++i) {
    if (kStateWords[i] == word) return static_cast<LandingLine::State>(i);
  }
  return std::nullopt;
}

}  // namespace pelk::app
