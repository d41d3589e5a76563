/*
 * Holds the account errors to their exact wording, their equality and the short names
 * signInReasonName gives them. The two sentence tests walk tables that pair an error with its full
 * text, so a change of wording has to be made here too. A device identity error is tried both
 * alone and wrapped in a sign-in step, which is why the sign-in table has no step in it. The last
 * test covers the other form of these errors, where names and addresses are left out.
 */
#include <gtest/gtest.h>

#include "app/account/article.h"
#include "app/account/device_identity_error.h"
#include "app/account/sign_in_error.h"
#include "app/account/testing/print_errors.h"

namespace pelk::app::account {
namespace {

using DIE = DeviceIdentityError;
using SIE = SignInError;

// The error is held whole, so a row can be built by one of the named makers or from a case in
// braces.
struct IdentityCase {
  DIE error;
  std::string sentence;
};

TEST(DeviceIdentityError, EverySentenceVerbatim) {
  // The rows with values show where each one lands: storedKeyUnusable("sealing", 31) puts both the
  // key's name and 31 in its sentence, and the two refusals with an HTTP status put it in brackets
  // before the detail. The last four rows carry no values, so their text is fixed.
  const IdentityCase cases[] = {
      {DIE::keychainRefused("read sealing-x25519", -25291),
       "The keyring refused to read sealing-x25519 (status -25291), so this device cannot prove which device it is "
       "and no drive will mount."},
      {DIE::keychainRefused("write signed-in", -25308),
       "The keyring refused to write signed-in (status -25308), so this device cannot prove which device it is and no "
       "drive will mount."},
      {DIE::storedKeyUnusable("sealing", 31),
       "The sealing key in the keyring is 31 bytes and unusable, so this device cannot sign. Its enrolment has to be "
       "replaced: a device key is fixed once enrolled."},
      {{DIE::EnrolmentRefused{409, "taken"}}, "This device could not be enrolled (HTTP 409): taken"},
      {{DIE::ChallengeRefused{403, "pending"}},
       "The control plane would not issue a challenge for this device (HTTP 403): pending. Until an admin approves "
       "this device in an organization this is what it answers."},
      {{DIE::NotApprovedInThisOrg{"org_7"}},
       "This device is not approved in organization org_7, so it cannot open a session there. An admin of that "
       "organization has to approve it."},
      {{DIE::ProofRejected{"bad signature"}},
       "The signature did not prove this device's key, so no session was opened: bad signature"},
      {{DIE::MalformedReply{"a challenge"}},
       "The control plane's reply did not carry a challenge, so this device cannot go on."},
      {{DIE::DaemonRefused{"locked"}},
       "This device signed in, but PELK DRIVE would not take the new session: locked. It is still using whatever "
       "credential it already had, so nothing about your drives changed."},
      {{DIE::KeysNotDistinct{}},
       "This device generated the same bytes for its sealing key and its signing key, which would lose the "
       "separation both keys exist for. Nothing was sent."},
      {{DIE::EnrolmentClaimedApproval{}},
       "Enrolment answered 201, meaning approved. This control plane answers 202 and grants nothing until an admin "
       "approves this device in an organization, so the reply was refused rather than believed."},
      {{DIE::ChallengeAlreadySpent{}},
       "This challenge has already opened a session, so it can never open another. The signature was fine. Do not "
       "retry it: ask for a new challenge. Reaching here at all means this device sent the same challenge twice."},
      {{DIE::NeedsDeviceBoundSession{}},
       "The credential mint refused an identity-only token. This is the mint working: a credential is issued to an "
       "approved device, never to a token. This device needs a device-bound session first. It is not an outage and "
       "must not be retried as one."},
  };
  for (const auto& c : cases) {
    // description() is printed only on a mismatch, to say which row failed, as the loop itself
    // gives no index.
    EXPECT_EQ(c.error.message(), c.sentence) << c.error.description();
    // A step of sign-in shows the same sentence.
    EXPECT_EQ(SIE{SIE::Step{c.error}}.message(), c.sentence);
  }
}

// Each unequal pair differs in one thing: the length, the key's name, then the case alone, with
// 400 and x the same on both sides. An equality that compared only the values would pass the first
// two and miss the last.
TEST(DeviceIdentityError, EqualityComparesCaseAndEveryValue) {
  EXPECT_EQ(DIE::storedKeyUnusable("sealing", 31), DIE::storedKeyUnusable("sealing", 31));
  EXPECT_NE(DIE::storedKeyUnusable("sealing", 31), DIE::storedKeyUnusable("sealing", 32));
  EXPECT_NE(DIE::storedKeyUnusable("sealing", 0), DIE::storedKeyUnusable("signing", 0));
  EXPECT_NE((DIE{DIE::EnrolmentRefused{400, "x"}}), (DIE{DIE::ChallengeRefused{400, "x"}}));
}

// A capital U counts as a vowel here, and the y of year doesn't. The article comes back already
// joined to the word, so a caller must not add the word again.
TEST(ArticleFor, VowelsTakeAnWhateverTheirCase) {
  EXPECT_EQ(articleFor("organization"), "an organization");
  EXPECT_EQ(articleFor("Umbrella"), "an Umbrella");
  EXPECT_EQ(articleFor("team"), "a team");
  EXPECT_EQ(articleFor("year"), "a year");
}

struct SignInCase {
  SIE error;
  std::string sentence;
};

// The end shared by the four HeldByAnotherAccount sentences. It stops before the account to sign
// in as, so each row adds that and the full stop.
const std::string kHeldTail =
    "press Use a different account if it's waiting for approval, or choose Remove this device under Your devices if "
    "it's signed in. Then sign in as ";

TEST(SignInError, EverySentenceVerbatim) {
  // Where a case has an optional value, both forms are tried. Declined without a name says "your
  // organization", and NotInvited without an address says "That email". HeldByAnotherAccount has
  // two values that vary separately, the account that holds the device and the one being signed in
  // to, so it takes four rows. The device id in NoOrganization doesn't appear in its sentence;
  // only the address does.
  const SignInCase cases[] = {
      {{SIE::Refused{"state mismatch"}}, "PELK could not verify that sign-in (state mismatch). Sign in again."},
      {{SIE::Unavailable{"the browser would not open"}},
       "PELK is not answering right now (the browser would not open). Try again in a moment."},
      {{SIE::Malformed{"an identity"}},
       "PELK's reply did not say an identity, so this device stopped there. Nothing changed."},
      {{SIE::Declined{"Acme"}},
       "An owner or admin of Acme declined this device, so it isn't signed in. Your files weren't touched. Ask them if "
       "that wasn't meant, or sign in with a different account."},
      {{SIE::Declined{std::nullopt}},
       "An owner or admin of your organization declined this device, so it isn't signed in. Your files weren't "
       "touched. Ask them if that wasn't meant, or sign in with a different account."},
      {{SIE::NotInvited{"ann@example.com"}},
       "ann@example.com isn't on the list yet. Use the email your invite was sent to, or ask for access and we'll be "
       "in touch."},
      {{SIE::NotInvited{std::nullopt}},
       "That email isn't on the list yet. Use the email your invite was sent to, or ask for access and we'll be in "
       "touch."},
      {{SIE::NoOrganization{"ann@example.com", "dev_1"}},
       "You're not in a PELK organization right now, so this device can't sign in. Ask the owner of your "
       "organization to invite ann@example.com again, then sign in. Nothing on this device changed."},
      {{SIE::HeldByAnotherAccount{"bob@example.com", "ann@example.com"}},
       "This device is set up for bob@example.com, so it can't sign in as ann@example.com yet. Your files weren't "
       "touched. To switch, continue as bob@example.com and take this device off that account: " +
           kHeldTail + "ann@example.com."},
      {{SIE::HeldByAnotherAccount{"bob@example.com", ""}},
       "This device is set up for bob@example.com, so it can't sign in as this account yet. Your files weren't "
       "touched. To switch, continue as bob@example.com and take this device off that account: " +
           kHeldTail + "this account."},
      {{SIE::HeldByAnotherAccount{std::nullopt, "ann@example.com"}},
       "This device is set up for another PELK account, so it can't sign in as ann@example.com yet. Your files "
       "weren't touched. To switch, continue as that account and take this device off it: " +
           kHeldTail + "ann@example.com."},
      {{SIE::HeldByAnotherAccount{std::nullopt, ""}},
       "This device is set up for another PELK account, so it can't sign in as this account yet. Your files weren't "
       "touched. To switch, continue as that account and take this device off it: " +
           kHeldTail + "this account."},
      {{SIE::Bare::notConfigured},
       "Sign-in is not switched on for this PELK server yet. Nothing on this device changed."},
      {{SIE::Bare::cancelled}, "Sign-in was cancelled. Nothing on this device changed."},
      {{SIE::Bare::timedOut},
       "Sign-in was not finished in the browser within 10 minutes, so this device stopped waiting. Nothing changed. "
       "Sign in again."},
      {{SIE::Bare::callbackMismatch},
       "The browser came back with a sign-in this device did not start, so it was ignored. Sign in again."},
      {{SIE::Bare::emailNotVerified},
       "Your email address is not verified yet. Verify it from the email PELK sent, then sign in again."},
      {{SIE::Bare::identityExpired},
       "Your sign-in has run out, so this device stopped where it was. Sign in again to carry on."},
      {{SIE::Bare::staleCallback},
       "That sign-in page was from an earlier try, so PELK DRIVE didn't use it. Press Sign in to start again."},
      {{SIE::Bare::deviceGone},
       "This device was removed while it waited, so the code it showed no longer works. Your files weren't touched. "
       "Sign in again to get a new code."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.sentence) << c.error.description();
}

// Two absent values are equal, so an error built twice without a name still compares as the same.
// The case counts as well as the value: Declined and NotInvited differ though both hold "a", and
// so do two Bare values.
TEST(SignInError, EqualityTellsAbsentFromEmpty) {
  EXPECT_EQ(SIE{SIE::Declined{std::nullopt}}, SIE{SIE::Declined{std::nullopt}});
  EXPECT_NE(SIE{SIE::Declined{std::nullopt}}, SIE{SIE::Declined{""}});
  EXPECT_NE(SIE{SIE::Declined{"a"}}, SIE{SIE::NotInvited{"a"}});
  EXPECT_NE(SIE{SIE::Bare::cancelled}, SIE{SIE::Bare::timedOut});
}

// The first four cases carry an organisation's name, an email address or a device id, and come out
// as the case name with none of them. The others spell out what they hold, with text in quotes and
// numbers without. A step puts the whole name of the error it holds in its brackets.
TEST(SignInReasonName, NamesPersonalCasesBareAndOthersWithTheirValues) {
  struct Case {
    SIE error;
    std::string name;
  };
  const Case cases[] = {
      {{SIE::Declined{"Acme"}}, "declined"},
      {{SIE::NotInvited{"ann@example.com"}}, "notInvited"},
      {{SIE::NoOrganization{"ann@example.com", "dev_1"}}, "noOrganization"},
      {{SIE::HeldByAnotherAccount{"bob@example.com", "ann@example.com"}}, "heldByAnotherAccount"},
      {{SIE::Refused{"state mismatch"}}, "refused(detail: \"state mismatch\")"},
      {{SIE::Bare::timedOut}, "timedOut"},
      {{SIE::Step{DIE::storedKeyUnusable("signing", 0)}}, "step(storedKeyUnusable(key: \"signing\", length: 0))"},
  };
  for (const auto& c : cases) EXPECT_EQ(signInReasonName(c.error), c.name);
  // Given directly and not as a step, a device identity error comes out in the same form without
  // step(...) around it.
  EXPECT_EQ(signInReasonName(DIE::keychainRefused("read device-id", -25308)),
            "keychainRefused(action: \"read device-id\", status: -25308)");
}

}  // namespace
}  // namespace pelk::app::account
