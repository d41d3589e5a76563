/*
 * Makes this device's keys known to the gateway, in one request or two. enrolThisDevice reads the
 * keys and posts them, and readEnrolment takes the id from a 202; a 409 leads to a second request,
 * for the device list, which findEnrolled searches. Both ways end in an Enrolled, and once the
 * keys are read each ending goes through the one shared finish callback.
 */
#include "app/account/enrolment.h"

#include <nlohmann/json.hpp>

#include <memory>

#include "app/account/curve25519.h"
#include "app/account/reply_readers.h"

namespace pelk::app::account {
namespace {

using SIE = SignInError;

// The device list after a 409: the first row with this key under this identity.
Result<Enrolled, SignInError> findEnrolled(long status, const std::string& body, const std::string& sealingKey,
                                           const std::string& identityID) {
  if (status == 401) return Err(SIE{SIE::Bare::identityExpired});
  const SIE unread{SIE::Malformed{"which enrolled device this one is"}};
  if (status != 200) return Err(unread);
  // Parsing without exceptions gives a discarded value for bad JSON, which the object test below
  // then refuses.
  const nlohmann::json list = nlohmann::json::parse(body, nullptr, false);
  if (!list.is_object() || !list.contains("devices") || !list["devices"].is_array()) return Err(unread);
  const auto text = [](const nlohmann::json& row, const char* key) -> std::optional<std::string> {
    if (!row.is_object() || !row.contains(key) || !row[key].is_string()) return std::nullopt;
    return row[key].get<std::string>();
  };
  for (const nlohmann::json& row : list["devices"]) {
    // A missing or non-text field reads as nullopt, which is unequal to any string, so such a row
    // is skipped. A matching row without an id does end the search: it is this device, but it
    // can't be named.
    if (text(row, "public_key") != sealingKey || text(row, "identity_id") != identityID) continue;
    auto id = text(row, "id");
    if (!id) return Err(unread);
    return Enrolled{std::move(*id), approvalNonce(text(row, "approval_nonce"))};
  }
  // The gateway answered that the key is enrolled, yet no row has it under this identity, so it is
  // reported as another account's, with no holder named.
  return Err(SIE{SIE::HeldByAnotherAccount{std::nullopt, ""}});
}

}  // namespace

ControlPlane::Call enrolmentCall(std::string_view name, std::string_view sealingKey, std::string_view signingKey) {
  return {"POST",
          "/v1/devices",
          {{"name", std::string(name)}, {"public_key", std::string(sealingKey)}, {"signing_key", std::string(signingKey)}}};
}

Result<std::string, DeviceIdentityError> readEnrolment(int status, std::string_view body) {
  if (status == 201) return Err(DeviceIdentityError{DeviceIdentityError::EnrolmentClaimedApproval{}});
  if (status == 202) {
    auto id = jsonString("id", body);
    if (!id) return Err(DeviceIdentityError{DeviceIdentityError::MalformedReply{"the new device's id"}});
    return std::move(*id);
  }
  return Err(DeviceIdentityError{DeviceIdentityError::EnrolmentRefused{status, reasonText(body)}});
}

std::optional<ApprovalNonce> approvalNonce(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto bytes = base64Decoded(*text);
  if (!bytes || bytes->size() != 16) return std::nullopt;
  ApprovalNonce nonce{};
  std::copy(bytes->begin(), bytes->end(), nonce.begin());
  return nonce;
}

void enrolThisDevice(const std::string& name, const DeviceIdentity& identity, const std::string& identityID,
                     AccountSend send, std::function<void(EnrolmentResult)> done) {
  auto keys = identity.publicKeys();
  if (!keys.ok()) {
    done(Err(EnrolmentError(std::move(keys).error())));
    return;
  }
  const std::string sealingKey = keys->first;
  // Shared because both reply callbacks may run after this function returns, and either may be the
  // one to report.
  auto finish = std::make_shared<std::function<void(EnrolmentResult)>>(std::move(done));
  auto listed = [finish, sealingKey, identityID](GatewayCallResult r) {
    if (!r.ok()) return (*finish)(Err(passedOn(std::move(r).error())));
    auto found = findEnrolled(r->status, r->body, sealingKey, identityID);
    if (!found.ok()) return (*finish)(Err(EnrolmentError(std::move(found).error())));
    (*finish)(std::move(*found));
  };
  send(enrolmentCall(name, keys->first, keys->second),
       [finish, send, listed](GatewayCallResult r) {
         if (!r.ok()) return (*finish)(Err(passedOn(std::move(r).error())));
         // Must come before readEnrolment, which would make a 409 an ordinary refusal. send is
         // copied into this callback so that it is still there for the second request.
         if (r->status == 409) return send(ControlPlane::Call{"GET", "/v1/devices", {}}, listed);
         if (r->status == 401) return (*finish)(Err(EnrolmentError(SIE{SIE::Bare::identityExpired})));
         auto id = readEnrolment(static_cast<int>(r->status), r->body);
         if (!id.ok()) return (*finish)(Err(EnrolmentError(SIE{SIE::Step{std::move(id).error()}})));
         (*finish)(Enrolled{std::move(*id), approvalNonce(jsonString("approval_nonce", r->body))});
       });
}

}  // namespace pelk::app::account
