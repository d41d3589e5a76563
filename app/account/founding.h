// Founding an organisation from this device, built so that a lost answer never founds a second
// one: every answer that leaves the outcome in doubt reads as `unheard`, which tells the account
// model to read the organisation list before it ever sends again. Also the name the registration
// form starts with, the check of a typed organisation name, and the texts that name the
// organisation being set up.
//
//   send(foundCall(name, kind, deviceID), [&](GatewayCallResult r) {
//     auto answer = readFounding(r, {name, kind, deviceID, email});  // FoundingAnswer, or the error
//   });
//
// Thread-safety: pure, apart from readFounding's log lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/account/account_flow_error.h"
#include "app/account/account_state.h"
#include "app/account/control_plane_call.h"
#include "app/account/gateway_call.h"
#include "app/account/registration_records.h"
#include "platform/desktop/app_log.h"
#include "platform/result.h"

namespace pelk::app::account {

struct FoundingAnswer {
  struct NameRefused {
    RegistrationCopy::NameRefusal why;
    bool operator==(const NameRefused&) const = default;
  };
  enum class Bare {
    founded,        // the organisation was set up
    unheard,        // the outcome is not known: read the organisation list before sending again
    kindRefused,    // ask again who it is for
    deviceRefused,  // the gateway could not read this device's id
  };
  std::variant<NameRefused, Bare> value;
  bool operator==(const FoundingAnswer&) const = default;
};

// What was sent, and for whom: the reader's log lines and errors name them.
struct FoundingRequest {
  std::string name;
  OrgKind kind = OrgKind::personal;
  std::string deviceID;
  std::string email;
};

// POST "/v1/orgs" {"name": as given, "kind", "device_id"}.
ControlPlane::Call foundCall(const std::string& name, OrgKind kind, const std::string& deviceID);

// The answer, a SignInError for a refusal that ends the founding, or the sender's other failures
// unchanged. The retry policy's "unsure" failure (the request may have arrived) is `unheard`.
Result<FoundingAnswer, GatewayCallError> readFounding(const GatewayCallResult& reply, const FoundingRequest& sent,
                                                      const desktop::AppLogger& log);

// The name in normalisation form C with nameBlankCharacters trimmed from both ends.
std::string canonicalName(std::string_view name);

// The gateway's name for the person when its canonical form is not empty; else the first
// non-empty piece of the e-mail address split at "@", its first character upper-cased.
std::string suggestedOrgName(const std::optional<std::string>& gatewayName, std::string_view email);

namespace RegistrationCopy {
// Why a typed organisation name cannot be sent: hidden characters, no visible one, or more than
// 64 Unicode scalars; nothing when it is acceptable.
std::optional<NameRefusal> nameRefusal(std::string_view typed);
// The line the registration panel shows under the name for a refusal.
std::string refusalLine(NameRefusal refusal);
// The refusal the panel shows: the gateway's for the last name sent, else the local check's.
std::optional<NameRefusal> shownRefusal(const std::optional<NameRefusal>& gateway, std::string_view typed);
// Whether the panel asks for the name: the person moved on to naming and a kind is chosen.
bool asksForName(const RegistrationDraft& draft);
// The words of each kind on the screens that ask who the organisation is for and its name: the
// option's title and detail, the name field's label and the line under it.
std::string_view kindTitle(OrgKind kind);
std::string_view kindDetail(OrgKind kind);
std::string_view nameLabel(OrgKind kind);
std::string_view nameLead(OrgKind kind);
}  // namespace RegistrationCopy

// The texts that name the organisation being set up; each takes the canonical form of the name.
std::string setUpTitle(std::optional<OrgKind> kind, std::string_view name);
std::string setUpPhrase(std::string_view name);
std::string finishSigningInPhrase(std::string_view name);
std::string unfinishedSignInLine(std::string_view name);
std::string setUpStaysLine(std::string_view name);
std::string foundingUnheardLine(std::optional<OrgKind> kind, std::string_view name);
// The account model's offline note while founding: "Waiting for the internet to come back. We'll "
// + phrase + " as soon as it does."
std::string foundingOfflineNote(std::string_view phrase);
// The primary button of the naming screen: "Finish signing in" once the organisation is known to
// be founded, else setUpTitle.
std::string setUpButtonTitle(std::optional<OrgKind> kind, std::string_view name, std::optional<FoundingSent> sent);

// The notes of a founding that ended without signing in.
inline constexpr std::string_view kKindRefusedNote =
    "PELK DRIVE didn't take that answer, and nothing was set up. Choose who this is for again.";
inline constexpr std::string_view kDeviceRefusedNote = "That didn't go through, and nothing was set up. You can try again.";
// The organisation list shows that a founding whose answer was lost founded nothing.
std::string foundingDroppedNote(std::string_view name);
// A failure that is not a sign-in refusal, worded by what is known of the request: an unheard
// founding says it checks first; a founded one says to finish signing in; one never sent (or
// known to have founded nothing) says why by the failure, offline, lost, stopped, a sign-in
// error's own sentence, or anything else with its description.
std::string foundingStoppedNote(std::optional<FoundingSent> sent, const AccountFlowError& error,
                                std::optional<OrgKind> kind, std::string_view name);

}  // namespace pelk::app::account
