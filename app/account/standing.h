// Where a device waiting for approval stands in each organisation it asked to join: the reader of
// GET "/v1/devices/{id}/standing". The account model polls it and words the waiting screen from
// the organisations it gives (waiting_copy.h).
//
//   account.send(standingCall(deviceID), [](GatewayCallResult r) {
//     if (r.ok()) StandingAnswer answer = readStanding(r->status, r->body); ... });
//
// Thread-safety: values and pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/account/control_plane_call.h"

namespace pelk::app::account {

struct Standing {
  struct Org {
    std::string id;
    std::string name = "your organization";  // when the gateway gave none
    std::string role = "member";             // when the gateway gave none; "owner" is the one the texts test for
    // "pending", "approved", "declined", "removed"; any other word counts as waiting.
    std::string state;
    std::vector<std::string> ownApprovers;  // names of the person's own devices signed in there
    bool teamApprovers = false;             // some owner or admin there has a device signed in
    bool operator==(const Org&) const = default;
  };
  std::vector<Org> orgs;  // in the gateway's order
  bool operator==(const Standing&) const = default;
};

struct StandingAnswer {
  struct Orgs {
    std::vector<Standing::Org> orgs;  // possibly empty: the person is in no organisation any more
    bool operator==(const Orgs&) const = default;
  };
  struct Unreadable {
    std::string what;  // for the log
    bool operator==(const Unreadable&) const = default;
  };
  struct RouteMissing {  // HTTP 404: a gateway without the route
    bool operator==(const RouteMissing&) const = default;
  };
  struct Refused {  // HTTP 401
    bool operator==(const Refused&) const = default;
  };
  std::variant<Orgs, Unreadable, RouteMissing, Refused> value;
  bool operator==(const StandingAnswer&) const = default;
};

// GET "/v1/devices/" + device id + "/standing", sent with this device's bearer token.
ControlPlane::Call standingCall(const std::string& deviceID);

// Never fails: a body of another shape, or one bad row, makes the whole answer unreadable.
StandingAnswer readStanding(long status, std::string_view body);

// What a read standing means for the wait: one organisation in state "approved" among any others
// signs in now; no organisation at all means the person is in none any more; every organisation
// "declined" ends the wait (naming the organisation when there is exactly one); anything else keeps
// waiting.
struct StandingOutcome {
  enum class Kind { approved, noOrganization, declined, waiting };
  Kind kind = Kind::waiting;
  std::optional<std::string> declinedIn;
  bool operator==(const StandingOutcome&) const = default;
};
StandingOutcome outcomeOf(const Standing& standing);

// What the poll shows while answers cannot be read.
inline constexpr std::string_view kStandingUnreadableLine = "PELK isn't answering just now. This device keeps checking.";

}  // namespace pelk::app::account
