// Changing someone's team role, with the fresh sign-in that making an Owner or an Admin needs:
// the change goes first with the token FreshSignIn still holds, if any; when the gateway asks for
// a fresh sign-in the person is asked once ("Sign in again to make <name> an Admin") and, on a
// token, the change goes once more with it. A question the person cancels answers as the gateway
// did, freshSignIn.
//
// Thread-safety: GUI thread; `done` comes there once.
#pragma once

#include <functional>
#include <string>

#include "app/account/fresh_sign_in.h"
#include "app/account/people_request.h"
#include "app/services/settings/model/team_role.h"

namespace pelk::app::views {

struct RoleChange {
  std::string org, identity;
  std::string name;  // the person's, for the question's title
  TeamRole role = TeamRole::member;
};

void changeRole(const account::PeopleSide& side, account::FreshSignIn& fresh, const RoleChange& change,
                std::function<void(account::PeopleWire::Answer)> done);

}  // namespace pelk::app::views
