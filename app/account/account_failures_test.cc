// Sign-in failures through the account model: each failure with the state it leaves and its note
// or checking line verbatim, the notice only for a sign-in the person watched, and the not-invited
// notice kept across a restart of the model, opened as a request-access form and forgotten at the
// next sign-in.
#include <gtest/gtest.h>

#include "app/account/account_model.h"
#include "app/account/testing/model_rig.h"
#include "app/account/withdraw.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using testing::ModelRig;
using testing::spinUntil;
using SIE = SignInError;

const AccountState kSigningIn{AccountState::SigningIn{}};
// Its device id is the one each row writes to the vault, and rows that must keep waiting compare
// the whole state with it.
const AccountState kWaiting{AccountState::Waiting{"dev-1", {{"org-acme", "Acme", "member"}}, std::string("ABC123")}};

AccountFlowError retry(GatewayRetry::Error e) { return AccountFlowError(std::move(e)); }
AccountFlowError bare(SIE::Bare b) { return AccountFlowError(SIE{b}); }

// One table drives every case: each row sets a starting state, feeds in one error, and names the
// state, note, checking line and log line it must leave.
TEST(AccountFailures, EachFailureLeavesItsStateAndSentence) {
  const std::string internet = "Waiting for the internet to come back. This device keeps checking.";
  const std::string declined =
      "An owner or admin of Acme declined this device, so it isn't signed in. Your files weren't touched. Ask them if "
      "that wasn't meant, or sign in with a different account.";
  // A paused row is still in the Waiting state; what sets it apart from a waiting row is the hold.
  enum class After { signedOut, waiting, paused };
  const struct {
    const char* what;
    AccountState before;
    AccountFlowError error;
    After after;
    std::string note;
    // Apart from the note, because an unavailable gateway is reported on the checking line and
    // leaves the note empty.
    std::optional<std::string> checking;
    // A prefix of the reason is enough: "offline: " matches whatever detail follows it. A nullptr
    // means no such line may appear.
    const char* errorLine;  // the "sign-in stopped: …" reason, when it stops
  } cases[] = {
      {"cancel in the browser", kSigningIn, bare(SIE::Bare::cancelled), After::signedOut, "", {}, nullptr},
      {"cancel while waiting", kWaiting, bare(SIE::Bare::cancelled), After::signedOut, "", {}, nullptr},
      {"offline while waiting", kWaiting, retry(GatewayRetry::Offline{}), After::waiting, internet, {}, nullptr},
      {"unsure while waiting", kWaiting, retry(GatewayRetry::Unsure{}), After::waiting, internet, {}, nullptr},
      {"transport while waiting", kWaiting, retry(GatewayRetry::TransportError{-1004, "refused"}), After::waiting,
       internet, {}, nullptr},
      {"unavailable while waiting", kWaiting, AccountFlowError(SIE{SIE::Unavailable{"503"}}), After::waiting, "",
       std::string("PELK isn't answering just now. This device keeps checking."), nullptr},
      {"not a sign-in error while waiting", kWaiting, AccountFlowError(SerialisationError{"bad"}), After::waiting,
       "Checking for approval did not work just now (serialisation(bad)). This device keeps trying.", {}, nullptr},
      {"another sign-in error while waiting", kWaiting, AccountFlowError(SIE{SIE::Malformed{"who signed in"}}),
       After::waiting, "PELK's reply did not say who signed in, so this device stopped there. Nothing changed.", {},
       nullptr},
      {"an expired identity while waiting", kWaiting, bare(SIE::Bare::identityExpired), After::paused, "", {}, nullptr},
      {"offline signing in", kSigningIn, retry(GatewayRetry::Offline{}), After::signedOut,
       "This device couldn't reach PELK for 2 minutes, so sign-in stopped. Nothing on this device changed. Check your "
       "Wi-Fi, then try again.",
       {}, "offline: "},
      {"unsure signing in", kSigningIn, retry(GatewayRetry::Unsure{}), After::signedOut,
       "The connection dropped partway through signing in. Nothing on this device changed, and it's safe to press "
       "Sign in again.",
       {}, "unsure: "},
      {"not a sign-in error signing in", kSigningIn, AccountFlowError(SerialisationError{"bad"}), After::signedOut,
       "Sign-in stopped (serialisation(bad)). Nothing on this device changed.", {}, "serialisation(bad)"},
      {"declined while waiting", kWaiting, AccountFlowError(SIE{SIE::Declined{std::string("Acme")}}), After::signedOut,
       declined, {}, "declined"},
      {"gone while waiting, no withdraw sent", kWaiting, bare(SIE::Bare::deviceGone), After::signedOut,
       "This device was removed while it waited, so the code it showed no longer works. Your files weren't touched. "
       "Sign in again to get a new code.",
       {}, "deviceGone"},
      {"an expired identity signing in", kSigningIn, bare(SIE::Bare::identityExpired), After::signedOut,
       "Your sign-in has run out, so this device stopped where it was. Sign in again to carry on.", {},
       "identityExpired"},
  };
  // Log, rig and model are new for each row, so one row's notices, vault items and log lines
  // cannot count towards another's.
  for (const auto& c : cases) {
    // Puts the row's name into any failure message from the shared checks below.
    SCOPED_TRACE(c.what);
    desktop::testing::LogCapture log;
    ModelRig rig;
    auto model = rig.make(std::string("https://gw.test"));
    // Stored beforehand so that the last check of the loop can tell whether the failure forgot the
    // id.
    ASSERT_TRUE(rig.vault.write("dev-1", kDeviceIDAccount).ok());
    // Puts the model straight into the starting state, with no sign-in flow behind it.
    model->setState(c.before);
    model->signInFailed(c.error);
    switch (c.after) {
      case After::signedOut:
        EXPECT_TRUE(model->state().signedOut()) << model->state().name();
        EXPECT_FALSE(model->identity());
        break;
      case After::waiting:
        EXPECT_EQ(model->state(), kWaiting);
        // Without this check a paused row would look the same as one that simply waits on.
        EXPECT_FALSE(model->hold());
        break;
      case After::paused:
        EXPECT_EQ(model->state(), kWaiting);
        EXPECT_EQ(model->hold(), AccountHold{AccountHold::SignInRanOut{}});
        break;
    }
    EXPECT_EQ(model->note(), c.note);
    EXPECT_EQ(model->checking(), c.checking);
    if (c.errorLine) {
      EXPECT_EQ(log.matching(std::string("sign-in stopped: ") + c.errorLine).size(), 1u);
    } else {
      // Searches for the bare prefix, so a stop logged with any reason at all fails the row.
      EXPECT_TRUE(log.matching("sign-in stopped: ").empty());
    }
    // Paused rows are left out because signInFailed returns for them before it writes this line.
    if (c.after == After::waiting) {
      EXPECT_EQ(log.matching("an approval check got no answer (").size(), 1u);
    }
    // Only a sign-in the person was watching ends with a notice, and it carries the note.
    const bool watched = c.before == kSigningIn && c.after == After::signedOut && c.note != "";
    // An ASSERT, since the next check reads results[0]. "offline signing in" expects one notice;
    // "cancel in the browser" expects none because its note is empty, and "declined while waiting"
    // none because it did not start from signing in.
    ASSERT_EQ(rig.results.size(), watched ? 1u : 0u);
    if (watched) {
      EXPECT_EQ(rig.results[0], (std::pair<std::string, std::string>{"Sign-in didn't finish", c.note}));
    }
    // The type is tested first because std::get throws on the rows that hold a retry or
    // serialisation error.
    if (std::holds_alternative<SIE>(c.error) && std::get<SIE>(c.error) == SIE{SIE::Bare::cancelled}) {
      EXPECT_EQ(log.matching("sign-in cancelled in the browser").size(), 1u);
    }
    // A gone device forgets its id; nothing else here touches it.
    EXPECT_EQ(rig.vault.read(kDeviceIDAccount)->has_value(), std::string(c.what) != "gone while waiting, no withdraw sent");
  }
}

