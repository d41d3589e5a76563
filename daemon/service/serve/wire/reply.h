// What an operation answers when it does not succeed: a sentence for a person (with the failure
// class of the error behind it), or a refusal that carries its own status byte for the reply's
// kind. The connection turns either into a reply frame ending in the failure stamp.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "daemon/core/durability/ops/failure_class.h"
#include "platform/result.h"

namespace pelk::wire {

// A failure answered with kind 0xFF.
struct Sentence {
  std::string text;
  ops::FailureClass failure_class = ops::FailureClass::Unclassified;
};

// An operation's refusal: its text is `why` alone; `status` is sent as the reply's kind byte.
struct Refusal {
  std::string why;
  ops::FailureClass failure_class = ops::FailureClass::AppCompat;
  uint8_t status = 0xFF;
};

// A refusal of class transport when the status is 0xFA, app-compat for every other status. A
// handler that needs another class builds the Refusal itself.
Refusal refusal(uint8_t status, std::string why);

// The failure of an operation whose caller went away while progress frames were written to it.
inline constexpr const char* kGoneText = "the caller is gone: a progress frame could not be written to it";
Sentence gone();

using OpError = std::variant<Sentence, Refusal>;
using OpResult = Result<std::vector<uint8_t>, OpError>;

// The error's own text (a refusal's `why`), its class, and the kind byte its reply is sent with.
const std::string& text_of(const OpError& error);
ops::FailureClass class_of(const OpError& error);
uint8_t kind_of(const OpError& error);

}  // namespace pelk::wire
