/*
 * Turns the new-drive sheet's steps and phases into plain strings and flags, each worked out
 * afresh from the value with no state kept.
 */
#include "app/views/create-drive/model/cd_draft.h"
#include "app/views/create-drive/model/cd_phase.h"

namespace pelk::app::views::createdrive {

std::string_view rawValue(CDStep step) {
  switch (step) {
    case CDStep::name: return "name";
    case CDStep::colour: return "colour";
    case CDStep::access: return "access";
    case CDStep::review: return "review";
  }
  // Reached only by a value outside the four enumerators, which then reads as the name step.
  return "name";
}

std::string_view stepTitle(CDStep step) {
  switch (step) {
    case CDStep::name: return "Name";
    case CDStep::colour: return "Colour";
    case CDStep::access: return "Access";
    case CDStep::review: return "Review";
  }
  return "Name";
}

std::string_view CDPhase::kind() const {
  // Must keep the order of the variant's alternatives, since index() picks the word: index 3 gives
  // creating.
  static constexpr std::string_view kinds[] = {"notAllowed", "loading", "ready", "creating",
                                               "waiting",    "failed",  "created"};
  return kinds[value.index()];
}

// Empty in the phases that carry no line.
std::string CDPhase::text() const {
  if (auto* n = std::get_if<NotAllowed>(&value)) return n->whomToAsk;
  if (auto* w = std::get_if<Waiting>(&value)) return w->offlineLine;
  if (auto* f = std::get_if<Failed>(&value)) return f->why;
  return {};
}

bool CDPhase::listed() const {
  auto* c = std::get_if<Created>(&value);
  return c && c->listed;
}

}  // namespace pelk::app::views::createdrive
