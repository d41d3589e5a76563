/*
 * Turns steps into raw texts and rail labels by switch, and turns a text back into a step by
 * searching the raw texts.
 */
#include "app/views/firstrun/model/fr_step.h"

namespace pelk::app::views::firstrun {

std::string_view rawText(FRStep step) {
  switch (step) {
    case FRStep::signIn: return "signIn";
    case FRStep::approval: return "approval";
    case FRStep::setUp: return "setUp";
    case FRStep::storage: return "storage";
  }
  // Reached only by a value outside the four steps, such as a cast integer.
  return "signIn";
}

std::optional<FRStep> stepFromRaw(std::string_view raw) {
  // Searching through rawText keeps both directions on one list of texts.
  for (FRStep step : kAllSteps) {
    if (rawText(step) == raw) return step;
  }
  return std::nullopt;
}

std::string_view railLabel(FRStep step) {
  switch (step) {
    case FRStep::signIn: return "Sign in";
    case FRStep::approval: return "Approval";
    case FRStep::setUp: return "Set up";
    case FRStep::storage: return "Storage";
  }
  return "Sign in";
}

}  // namespace pelk::app::views::firstrun
