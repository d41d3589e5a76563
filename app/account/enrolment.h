// Enrolling this device: its name and two public keys sent to the gateway, which answers the new
// device's id and the nonce its approval code is made from. A key already enrolled (409) is looked
// up in the person's device list instead. The gateway grants nothing at enrolment, so an answer
// that claims approval (201) is refused rather than believed.
//
// Nothing here logs; no error carries a token. The keys are read (and made when missing) before
// anything is sent, so a key failure sends nothing.
//
// Thread-safety: enrolThisDevice runs its keychain step on the calling thread and its requests
// through the sender it is given, which calls back on the thread it chooses (the account sender:
// the GUI thread); the readers are pure.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/account/account_flow_error.h"
#include "app/account/control_plane_call.h"
#include "app/account/device_identity.h"
#include "app/account/device_identity_error.h"
#include "app/account/gateway_call.h"
#include "app/account/sign_in_error.h"
#include "platform/result.h"

namespace pelk::app::account {

// POST "/v1/devices" {"name", "public_key", "signing_key"}.
ControlPlane::Call enrolmentCall(std::string_view name, std::string_view sealingKey, std::string_view signingKey);

// The new device's id from an enrolment answer (202 only).
Result<std::string, DeviceIdentityError> readEnrolment(int status, std::string_view body);

using ApprovalNonce = std::array<uint8_t, 16>;

// The nonce a base64 text holds when it is exactly 16 bytes; nothing otherwise.
std::optional<ApprovalNonce> approvalNonce(const std::optional<std::string>& text);

struct Enrolled {
  std::string deviceID;
  std::optional<ApprovalNonce> approvalNonce;
  bool operator==(const Enrolled&) const = default;
};

// Why enrolment ended: the keys' error, the sign-in error of an answer, or the sender's own
// failure passed on as it came.
using EnrolmentError = AccountFlowError;
using EnrolmentResult = Result<Enrolled, EnrolmentError>;

// Enrols this device for the signed-in identity, or finds it enrolled; `done` is called once.
void enrolThisDevice(const std::string& name, const DeviceIdentity& identity, const std::string& identityID,
                     AccountSend send, std::function<void(EnrolmentResult)> done);

}  // namespace pelk::app::account
