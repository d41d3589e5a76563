/*
 * Turns a sender's failure into a flow's and renders both through the same text.
 */
#include "app/account/account_flow_error.h"

#include "platform/overloaded.h"

namespace pelk::app::account {

AccountFlowError passedOn(GatewayCallError error) {
  // Moves the held error across unchanged; an alternative that AccountFlowError cannot hold would
  // not compile.
  return std::visit([](auto&& e) -> AccountFlowError { return std::move(e); }, std::move(error));
}

std::string describe(const AccountFlowError& error) {
  // There is no catch-all, so a new alternative needs its own case here.
  return std::visit(platform::Overloaded{
                        [](const DeviceIdentityError& e) { return e.description(); },
                        [](const SignInError& e) { return e.description(); },
                        [](const SerialisationError& e) { return "serialisation(" + e.what + ")"; },
                        [](const GatewayRetry::Error& e) { return GatewayRetry::describe(e); },
                    },
                    error);
}

std::string describe(const GatewayCallError& error) { return describe(passedOn(error)); }

}  // namespace pelk::app::account