// NoOrganization names a device to free, but the model was put into SigningIn by hand and holds no
// identity to free it with. It must still sign out, log why the device stays listed, and neither
// record a withdrawal nor try the network.
TEST(AccountFailures, ARefusedDeviceWithNoSignInInHandStaysListed) {
  desktop::testing::LogCapture log;
  ModelRig rig;
  auto model = rig.make(std::string("https://gw.test"));
  model->setState(kSigningIn);
  model->signInFailed(AccountFlowError(SIE{SIE::NoOrganization{"ana@example.test", "dev-1"}}));
  EXPECT_TRUE(model->state().signedOut());
  EXPECT_EQ(log.matching("a declined or organization-less device could not be freed: no sign-in in hand").size(), 1u);
  EXPECT_FALSE(rig.vault.read(kPendingWithdrawAccount)->has_value()) << "nothing is owed without a sign-in";
  // Shows that the missing sign-in is noticed before any request is tried.
  EXPECT_EQ(rig.link.attempts(), 0);
}

// Two models in turn share one rig, and with it one vault, which stands in for quitting and
// launching again. The first is refused; the second must show the same notice, open the form with
// the address, and drop the notice once a new sign-in starts.
TEST(AccountFailures, TheNotInvitedNoticeOutlivesTheModelUntilTheNextSignIn) {
  desktop::testing::LogCapture log;
  ModelRig rig;
  // Holds a two-byte UTF-8 letter and the characters +, &, = and #, which would change the meaning
  // of a URL query if they went in unescaped.
  const std::string email = "zoë+team&co=1#x@example.test";
  // Makes the refused address the last account too, so the test can see it withdrawn.
  ASSERT_TRUE(rig.vault.write(email, "account").ok());
  {
    auto model = rig.make(std::string("https://gw.test/base"));
    ASSERT_EQ(model->lastAccount(), email);
    model->setState(kSigningIn);
    model->signInFailed(AccountFlowError(SIE{SIE::NotInvited{email}}));
    EXPECT_TRUE(model->state().signedOut());
    EXPECT_EQ(model->note(), "") << "the panel shows the notice instead";
    // The outer dereference opens the vault's result, the inner one the optional inside it.
    EXPECT_EQ(**rig.vault.read("not-invited"), email) << "kept as its UTF-8 bytes";
    EXPECT_FALSE(model->lastAccount()) << "the refused e-mail is no longer offered";
    EXPECT_FALSE(rig.vault.read("account")->has_value());
    EXPECT_EQ(log.matching("sign-in stopped: notInvited").size(), 1u);
    ASSERT_EQ(rig.results.size(), 1u);
    // The note is empty here, so this text has to come from the not-invited line that signInFailed
    // prefers.
    EXPECT_EQ(rig.results[0].second, email + " isn't on the list yet. Use the email your invite was sent to, or ask "
                                             "for access and we'll be in touch.");
  }
  // Built after the first model is destroyed, so the notice can only come from the vault.
  auto model = rig.make(std::string("https://gw.test/base"));
  EXPECT_EQ(model->notInvitedLine(), rig.results[0].second) << "shown again after a restart";
  model->requestAccess();
  // The page is not expected to be open as soon as requestAccess returns, so the test keeps the
  // event loop turning until it is.
  ASSERT_TRUE(spinUntil([&] { return rig.pagesOpened().size() == 1; }));
  // The gateway's own path /base is kept in front of the form's path. In the address ë becomes
  // %C3%AB, + becomes %2B, & becomes %26, = becomes %3D and # becomes %23, while @ stays as it is.
  EXPECT_EQ(rig.pagesOpened()[0], "https://gw.test/base/request-access?email=zo%C3%AB%2Bteam%26co%3D1%23x@example.test");
  EXPECT_EQ(log.matching("opening the request-access form after a not-invited refusal").size(), 1u);

  // Starting over must clear the notice in both places, the model's memory and the vault.
  model->useDifferentEmail();
  EXPECT_EQ(log.matching("signing in with a different email after a not-invited refusal").size(), 1u);
  EXPECT_TRUE(model->state().signingIn());
  EXPECT_FALSE(model->notInvitedLine());
  EXPECT_FALSE(rig.vault.read("not-invited")->has_value());
  // Leaves no sign-in in progress when the model is destroyed.
  model->cancelSignIn();
}

