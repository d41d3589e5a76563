// AnswerToken: what a confirmed safeguard question hands to the device action it allowed: the
// action answered, its 128-bit tag under this run's key and the 128-bit digest of the id of the
// device the question was about. The device actions check it again where they spend it; no token
// is ever stored.
// Thread-safety: values; making one is as safe as actionToken (any thread).
#pragma once

#include <optional>
#include <string>

#include "app/spine/tokens/action_token.h"

namespace pelk::app::views {

using AnswerToken = spine::SafeguardAnswer;

// The answer of `action` under `kind` about the device with this id (all zero bits without one).
inline AnswerToken answerToken(spine::Safeguard::Action action, const std::optional<std::string>& deviceID,
                               spine::Safeguard::Kind kind) {
  return spine::mintAnswer(kind, action, deviceID);
}

}  // namespace pelk::app::views
