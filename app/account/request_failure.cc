/*
 * Picks the sentence for an action by how its request ended, taking the shared wordings from
 * DevicesSender and building the other two here.
 */
#include "app/account/request_failure.h"

#include "app/account/devices_sender.h"

namespace pelk::app::account {

namespace {

// Looks through two nested variants: get_if gives null when the error isn't a retry error, so a
// SerialisationError is false here for each Case.
template <class Case>
bool retryEnded(const AccountFlowError& error) {
  const auto* r = std::get_if<GatewayRetry::Error>(&error);
  return r && std::holds_alternative<Case>(*r);
}

}  // namespace

std::string offlineWaitSentence(std::string_view label) { return DevicesSender::waitingNote(std::string(label)); }

std::string requestFailureSentence(std::string_view label, const AccountFlowError& error) {
  const std::string words(label);
  if (retryEnded<GatewayRetry::Offline>(error)) return DevicesSender::outageNote(words);
  if (retryEnded<GatewayRetry::Unsure>(error)) return DevicesSender::lostAnswerNote(words);
  if (retryEnded<GatewayRetry::Cancelled>(error)) {
    return "Stopped waiting. This device didn't " + words + ", and nothing was sent.";
  }
  return "That didn't go through, and nothing was touched. Check this device's connection and try again. (" +
         describe(error) + ")";
}

}  // namespace pelk::app::account