// Covers the two absent values: a refusal that names no address and a model with no gateway. It
// then makes the vault refuse the write and checks that the notice still stands in memory.
TEST(AccountFailures, ANoticeWithoutAnEmailAndRequestAccessWithoutAGateway) {
  desktop::testing::LogCapture log;
  ModelRig rig;
  ASSERT_TRUE(rig.vault.write("ana@example.test", "account").ok());
  auto model = rig.make(std::nullopt);
  model->setState(kSigningIn);
  model->signInFailed(AccountFlowError(SIE{SIE::NotInvited{std::nullopt}}));
  // The item is written even though no address was named, as its presence is what records the
  // refusal.
  EXPECT_EQ(**rig.vault.read("not-invited"), "");
  EXPECT_EQ(model->notInvitedLine(), "That email isn't on the list yet. Use the email your invite was sent to, or ask "
                                     "for access and we'll be in touch.");
  EXPECT_EQ(model->lastAccount(), "ana@example.test") << "no e-mail named, so the last account stays";
  model->requestAccess();
  EXPECT_EQ(log.matching("no gateway-url in the bundle; request access has nowhere to go").size(), 1u);
  // Gives anything queued a turn to run; without it a page opened a little later would go
  // unnoticed.
  QCoreApplication::processEvents();
  EXPECT_TRUE(rig.pagesOpened().empty());

  // A vault that will not keep the notice: it shows until the model goes, and says why.
  rig.keychain->update_status = -25308;
  // A second refusal on the same model, which is signed out by now; the new address replaces the
  // notice in memory before the vault write fails.
  model->signInFailed(AccountFlowError(SIE{SIE::NotInvited{std::string("bo@example.test")}}));
  EXPECT_EQ(log.matching("could not keep the not-invited notice for after a quit").size(), 1u);
  EXPECT_EQ(model->notInvited(), "bo@example.test");
}

}  // namespace
}  // namespace pelk::app::account
