/*
 * Sends a role change and, at most once, repeats it with a token from the fresh sign-in question.
 * The second request gets `done` itself rather than another check, so its answer is final even if
 * it demands a sign-in again.
 */
#include "app/views/people/role_change.h"

#include <QPointer>

#include "app/services/settings/people/people_bodies.h"

namespace pelk::app::views {
namespace {

const char* const kGone = "That isn\u2019t on your team any more, or you can\u2019t see it now.";

void send(const account::PeopleSide& side, const RoleChange& change, const std::optional<std::string>& token,
          std::function<void(account::PeopleWire::Answer)> done) {
  account::sendPeopleRequest(side, "PATCH", "/v1/orgs/" + change.org + "/people/" + change.identity,
                             roleBody(change.role, token), {}, kGone, "change someone's role", std::move(done));
}

}  // namespace

void changeRole(const account::PeopleSide& side, account::FreshSignIn& fresh, const RoleChange& change,
                std::function<void(account::PeopleWire::Answer)> done) {
  using Answer = account::PeopleWire::Answer;
  // Goes null if the FreshSignIn is destroyed while the request is out; the first answer is then
  // passed on and no question is asked.
  QPointer<account::FreshSignIn> asker(&fresh);
  send(side, change, fresh.heldToken(), [side, change, asker, done = std::move(done)](Answer first) mutable {
    if (first != Answer{Answer::Bare::freshSignIn} || !asker) return done(std::move(first));
    asker->token("Sign in again to make " + change.name + " an Admin",
                 [side, change, first, done = std::move(done)](std::optional<std::string> token) mutable {
                   // `first` was copied into this callback so that a cancelled question still has
                   // an answer to give.
                   if (!token) return done(std::move(first));
                   send(side, change, token, std::move(done));
                 });
  });
}

}  // namespace pelk::app::views
