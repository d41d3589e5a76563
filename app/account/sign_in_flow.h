// From a browser sign-in to a device session. `SignInFlow::next` takes the person's identity and
// this device's keys and finds this device's record at the gateway (or enrols it), lists the
// person's organisations and proves the device's signing key to open a device session in the
// first organisation that approved it (`opened`, with the SignedIn record to save). When none
// opens it leaves the device waiting with its approval code (`waiting`); when the person is in no
// organisation and may found one, it offers that (`register`).
//
// The account model runs it after each browser sign-in (mayEnrol true) and again while the device
// waits (mayEnrol false), with a sender that carries the identity's sign-in token:
//
//   SignInFlow::next(inputs, accountSender(side, gateway, identity.token, note),
//                    [](SignInFlow::StepResult step) { ... });
//
// A run keeps nothing between runs; a run the caller no longer wants runs to its end and the
// caller drops its result. Requests go one at a time, in order; nothing is retried beyond the
// second reading of the organisations and the walk over them.
//
// Thread-safety: a run continues on its sender's thread (the account sender: the GUI thread) and
// reads the device keys there; runs share nothing.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/account/account_flow_error.h"
#include "app/account/browser_auth.h"
#include "app/account/control_plane.h"
#include "app/account/device_identity.h"
#include "app/account/gateway_call.h"
#include "app/account/signed_in.h"
#include "platform/result.h"

namespace pelk::app::account {

namespace DeviceSession {

// A device session as the gateway opened it.
struct Opened {
  std::string token;
  std::string sessionID;
  std::string orgID;  // the organisation the gateway bound it to
  bool operator==(const Opened&) const = default;
};

struct Session {
  Opened opened;
  std::chrono::system_clock::time_point expiresAt;
  bool operator==(const Session&) const = default;
};

// POST "/v1/devices/{id}/challenge" with an empty object.
ControlPlane::Call challengeCall(const std::string& deviceID);
// POST "/v1/devices/{id}/sessions" {"org_id", "challenge" as received, "signature" in standard base 64}.
ControlPlane::Call sessionsCall(const std::string& deviceID, const std::string& orgID, const std::string& challenge,
                                const Signature64& signature);

// 201 with texts "token", "id" and "org_id"; the expiry is "expires_at" as an internet date-time
// (with or without a fraction), else now plus 30 days. 401 proofRejected, 403 notApprovedInThisOrg
// (the organisation tried), 409 challengeAlreadySpent, other challengeRefused.
Result<Session, DeviceIdentityError> readSessionReply(long status, std::string_view body, const std::string& orgID,
                                                      std::chrono::system_clock::time_point now);

// The session opened and the organisation it was opened in.
struct Found {
  ControlPlane::Org org;
  Session session;
  bool operator==(const Found&) const = default;
};
// None: no organisation of the list opened one (not approved in any yet).
using OpenResult = Result<std::optional<Found>, AccountFlowError>;

// Proves this device's signing key to open a device session, trying the organisations in order:
// a challenge, then a session in that organisation with the signed challenge. A 403 to the session
// moves on to the next organisation; a 404 challenge ends the walk with none, or declined (naming
// the organisation when only one was asked) when its "declined" is true; a 401 challenge is
// identityExpired; other answers fail as challengeRefused, malformedReply and the session reader's
// errors, wrapped in SignInError step. The sign-in runs it with the person's sign-in token and
// every organisation; the renewal with the session's own token and its one organisation.
void open(const std::string& deviceID, std::vector<ControlPlane::Org> orgs, const DeviceIdentity& device,
          AccountSend send, std::function<std::chrono::system_clock::time_point()> now,
          std::function<void(OpenResult)> done);

}  // namespace DeviceSession

namespace SignInFlow {

struct Step {
  struct Opened {
    SignedIn signedIn;
    bool operator==(const Opened&) const = default;
  };
  struct Waiting {
    std::string deviceID;
    std::vector<ControlPlane::Org> orgs;
    std::optional<std::string> code;  // the six-character approval code; none without a usable nonce
    bool operator==(const Waiting&) const = default;
  };
  struct Register {
    std::string deviceID;
    std::string suggestedOrgName;
    bool operator==(const Register&) const = default;
  };
  std::variant<Opened, Waiting, Register> value;
  bool operator==(const Step&) const = default;
};

using StepResult = Result<Step, AccountFlowError>;

struct Inputs {
  BrowserAuth::Identity identity;  // its token is the bearer the sender carries
  std::string gateway;             // the gateway's absolute address, kept in SignedIn
  std::string deviceName;          // the name an enrolment sends ("This device" when the system gives none)
  DeviceIdentity device;
  std::optional<std::string> deviceID;  // the caller's, else the vault's "device-id"
  bool mayEnrol = true;
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
};

void next(Inputs inputs, AccountSend send, std::function<void(StepResult)> done);

struct Profile {
  std::optional<std::string> name;
  std::optional<std::string> picture;  // only an address whose scheme is exactly "https"
  bool operator==(const Profile&) const = default;
};

// GET "/v1/me"; never fails: anything but a 200 object gives neither.
void readProfile(AccountSend send, std::function<void(Profile)> done);
Profile profileOf(const GatewayCallResult& reply);

}  // namespace SignInFlow

}  // namespace pelk::app::account
