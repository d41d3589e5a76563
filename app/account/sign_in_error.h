// The one error of sign-in: each case carries what the person needs to be told, with the sentence
// shown for it and a short name for log lines.
// Thread-safety: values; any thread.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "app/account/device_identity_error.h"

namespace pelk::app::account {

struct SignInError {
  struct Refused {
    std::string detail;
    bool operator==(const Refused&) const = default;
  };
  struct Unavailable {
    std::string detail;
    bool operator==(const Unavailable&) const = default;
  };
  struct Malformed {
    std::string what;
    bool operator==(const Malformed&) const = default;
  };
  struct Declined {
    std::optional<std::string> organisation;
    bool operator==(const Declined&) const = default;
  };
  struct NotInvited {
    std::optional<std::string> email;
    bool operator==(const NotInvited&) const = default;
  };
  struct NoOrganization {
    std::string email;
    std::string device_id;
    bool operator==(const NoOrganization&) const = default;
  };
  struct HeldByAnotherAccount {
    std::optional<std::string> holder;
    std::string email;  // may be empty
    bool operator==(const HeldByAnotherAccount&) const = default;
  };
  struct Step {
    DeviceIdentityError error;
    bool operator==(const Step&) const = default;
  };
  // The cases without values.
  enum class Bare {
    notConfigured,
    cancelled,
    timedOut,
    callbackMismatch,
    emailNotVerified,
    identityExpired,
    staleCallback,
    deviceGone,
  };

  using Case = std::variant<Refused, Unavailable, Malformed, Declined, NotInvited, NoOrganization,
                            HeldByAnotherAccount, Step, Bare>;
  Case value;

  bool operator==(const SignInError&) const = default;

  // The sentence shown to the person.
  std::string message() const;
  // The case name with its values: "refused(detail: \"...\")", "cancelled".
  std::string description() const;
};

// The short name for log lines: the case name alone for declined, notInvited, noOrganization and
// heldByAnotherAccount (their values are personal); every other error with its values.
std::string signInReasonName(const SignInError& error);
std::string signInReasonName(const DeviceIdentityError& error);

}  // namespace pelk::app::account
