/*
 * Renders a device identity error in two ways: as sentences for a person, and as a compact case
 * name with labelled fields. Both visit the same variant with one handler per alternative and no
 * catch-all, so a new alternative fails to compile until both have a handler for it. The text is
 * built from the error's own fields on each call, and nothing is cached or logged.
 */
#include "app/account/device_identity_error.h"

#include "app/account/article.h"
#include "platform/overloaded.h"

namespace pelk::app::account {
namespace {

// Adds the quotes without escaping any inside the value, so the result is meant for reading and
// comparing, not for parsing back.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// Inserts the fields into the sentences unchanged, so whoever builds an error must choose wording
// that fits around them. Text taken from a server or the daemon therefore appears in the message
// as it was received.
std::string DeviceIdentityError::message() const {
  using std::to_string;
  return std::visit(
      platform::Overloaded{
          [](const KeychainRefused& e) {
            // The action follows "refused to", so it has to be a bare verb phrase.
            return "The keyring refused to " + e.action + " (status " + to_string(e.status) +
                   "), so this device cannot prove which device it is and no drive will mount.";
          },
          [](const StoredKeyUnusable& e) {
            // Length 0 also stands for a key that was absent or could not be made: signing without
            // a stored key reads "The signing key in the keyring is 0 bytes and unusable".
            return "The " + e.key + " key in the keyring is " + to_string(e.length) +
                   " bytes and unusable, so this device cannot sign. Its enrolment has to be replaced: a device key is "
                   "fixed once enrolled.";
          },
          [](const EnrolmentRefused& e) {
            // The reason ends the message and no full stop is added, so its own punctuation is
            // what shows.
            return "This device could not be enrolled (HTTP " + to_string(e.status) + "): " + e.reason;
          },
          [](const ChallengeRefused& e) {
            return "The control plane would not issue a challenge for this device (HTTP " + to_string(e.status) +
                   "):" + " " + e.reason + ". Until an admin approves this device in " + articleFor("organization") +
                   " this is what it" + " answers.";
          },
          [](const NotApprovedInThisOrg& e) {
            // The first literal is wrapped in std::string because two string literals cannot be
            // joined with +.
            return std::string("This device is not approved in ") + "organization" + " " + e.org_id +
                   ", so it cannot open a session" + " there. An admin of that organization has to approve it.";
          },
          [](const ProofRejected& e) {
            return "The signature did not prove this device's key, so no session was opened: " + e.reason;
          },
          [](const MalformedReply& e) {
            // This has to be a noun phrase, since the sentence carries on after it.
            return "The control plane's reply did not carry " + e.what + ", so this device cannot go on.";
          },
          [](const DaemonRefused& e) {
            // A full stop is added after the answer, so "notConnected" reads as "would not take
            // the new session: notConnected." An answer that brings its own full stop would show
            // two.
            return "This device signed in, but PELK DRIVE would not take the new session: " + e.answer + "." +
                   " It is still using whatever credential it already had, so nothing about your" + " drives changed.";
          },
          [](const KeysNotDistinct&) {
            // The explicit std::string is required: std::visit needs the same return type from
            // every handler, and a bare literal would make this one return const char*.
            return std::string(
                "This device generated the same bytes for its sealing key and its signing key, which would lose the "
                "separation both keys exist for. Nothing was sent.");
          },
          [](const EnrolmentClaimedApproval&) {
            // The status is written into the text because this alternative's handler uses no
            // fields; it stands for that one reply alone.
            return std::string("Enrolment answered 201, meaning approved. This control plane answers 202 and") +
                   " grants nothing until an admin approves this device in " + articleFor("organization") +
                   ", so the reply" + " was refused rather than believed.";
          },
          [](const ChallengeAlreadySpent&) {
            return std::string(
                "This challenge has already opened a session, so it can never open another. The signature was fine. "
                "Do not retry it: ask for a new challenge. Reaching here at all means this device sent the same "
                "challenge twice.");
          },
          [](const NeedsDeviceBoundSession&) {
            return std::string(
                "The credential mint refused an identity-only token. This is the mint working: a credential is issued "
                "to an approved device, never to a token. This device needs a device-bound session first. It is not "
                "an outage and must not be retried as one.");
          },
      },
      value);
}

// Gives the case name in lower camel case with its fields in brackets, such as
// storedKeyUnusable(key: "sealing", length: 31); cases without fields are the bare name.
// daemon_hand_down_test.cc prints this form when an expectation fails. Labels can differ from the
// member names: org_id is printed as orgID.
std::string DeviceIdentityError::description() const {
  using std::to_string;
  return std::visit(
      platform::Overloaded{
          [](const KeychainRefused& e) {
            // Text fields are quoted and numbers are not, so an empty reason still shows as a pair
            // of quotes.
            return "keychainRefused(action: " + quoted(e.action) + ", status: " + to_string(e.status) + ")";
          },
          [](const StoredKeyUnusable& e) {
            return "storedKeyUnusable(key: " + quoted(e.key) + ", length: " + to_string(e.length) + ")";
          },
          [](const EnrolmentRefused& e) {
            return "enrolmentRefused(status: " + to_string(e.status) + ", reason: " + quoted(e.reason) + ")";
          },
          [](const ChallengeRefused& e) {
            return "challengeRefused(status: " + to_string(e.status) + ", reason: " + quoted(e.reason) + ")";
          },
          [](const NotApprovedInThisOrg& e) { return "notApprovedInThisOrg(orgID: " + quoted(e.org_id) + ")"; },
          [](const ProofRejected& e) { return "proofRejected(reason: " + quoted(e.reason) + ")"; },
          [](const MalformedReply& e) { return "malformedReply(what: " + quoted(e.what) + ")"; },
          [](const DaemonRefused& e) { return "daemonRefused(answer: " + quoted(e.answer) + ")"; },
          [](const KeysNotDistinct&) { return std::string("keysNotDistinct"); },
          [](const EnrolmentClaimedApproval&) { return std::string("enrolmentClaimedApproval"); },
          [](const ChallengeAlreadySpent&) { return std::string("challengeAlreadySpent"); },
          [](const NeedsDeviceBoundSession&) { return std::string("needsDeviceBoundSession"); },
      },
      value);
}

}  // namespace pelk::app::account
