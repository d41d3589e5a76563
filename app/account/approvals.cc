/*
 * Reads the gateway's list of waiting devices into checked rows, builds the requests that approve
 * or decline one of them, and sorts the answers into result kinds. A row is shown when its
 * recipient equals the name computed from its key, and codeMatches repeats that comparison at
 * approval, so a Pending changed in between is refused. approve works in a fixed order: check the
 * code, load the pins, save them, send. A failed step reports through done and ends the sequence.
 * Nothing is remembered here between calls; the pins live in the vault the caller passes in.
 */
#include "app/account/approvals.h"

#include <nlohmann/json.hpp>

#include "app/account/account_log.h"
#include "app/account/approval_code.h"
#include "app/account/drive_grants.h"
#include "app/account/look_alike_names.h"
#include "app/account/recipient_id.h"
#include "app/account/reply_readers.h"

namespace pelk::app::account::Approvals {
namespace {

using Json = nlohmann::json;

// The status is tested first, so the body is read for a 409 alone. A body without the text member
// compares unequal and gives false, as "{}" does.
bool is409With(long status, std::string_view body, std::string_view reason) {
  return status == 409 && jsonString("reason", body) == reason;
}

}  // namespace

ControlPlane::Call pendingDevicesCall(const std::string& orgID) {
  return {"GET", "/v1/orgs/" + orgID + "/pending-devices", {}};
}

std::optional<PendingList> readPendingDevices(std::string_view body) {
  // With exceptions turned off, malformed text gives a discarded value, which is not an object and
  // so ends in nullopt below.
  const Json j = Json::parse(body, nullptr, false);
  if (!j.is_object() || !j.contains("devices") || !j["devices"].is_array()) return std::nullopt;
  PendingList list;
  for (const Json& row : j["devices"]) {
    if (!row.is_object()) return std::nullopt;
    auto id = textMember(row, "id");
    auto keyText = textMember(row, "public_key");
    auto key = keyText ? base64Decoded(*keyText) : std::nullopt;
    auto recipient = textMember(row, "recipient");
    // The size test must come before the copy into sealingPublic, which takes its length from the
    // decoded key.
    if (!id || !key || key->size() != 32 || !recipient) continue;
    auto nonce = approvalNonce(textMember(row, "approval_nonce"));
    if (*recipient != recipientID(*key) || !nonce) {
      list.unshown.push_back(*id);
      continue;
    }
    Pending p;
    p.id = *id;
    if (auto name = textMember(row, "name")) p.name = *name;
    p.email = textMember(row, "email").value_or("");
    std::copy(key->begin(), key->end(), p.sealingPublic.begin());
    p.recipient = *recipient;
    p.nonce = *nonce;
    list.shown.push_back(std::move(p));
  }
  return list;
}

void logUnshown(const PendingList& list) {
  for (const std::string& id : list.unshown) {
    accountLog().error("pending Mac %{public}s was listed under a fingerprint its key does not have; not shown", id);
  }
}

ControlPlane::Call approveCall(const std::string& deviceID, const std::string& orgID, const std::string& code) {
  return {"POST", "/v1/devices/" + deviceID + "/approve", {{"org_id", orgID}, {"code", code}}};
}

ControlPlane::Call declineCall(const std::string& deviceID, const std::string& orgID) {
  return {"POST", "/v1/devices/" + deviceID + "/decline", {{"org_id", orgID}}};
}

bool isAlreadyApproved(long status, std::string_view body) { return is409With(status, body, "already_approved"); }
bool isAlreadyDeclined(long status, std::string_view body) { return is409With(status, body, "already_declined"); }

// The code is computed from recipient and nonce, not from the key itself. Without the second
// comparison, a different key listed under the same recipient would pass with the right code.
bool codeMatches(const Pending& device, std::string_view typedCode) {
  return normalizeApprovalCode(typedCode) == approvalCode(device.recipient, device.nonce) &&
         recipientID(device.sealingPublic) == device.recipient;
}

// The result points at row or into waiting, so it is valid no longer than they are.
const Pending* deviceOfTypedCode(const std::vector<Pending>& waiting, const Pending& row, std::string_view typedCode) {
  if (codeMatches(row, typedCode)) return &row;
  for (const Pending& other : waiting) {
    if (other.id == row.id || !looksAlike(other.name, row.name) || !looksAlike(other.email, row.email)) continue;
    if (codeMatches(other, typedCode)) return &other;
  }
  return nullptr;
}

void approve(const Pending& device, std::string_view typedCode, const std::string& orgID, const KeychainSecrets& vault,
             AccountSend send, std::function<void(Approved)> done) {
  if (!codeMatches(device, typedCode)) return done({Approved::Kind::wrongCode});
  auto pins = PinnedMacs::load(vault);
  if (!pins.ok()) {
    Approved a{Approved::Kind::pinsUnreadable};
    a.why = pins.error();
    return done(std::move(a));
  }
  (*pins)[device.id] = base64(device.sealingPublic);
  // Assigning by id replaces an earlier pin, so a retry for the same device after a failed send
  // writes the same entry again.
  if (auto saved = PinnedMacs::save(vault, *pins); !saved.ok()) {
    Approved a{Approved::Kind::pinsUnsaved};
    a.why = saved.error();
    return done(std::move(a));
  }
  // A typed "0a1-b2c" goes out as "0A1B2C", because the computed code is what is sent.
  const std::string code = approvalCode(device.recipient, device.nonce);
  send(approveCall(device.id, orgID, code), [done = std::move(done)](GatewayCallResult r) {
    Approved a;
    if (!r.ok()) {
      a.kind = Approved::Kind::notSent;
      a.error = passedOn(std::move(r).error());
      a.why = describe(*a.error);
      return done(std::move(a));
    }
    a.status = r->status;
    a.body = r->body;
    // This test must precede the one for 409, or a declined device would be reported as added.
    if (isAlreadyDeclined(r->status, r->body)) {
      a.kind = Approved::Kind::declinedFirst;
      a.decliner = jsonString("decliner", r->body);
    } else if (r->status == 201 || r->status == 409) {
      a.kind = Approved::Kind::added;
    }
    done(std::move(a));
  });
}

void decline(const Pending& device, const std::string& orgID, AccountSend send, std::function<void(Declined)> done) {
  send(declineCall(device.id, orgID), [done = std::move(done)](GatewayCallResult r) {
    Declined d;
    if (!r.ok()) {
      d.kind = Declined::Kind::notSent;
      d.error = passedOn(std::move(r).error());
      return done(std::move(d));
    }
    d.status = r->status;
    d.body = r->body;
    // A 409 with another reason keeps the default kind, notDeclined.
    if (r->status >= 200 && r->status < 300) {
      d.kind = Declined::Kind::declined;
    } else if (isAlreadyApproved(r->status, r->body)) {
      d.kind = Declined::Kind::alreadyApproved;
      d.approver = jsonString("approver", r->body);
    }
    done(std::move(d));
  });
}

}  // namespace pelk::app::account::Approvals
