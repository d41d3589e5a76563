// Inviting a person into the signed-in organisation: the request and what the person reads of
// its answer. Inviting an Admin needs a sign-in from the last 10 minutes; the gateway says so with
// a 403 "fresh_sign_in", after which the account model asks for a fresh sign-in once and sends the
// invite once more with its token.
//
//   send(Invites::call(orgID, email, role, heldToken), [&](GatewayCallResult r) {
//     if (Invites::wantsFreshSignIn(r->status, r->body)) { ... ask, then send again ... }
//     note = Invites::sentence(r->status, email, role);
//   });
//
// Thread-safety: pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/account/control_plane_call.h"

namespace pelk::app::account::Invites {

// POST "/v1/orgs/{id}/invites" {"email", "role", and "sign_in_token" when one is given}.
ControlPlane::Call call(const std::string& orgID, const std::string& email, const std::string& role,
                        const std::optional<std::string>& signInToken);

// A 403 whose refusal names "fresh_sign_in", as its machine word ("error") or as its "reason".
bool wantsFreshSignIn(long status, std::string_view body);

// The sentence of any other answer: 201 (naming an Admin for the role "admin"), 409, 422, any
// other 403, and everything else.
std::string sentence(long status, const std::string& email, const std::string& role);

// The fresh sign-in's question, and the answer when none was given or the second request was
// refused the same way.
std::string freshSignInTitle(const std::string& email);
std::string notFreshSentence(const std::string& email);

}  // namespace pelk::app::account::Invites
