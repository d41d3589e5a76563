// The header's account as tables: its line for a status, one workspace or several, the photo's
// accessible name, the menu's second line, and the account read off the account model's state.
#include "app/views/tray/model/tray_account.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

// The id is the name with "org-" in front, so "Studio" gets "org-Studio" and workspaces with
// different names get different ids. The email is the same throughout.
TrayWorkspace workspace(const char* name, const char* role) { return {std::string("org-") + name, name, "ada@example.org", role}; }

TEST(TrayAccount, LinesNamesAndSubtitles) {
  TrayAccount one{"Ada Lovelace", "ada@example.org", std::nullopt, {workspace("Studio", "admin")}, std::nullopt, false};
  // Each variant starts as a copy and changes one field, so a different expectation comes down to
  // that field: a second workspace, an empty list or a status.
  TrayAccount two = one;
  two.workspaces.push_back(workspace("Lab", "member"));
  TrayAccount none = one;
  none.workspaces.clear();
  TrayAccount status = one;
  status.status = "Connecting\u2026";
  // The line's values are its text, a flag that is true only in the status row, and a role that
  // appears only with a single workspace shown. The status row still expects ", Admin" in the
  // photo's name: a status replaces the header line and leaves the accessible name alone.
  const struct {
    const char* what;
    TrayAccount account;
    TrayAccountLine line;
    const char* photo;
    const char* subtitle;
  } cases[] = {
      {"one workspace", one, {"Studio", false, "admin"}, "Account: Ada Lovelace, Admin", "ada@example.org"},
      {"two workspaces", two, {"All workspaces", false, ""}, "Account: Ada Lovelace", "2 workspaces on this device"},
      {"no workspace", none, {"All workspaces", false, ""}, "Account: Ada Lovelace", "ada@example.org"},
      {"a status", status, {"Connecting\u2026", true, ""}, "Account: Ada Lovelace, Admin", "ada@example.org"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(accountLine(c.account), c.line) << c.what;
    EXPECT_EQ(photoAccessibleName(c.account), c.photo) << c.what;
    EXPECT_EQ(menuSubtitle(c.account), c.subtitle) << c.what;
  }
  // The table holds copies, so changing this account cannot affect the rows above. A role in
  // capitals must come out as "Owner", just as "admin" comes out as "Admin".
  one.workspaces[0].role = "OWNER";
  EXPECT_EQ(photoAccessibleName(one), "Account: Ada Lovelace, Owner");
}

// Read aloud, the photo and the menu's identity always say something: signed out, the blank
// picture is the account, and the identity says the header's status.
TEST(TrayAccount, TheAccessibleNamesAreNeverBlank) {
  TrayAccount one{"Ada Lovelace", "ada@example.org", std::nullopt, {workspace("Studio", "admin")}, std::nullopt, false};
  TrayAccount two = one;
  two.workspaces.push_back(workspace("Lab", "member"));
  TrayAccount notSignedIn;
  notSignedIn.status = "Not signed in";
  TrayAccount waiting;
  waiting.status = "Waiting for approval";
  // With one workspace the identity is name, email and workspace; with two, the count takes the
  // place of both email and workspace. Accounts without a name fall back to their status, and to
  // "Signed out" when that is absent too.
  const struct {
    const char* what;
    TrayAccount account;
    const char* photo;
    const char* identity;
  } cases[] = {
      {"one workspace", one, "Account: Ada Lovelace, Admin", "Ada Lovelace, ada@example.org, Studio"},
      {"two workspaces", two, "Account: Ada Lovelace", "Ada Lovelace, 2 workspaces on this device"},
      {"not signed in", notSignedIn, "Account", "Not signed in"},
      {"waiting for approval", waiting, "Account", "Waiting for approval"},
      {"nothing at all", TrayAccount{}, "Account", "Signed out"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(photoAccessibleName(c.account), c.photo) << c.what;
    EXPECT_EQ(identityAccessibleName(c.account), c.identity) << c.what;
  }
  // The same rule through the account model: the signed-out state gives a blank name, so the photo
  // falls back to "Account", while the identity reads the status that trayAccountOf sets.
  EXPECT_EQ(photoAccessibleName(trayAccountOf(account::AccountState{account::AccountState::SignedOut{}}, {}, false,
                                              std::nullopt)),
            "Account");
  EXPECT_EQ(identityAccessibleName(trayAccountOf(account::AccountState{account::AccountState::SignedOut{}}, {}, false,
                                                 std::nullopt)),
            "Not signed in");
}

// Leaves the record's name and picture unset, so the test below can check the fallbacks before
// filling them in.
account::SignedIn record() {
  account::SignedIn s;
  s.email = "ada@example.org";
  s.orgID = "org1";
  s.orgName = "Studio";
  s.role = "admin";
  return s;
}

TEST(TrayAccount, FromTheAccountState) {
  using account::AccountState;
  const struct {
    AccountState state;
    const char* status;
  } waiting[] = {{{AccountState::SignedOut{}}, "Not signed in"},
                 {{AccountState::SigningIn{}}, "Signing in\u2026"},
                 {{AccountState::Waiting{"dev", {}, std::nullopt}}, "Waiting for approval"},
                 {{AccountState::Registering{"dev"}}, "Setting up PELK DRIVE"}};
  for (const auto& c : waiting) {
    // Offline and a status text are both passed in, and neither may get through: before a session
    // exists, the state's own text is the status and offline stays false.
    const TrayAccount a = trayAccountOf(c.state, {}, true, "ignored");
    EXPECT_EQ(a, (TrayAccount{"", "", std::nullopt, {}, std::string(c.status), false})) << c.status;
  }

  account::SignedIn s = record();
  const AccountState signedIn{AccountState::Session{s}};
  TrayAccount a = trayAccountOf(signedIn, {}, false, std::nullopt);
  EXPECT_EQ(a.name, "ada@example.org");  // no name anywhere: the email
  EXPECT_EQ(a.workspaces, (std::vector<TrayWorkspace>{{"org1", "Studio", "ada@example.org", "admin"}}));
  EXPECT_FALSE(a.status);
  EXPECT_FALSE(a.picture);

  // The record still has no name or picture, so the profile supplies both; without offline, the
  // passed status goes through unchanged.
  const account::SignInFlow::Profile profile{"Ada L.", "https://example.org/ada.png"};
  a = trayAccountOf(signedIn, profile, false, "Connecting\u2026");
  EXPECT_EQ(a.name, "Ada L.");
  EXPECT_EQ(a.picture, "https://example.org/ada.png");
  EXPECT_EQ(a.status, "Connecting\u2026");

  s.name = "Ada Lovelace";
  s.picture = "https://example.org/own.png";
  a = trayAccountOf(AccountState{AccountState::Session{s}}, profile, true, "Connecting\u2026");
  EXPECT_EQ(a.name, "Ada Lovelace");  // the record's own come first
  EXPECT_EQ(a.picture, "https://example.org/own.png");
  EXPECT_TRUE(a.offline);
  EXPECT_FALSE(a.status);  // offline says it instead
}

}  // namespace
}  // namespace pelk::app::views
