// The account's states and the small values published beside them: where this device stands
// (signed out, signing in through the browser, waiting for an owner or admin to approve it,
// registering a new organisation, or signed in with a device session), why the waiting screen
// pauses, what is known of a founding request that was sent, a drive creation in flight, and what
// sharing drive keys with one device approved here came to.
// Thread-safety: values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/account/control_plane.h"
#include "app/account/signed_in.h"

namespace pelk::app::account {

struct AccountState {
  // No session; the start state.
  struct SignedOut {
    bool operator==(const SignedOut&) const = default;
  };
  // A browser sign-in is in progress.
  struct SigningIn {
    bool operator==(const SigningIn&) const = default;
  };
  // Enrolled, and waiting for approval in the listed organisations; the code the panel shows.
  struct Waiting {
    std::string deviceID;
    std::vector<ControlPlane::Org> orgs;
    std::optional<std::string> code;
    bool operator==(const Waiting&) const = default;
  };
  // In no organisation, and allowed to found one.
  struct Registering {
    std::string deviceID;
    bool operator==(const Registering&) const = default;
  };
  // Holds a device session for one organisation.
  struct Session {
    SignedIn signedIn;
    bool operator==(const Session&) const = default;
  };

  std::variant<SignedOut, SigningIn, Waiting, Registering, Session> value;
  // Equal when the cases are and their payloads are, field by field.
  bool operator==(const AccountState&) const = default;

  const SignedIn* session() const;
  const Waiting* waiting() const;
  const Registering* registering() const;
  bool signingIn() const { return std::holds_alternative<SigningIn>(value); }
  bool signedOut() const { return std::holds_alternative<SignedOut>(value); }
  // "signedOut", "signingIn", "waiting", "registering", "signedIn".
  std::string_view name() const;
};

// Why the waiting screen pauses; set only while waiting.
struct AccountHold {
  // Approved, and a session opened, but saving it failed: held in memory until Check now.
  struct SessionUnsaved {
    SignedIn session;
    bool operator==(const SessionUnsaved&) const = default;
  };
  // The sign-in this device waits with ran out.
  struct SignInRanOut {
    bool operator==(const SignInRanOut&) const = default;
  };
  std::variant<SessionUnsaved, SignInRanOut> value;
  bool operator==(const AccountHold&) const = default;
};

// What is known of a founding request that was sent.
enum class FoundingSent { founded, maybe };

// A drive creation in flight, or how it ended: creating carries the name, created the new drive's
// id, failed the sentence.
struct DriveCreation {
  enum class Kind { creating, created, failed };
  Kind kind = Kind::creating;
  std::string text;
  bool operator==(const DriveCreation&) const = default;
};

// Sharing drive keys with one device approved here, in one pass.
struct AccountGrant {
  int64_t shared = 0;              // drives offered less every drive that came back failed
  int64_t failed = 0;              // failures other than staying and not served here
  std::vector<std::string> stays;  // names of the drives that stay on the device that made them
  bool keyChanged = false;         // the gateway lists another key than the one pinned here
  bool operator==(const AccountGrant&) const = default;
};

}  // namespace pelk::app::account
