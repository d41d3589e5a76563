/*
 * Builds the invite request and turns the answer's status into words. A caller asks
 * `wantsFreshSignIn` before `sentence`, since both deal with a 403 and `sentence` takes it as a
 * final refusal.
 */
#include "app/account/invites.h"

#include "app/account/people_wire.h"

namespace pelk::app::account::Invites {

ControlPlane::Call call(const std::string& orgID, const std::string& email, const std::string& role,
                        const std::optional<std::string>& signInToken) {
  ControlPlane::Call c{"POST", "/v1/orgs/" + orgID + "/invites", {{"email", email}, {"role", role}}};
  // Without a token the key is left out altogether, not sent empty.
  if (signInToken) c.body["sign_in_token"] = *signInToken;
  return c;
}

bool wantsFreshSignIn(long status, std::string_view body) {
  // The status is settled first, so the body of any other answer is not decoded.
  if (status != 403) return false;
  const PeopleWire::Refusal refusal = PeopleWire::decodeRefusal(body);
  return refusal.error == "fresh_sign_in" || refusal.reason == "fresh_sign_in";
}

std::string sentence(long status, const std::string& email, const std::string& role) {
  // 201 alone means invited; any other success status, 200 included, falls to the default
  // sentence.
  switch (status) {
    case 201:
      return "Invited " + email + (role == "admin" ? " as an Admin" : "") +
             ". They sign in with that address, then you approve their device here.";
    case 409:
      return email + " already has an invite waiting.";
    case 422:
      return "That is not an email address PELK DRIVE can invite.";
    case 403:
      return "Only the Owner invites an Admin. Nobody was invited.";
    default:
      return email + " could not be invited. Nothing changed.";
  }
}

std::string freshSignInTitle(const std::string& email) { return "Sign in again to invite " + email + " as an Admin"; }

std::string notFreshSentence(const std::string& email) {
  return email + " wasn\u2019t invited. Inviting an Admin needs a sign-in from the last 10 minutes.";
}

}  // namespace pelk::app::account::Invites
