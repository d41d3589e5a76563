// Approving and declining devices that wait to join an organisation, on the approving device: the
// list of waiting devices, the approve and decline calls with the readers of their answers, and
// the two sequences the account model runs. Approving checks the typed code against the code
// recomputed from what the gateway lists, pins the device's key ("approved-macs") and only then
// sends, so an approval never reaches the gateway for a device whose key this device has not
// pinned. The account model then shares drive keys with it (drive_grants.h) and reports with
// grantOutcomeLine (approval_sentences.h).
//
//   Approvals::approve(pending, typed, orgID, vault, send, [](Approvals::Approved a) { ... });
//
// Thread-safety: readers and calls are pure; the sequences run on their sender's thread and use
// the vault synchronously.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/account/account_flow_error.h"
#include "app/account/curve25519.h"
#include "app/account/enrolment.h"
#include "app/account/gateway_call.h"
#include "app/account/keychain_secrets.h"

namespace pelk::app::account::Approvals {

// One device waiting for approval in an organisation, as the gateway lists it.
struct Pending {
  std::string id;
  std::string name = "Unnamed device";  // when the gateway gave none
  std::string email;                    // empty when the gateway gave none
  Key32 sealingPublic{};
  std::string recipient;  // as listed; always the recipient name of sealingPublic
  ApprovalNonce nonce{};
  bool operator==(const Pending&) const = default;
};

struct PendingList {
  std::vector<Pending> shown;        // in the gateway's order
  std::vector<std::string> unshown;  // ids listed under another key's name or with an unusable nonce
  bool operator==(const PendingList&) const = default;
};

// GET "/v1/orgs/" + organisation id + "/pending-devices", with the approver's session.
ControlPlane::Call pendingDevicesCall(const std::string& orgID);
// Nothing for a body that is not an object with a "devices" array of objects. Rows without a text
// id, a 32-byte key or a text recipient are skipped without a trace.
std::optional<PendingList> readPendingDevices(std::string_view body);
// The error line of an unshown row: "pending Mac " + id + " was listed under a fingerprint its key
// does not have; not shown".
void logUnshown(const PendingList& list);

// Whether what the person typed is the device's code (normalised as a person may type it) and the
// listed recipient is the name of its key: the check before anything is written or sent.
bool codeMatches(const Pending& device, std::string_view typedCode);

// The waiting device whose code was typed in `row`'s field: `row` itself when the code is its own;
// otherwise another of `waiting` listed under a name and an e-mail that read the same as the row's
// (two computers of one person with one host name), when the code is that one's. Such rows hold
// nothing else a person could tell apart, so the code the person reads off a computer is what
// picks it. None when the code is no such device's.
const Pending* deviceOfTypedCode(const std::vector<Pending>& waiting, const Pending& row, std::string_view typedCode);

// POST "/v1/devices/{id}/approve" {"org_id", "code"} and POST "/v1/devices/{id}/decline" {"org_id"}.
ControlPlane::Call approveCall(const std::string& deviceID, const std::string& orgID, const std::string& code);
ControlPlane::Call declineCall(const std::string& deviceID, const std::string& orgID);

// HTTP 409 whose JSON text "reason" is "already_approved" (respectively "already_declined").
bool isAlreadyApproved(long status, std::string_view body);
bool isAlreadyDeclined(long status, std::string_view body);

struct Approved {
  enum class Kind {
    added,          // 201, or a 409 other than "already_declined": share drive keys with it now
    declinedFirst,  // 409 "already_declined": someone declined it first
    notAdded,       // any other answer: nothing changed on either device
    wrongCode,       // the typed code or the listed recipient does not match: nothing written or sent
    pinsUnreadable,  // the pinned list could not be read: nothing written or sent
    pinsUnsaved,     // the pinned list could not be saved: nothing sent
    notSent,         // the sender failed (an outage, a lost answer, …)
  };
  Kind kind = Kind::notAdded;
  std::optional<std::string> decliner;  // declinedFirst: the reply's "decliner", when it named one
  long status = 0;                      // the answer's status, when there was one
  std::string body;                     // and its body
  std::string why;                      // pins… and notSent: the plain rendering of the failure
  std::optional<AccountFlowError> error;  // notSent: the sender's failure
  bool operator==(const Approved&) const = default;
};

void approve(const Pending& device, std::string_view typedCode, const std::string& orgID, const KeychainSecrets& vault,
             AccountSend send, std::function<void(Approved)> done);

struct Declined {
  enum class Kind {
    declined,         // 2xx
    alreadyApproved,  // 409 "already_approved": someone approved it first (alreadyAddedLine)
    notDeclined,      // any other answer
    notSent,          // the sender failed
  };
  Kind kind = Kind::notDeclined;
  std::optional<std::string> approver;  // alreadyApproved: the reply's "approver", when it named one
  long status = 0;
  std::string body;
  std::optional<AccountFlowError> error;
  bool operator==(const Declined&) const = default;
};

void decline(const Pending& device, const std::string& orgID, AccountSend send, std::function<void(Declined)> done);

}  // namespace pelk::app::account::Approvals
