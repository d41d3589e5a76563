// The sentences of account actions that failed, and their offline line, for each kind of failure.
#include "app/account/request_failure.h"

#include <gtest/gtest.h>

namespace pelk::app::account {
namespace {

AccountFlowError retry(GatewayRetry::Error e) { return AccountFlowError(std::move(e)); }

TEST(RequestFailure, OneSentencePerKindOfFailureWithTheLabelUnchanged) {
  const struct {
    const char* label;
    AccountFlowError error;
    std::string sentence;
  } cases[] = {
      {"create Studio", retry(GatewayRetry::Offline{}),
       "This device couldn't reach PELK DRIVE for 2 minutes, so it didn't create Studio. Nothing was sent. Check your "
       "Wi-Fi, then try again."},
      {"add Desk", retry(GatewayRetry::Unsure{}),
       "The connection dropped just after this device asked PELK DRIVE to add Desk, so we can't tell yet whether it "
       "happened. Check the list once you're back online before trying again."},
      // A stopped task and a cancelled request are the same failure here.
      {"decline Desk", retry(GatewayRetry::Cancelled{}), "Stopped waiting. This device didn't decline Desk, and nothing was sent."},
      // A transport failure of any code falls through to the last row, with its own description.
      {"add Desk", retry(GatewayRetry::TransportError{GatewayRetry::kCannotConnectToHost, "URLError -1004: refused"}),
       "That didn't go through, and nothing was touched. Check this device's connection and try again. (URLError "
       "-1004: refused)"},
      {"add Desk", retry(GatewayRetry::TransportError{std::nullopt, "connection reset"}),
       "That didn't go through, and nothing was touched. Check this device's connection and try again. (connection "
       "reset)"},
      {"invite Ana", AccountFlowError(SerialisationError{"invalid UTF-8"}),
       "That didn't go through, and nothing was touched. Check this device's connection and try again. "
       "(serialisation(invalid UTF-8))"},
  };
  for (const auto& c : cases) EXPECT_EQ(requestFailureSentence(c.label, c.error), c.sentence) << c.sentence;
  EXPECT_EQ(offlineWaitSentence("take this device off the waiting list"),
            "Waiting for the internet to come back. We'll take this device off the waiting list as soon as it does.");
}

}  // namespace
}  // namespace pelk::app::account
