// The error of every device-key, enrolment, session and daemon hand-over step, with the sentence
// shown to the person. Sentences never carry key bytes, agreements or tokens: only actions,
// statuses, lengths and the reasons the gateway or the daemon gave.
// Thread-safety: values; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace pelk::app::account {

// The cases of DeviceIdentityError, each with its values.
namespace identity_cases {

struct KeychainRefused {
  std::string action;  // "read ", "write " or "remove " followed by the item's account
  int32_t status = 0;
  bool operator==(const KeychainRefused&) const = default;
};
struct StoredKeyUnusable {
  std::string key;  // "sealing", "signing" or "stanza sender public"
  int64_t length;
  bool operator==(const StoredKeyUnusable&) const = default;
};
struct EnrolmentRefused {
  int status;
  std::string reason;
  bool operator==(const EnrolmentRefused&) const = default;
};
struct ChallengeRefused {
  int status;
  std::string reason;
  bool operator==(const ChallengeRefused&) const = default;
};
struct NotApprovedInThisOrg {
  std::string org_id;
  bool operator==(const NotApprovedInThisOrg&) const = default;
};
struct ProofRejected {
  std::string reason;
  bool operator==(const ProofRejected&) const = default;
};
struct MalformedReply {
  std::string what;
  bool operator==(const MalformedReply&) const = default;
};
struct DaemonRefused {
  std::string answer;
  bool operator==(const DaemonRefused&) const = default;
};
struct KeysNotDistinct {
  bool operator==(const KeysNotDistinct&) const = default;
};
struct EnrolmentClaimedApproval {
  bool operator==(const EnrolmentClaimedApproval&) const = default;
};
struct ChallengeAlreadySpent {
  bool operator==(const ChallengeAlreadySpent&) const = default;
};
struct NeedsDeviceBoundSession {
  bool operator==(const NeedsDeviceBoundSession&) const = default;
};

}  // namespace identity_cases

struct DeviceIdentityError {
  using KeychainRefused = identity_cases::KeychainRefused;
  using StoredKeyUnusable = identity_cases::StoredKeyUnusable;
  using EnrolmentRefused = identity_cases::EnrolmentRefused;
  using ChallengeRefused = identity_cases::ChallengeRefused;
  using NotApprovedInThisOrg = identity_cases::NotApprovedInThisOrg;
  using ProofRejected = identity_cases::ProofRejected;
  using MalformedReply = identity_cases::MalformedReply;
  using DaemonRefused = identity_cases::DaemonRefused;
  using KeysNotDistinct = identity_cases::KeysNotDistinct;
  using EnrolmentClaimedApproval = identity_cases::EnrolmentClaimedApproval;
  using ChallengeAlreadySpent = identity_cases::ChallengeAlreadySpent;
  using NeedsDeviceBoundSession = identity_cases::NeedsDeviceBoundSession;

  using Case = std::variant<KeychainRefused, StoredKeyUnusable, EnrolmentRefused, ChallengeRefused,
                            NotApprovedInThisOrg, ProofRejected, MalformedReply, DaemonRefused, KeysNotDistinct,
                            EnrolmentClaimedApproval, ChallengeAlreadySpent, NeedsDeviceBoundSession>;
  Case value;

  static DeviceIdentityError keychainRefused(std::string action, int32_t status) {
    return {KeychainRefused{std::move(action), status}};
  }
  static DeviceIdentityError storedKeyUnusable(std::string key, int64_t length) {
    return {StoredKeyUnusable{std::move(key), length}};
  }

  bool operator==(const DeviceIdentityError&) const = default;

  // The sentence shown to the person.
  std::string message() const;
  // The case name with its values, for log lines: "keychainRefused(action: \"read x\", status: -25308)".
  std::string description() const;
};

}  // namespace pelk::app::account
