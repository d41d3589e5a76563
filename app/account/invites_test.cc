// The invite request, when it asks for a fresh sign-in, and what the person reads of each answer.
#include <gtest/gtest.h>

#include "app/account/invites.h"

namespace pelk::app::account {
namespace {

TEST(Invites, TheRequestCarriesAFreshTokenOnlyWhenGiven) {
  // Compares the whole call, so a "sign_in_token" key sent without a token would fail here.
  EXPECT_EQ(Invites::call("org-1", "cy@example.test", "member", std::nullopt),
            (ControlPlane::Call{"POST", "/v1/orgs/org-1/invites", {{"email", "cy@example.test"}, {"role", "member"}}}));
  EXPECT_EQ(Invites::call("org-1", "cy@example.test", "admin", std::string("tok")).body,
            (std::map<std::string, std::string>{{"email", "cy@example.test"}, {"role", "admin"}, {"sign_in_token", "tok"}}));
}

// The word counts in either field, but only together with a 403: the 401 row carries the right
// word and still gives false. A body that is empty of fields or is not JSON counts as a refusal
// naming nothing, so it leads to no second sign-in.
TEST(Invites, AFreshSignInIsAskedForOnlyByA403) {
  const struct {
    long status;
    std::string body;
    bool wants;
  } cases[] = {
      {403, R"({"error":"fresh_sign_in"})", true},
      {403, R"({"reason":"fresh_sign_in"})", true},
      {403, R"({"error":"forbidden","reason":"Only owners."})", false},
      {403, "{}", false},
      {403, "not json", false},
      {401, R"({"error":"fresh_sign_in"})", false},
  };
  // The status and body are printed on failure because the rows have no names.
  for (const auto& c : cases) EXPECT_EQ(Invites::wantsFreshSignIn(c.status, c.body), c.wants) << c.status << c.body;
}

// Among the rows, the role changes the wording of a 201 alone. The 200 row shows that a success
// status other than 201 is not reported as an invitation.
TEST(Invites, Sentences) {
  const std::string cy = "cy@example.test";
  const struct {
    long status;
    std::string role;
    std::string sentence;
  } cases[] = {
      {201, "admin", "Invited cy@example.test as an Admin. They sign in with that address, then you approve their device here."},
      {201, "member", "Invited cy@example.test. They sign in with that address, then you approve their device here."},
      {409, "member", "cy@example.test already has an invite waiting."},
      {422, "admin", "That is not an email address PELK DRIVE can invite."},
      {403, "member", "Only the Owner invites an Admin. Nobody was invited."},
      {500, "admin", "cy@example.test could not be invited. Nothing changed."},
      {200, "member", "cy@example.test could not be invited. Nothing changed."},
  };
  // The address is the same in each row, so a sentence differs by status and role.
  for (const auto& c : cases) EXPECT_EQ(Invites::sentence(c.status, cy, c.role), c.sentence) << c.status;
  EXPECT_EQ(Invites::freshSignInTitle(cy), "Sign in again to invite cy@example.test as an Admin");
  EXPECT_EQ(Invites::notFreshSentence(cy),
            "cy@example.test wasn\u2019t invited. Inviting an Admin needs a sign-in from the last 10 minutes.");
}

}  // namespace
}  // namespace pelk::app::account
