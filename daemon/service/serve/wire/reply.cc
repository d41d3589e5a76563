/*
 * Builds failure values and reads the text, class and kind byte from either alternative, trying
 * Refusal first and taking Sentence otherwise.
 */
#include "daemon/service/serve/wire/reply.h"

#include "daemon/service/serve/wire/frame.h"

namespace pelk::wire {

Refusal refusal(uint8_t status, std::string why) {
  return Refusal{std::move(why), status == 0xFA ? ops::FailureClass::Transport : ops::FailureClass::AppCompat,
                 status};
}

Sentence gone() { return Sentence{kGoneText, ops::FailureClass::Unclassified}; }

// The reference points into `error` and must not outlive it.
const std::string& text_of(const OpError& error) {
  if (const auto* r = std::get_if<Refusal>(&error)) return r->why;
  return std::get<Sentence>(error).text;
}

ops::FailureClass class_of(const OpError& error) {
  if (const auto* r = std::get_if<Refusal>(&error)) return r->failure_class;
  return std::get<Sentence>(error).failure_class;
}

// A Sentence has no status of its own, so it gets the fixed kErrorText.
uint8_t kind_of(const OpError& error) {
  if (const auto* r = std::get_if<Refusal>(&error)) return r->status;
  return kErrorText;
}

}  // namespace pelk::wire
