// Reading founding answers (with their log lines), the organisation-name check, the suggested
// name, the set-up texts, and new drives' names.
#include <gtest/gtest.h>

#include "app/account/account_log.h"
#include "app/account/drive_names.h"
#include "app/account/founding.h"
#include "app/account/testing/print_errors.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::account {
namespace {

using FA = FoundingAnswer;
using SIE = SignInError;
using NR = RegistrationCopy::NameRefusal;

// The kind appears in the expected log line for a refused kind, and the e-mail address and device
// id in the expected NoOrganization error, so changing these values means changing those rows.
const FoundingRequest kSent{"Acme", OrgKind::business, "dev-1", "ana@example.test"};

// The blanks around " Acme " have to survive into the body, which pins that building the call does
// not canonicalise the name.
TEST(Founding, TheCall) {
  EXPECT_EQ(foundCall(" Acme ", OrgKind::personal, "dev-1"),
            (ControlPlane::Call{"POST", "/v1/orgs", {{"name", " Acme "}, {"kind", "personal"}, {"device_id", "dev-1"}}}));
}

// One row for each way an HTTP answer can be read. The type held in `want` says whether the row
// expects an answer or an error. Two of the 403 rows carry no reason field and must end like the
// rows that do, which covers the fallback to the wording. 599 marks the top of the range read as
// in doubt, and 400 stands for the statuses without a branch of their own.
TEST(Founding, EveryAnswer) {
  const FA unheard{FA::Bare::unheard};
  // Joined with the number in the rows below, so a line that names the wrong status does not
  // match.
  const std::string lost = "founding answered HTTP ";
  const struct {
    long status;
    std::string body;
    std::variant<FA, SIE> want;
    std::string logged;  // "" for no line
  } cases[] = {
      {201, "{}", FA{FA::Bare::founded}, ""},
      {401, "{}", SIE{SIE::Bare::identityExpired}, ""},
      {403, R"({"reason":"member"})", unheard,
       "default: founding refused as already a member: a lost earlier founding, or an invite since; reading the org list"},
      {403, R"({"error":"This person already belongs to an organization"})", unheard, "already a member"},
      {403, R"({"reason":"device_enrolled"})",
       SIE{SIE::Refused{"this device's sign-up could not be found, so no organization was set up"}}, ""},
      {403, "this device is already enrolled elsewhere",
       SIE{SIE::Refused{"this device's sign-up could not be found, so no organization was set up"}}, ""},
      {403, R"({"reason":"not_allowed"})", SIE{SIE::NoOrganization{"ana@example.test", "dev-1"}}, ""},
      {422, R"({"reason":"kind"})", FA{FA::Bare::kindRefused},
       "error: PELK refused the organization kind business; asking who it is for again"},
      {422, R"({"reason":"device_id"})", FA{FA::Bare::deviceRefused},
       "error: PELK refused this device's id when founding (422 device_id): the app sent an id PELK cannot read"},
      {422, R"({"reason":"name_length"})", FA{FA::NameRefused{NR::length}}, ""},
      {422, R"({"reason":"name_blank"})", FA{FA::NameRefused{NR::blank}}, ""},
      {422, R"({"reason":"unknown"})", FA{FA::NameRefused{NR::unknown}}, ""},
      {422, R"({"reason":"too_fancy"})", FA{FA::NameRefused{NR::unknown}},
       "error: PELK refused an organization name (422) without a reason this app knows (too_fancy); saying only that it "
       "was not taken"},
      {422, R"({"reason":"Too Fancy"})", FA{FA::NameRefused{NR::unknown}}, "(none or unreadable)"},
      {422, "{}", FA{FA::NameRefused{NR::unknown}}, "(none or unreadable)"},
      {503, R"({"reason":"outcome_unknown"})", unheard, ""},
      {503, "{}", unheard, "error: founding answered HTTP 503; reading the org list instead of sending it again"},
      {429, "{}", unheard, lost + "429"},
      {500, "{}", unheard, lost + "500"},
      {599, "{}", unheard, lost + "599"},
      {400, R"({"error":"bad"})", SIE{SIE::Refused{"could not set up your organization: bad"}}, ""},
  };
  for (const auto& c : cases) {
    // Made anew for each row and before the call, so the counts below cover that row's lines and
    // no earlier ones.
    desktop::testing::LogCapture captured;
    auto got = readFounding(GatewayCallResult(GatewayRetry::Answer{c.status, c.body}), kSent, accountLog());
    // Chooses the check by the expected type; the ASSERTs come first because reading the value of
    // a failed result, or the error of a good one, would be wrong.
    if (const FA* want = std::get_if<FA>(&c.want)) {
      ASSERT_TRUE(got.ok()) << c.status << c.body;
      EXPECT_EQ(*got, *want) << c.status << c.body;
    } else {
      ASSERT_FALSE(got.ok()) << c.status << c.body;
      EXPECT_EQ(got.error(), GatewayCallError(std::get<SIE>(c.want))) << c.status << c.body;
    }
    // An empty `logged` is a claim in itself: the 503 with "outcome_unknown" must stay silent,
    // while the 503 with "{}" must log.
    if (c.logged.empty()) {
      EXPECT_TRUE(captured.lines().empty()) << c.status << c.body;
    } else {
      // Exactly one match is wanted, so a line logged twice fails as well. Several rows give just
      // a part of the line.
      EXPECT_EQ(captured.matching(c.logged).size(), 1u) << c.status << c.body << " logged " << captured.lines().size();
    }
  }
}

TEST(Founding, AnUnknownReasonGivesTheLocalVerdict) {
  FoundingRequest blank = kSent;
  // An ideographic space (U+3000) between two plain ones. All three are trimmed, so the canonical
  // name is empty and the local check says `blank`; with "Acme" in its place the same reply would
  // give `unknown`.
  blank.name = " \xE3\x80\x80 ";
  auto got = readFounding(GatewayCallResult(GatewayRetry::Answer{422, R"({"reason":"odd"})"}), blank, accountLog());
  EXPECT_EQ(*got, (FA{FA::NameRefused{NR::blank}}));
}

// Sets the one send failure that becomes an answer beside one that must come back as it was.
TEST(Founding, FailuresOfTheSend) {
  desktop::testing::LogCapture captured;
  auto unsure = readFounding(GatewayCallResult(Err(GatewayCallError(GatewayRetry::Error(GatewayRetry::Unsure{})))), kSent,
                             accountLog());
  EXPECT_EQ(*unsure, FA{FA::Bare::unheard});
  // The "default:" prefix pins the level: a lost answer is logged as a normal event and not as an
  // error.
  EXPECT_EQ(captured.matching("default: the answer to founding an organization was lost; reading the org list instead of "
                              "sending it again")
                .size(),
            1u);
  const GatewayCallError offline(GatewayRetry::Error(GatewayRetry::Offline{}));
  // Compares the whole error, so wrapping it or turning it into another kind on the way would
  // fail.
  EXPECT_EQ(readFounding(GatewayCallResult(Err(offline)), kSent, accountLog()).error(), offline);
}

// n counts copies, not bytes: 65 copies of the two-byte é are 130 bytes but 65 scalars, which is
// what the length check sees.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The 64 and 65 rows sit on either side of the limit. 64 times "e" with a combining accent is 128
// scalars as typed and passes only because composing halves it. A joiner inside an emoji is
// allowed, yet a zero-width space inside "Acme" is refused, and a tab at the end is trimmed while
// a line break in the middle is not.
TEST(OrganisationNames, Checks) {
  const struct {
    std::string name;
    std::optional<NR> want;
  } cases[] = {
      {repeat("a", 64), std::nullopt},
      {repeat("a", 65), NR::length},
      {repeat("e\xCC\x81", 64), std::nullopt},  // composed: one scalar each
      {repeat("\xC3\xA9", 65), NR::length},
      {"   \xE3\x80\x80 ", NR::blank},
      {"Ac\nme", NR::characters},
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", std::nullopt},  // woman, joiner, computer
      {"\xE3\x85\xA4", NR::blank},  // Hangul filler
      {"  Acme\t", std::nullopt},
      {"Ac\xE2\x80\x8Bme", NR::characters},
  };
  for (const auto& c : cases) EXPECT_EQ(RegistrationCopy::nameRefusal(c.name), c.want) << c.name;
}

TEST(OrganisationNames, Suggested) {
  EXPECT_EQ(suggestedOrgName(std::string("  Ana Lima "), "ana@example.test"), "Ana Lima");
  // The gateway's name is blank once trimmed, so the e-mail address is used and "ana" becomes
  // "Ana".
  EXPECT_EQ(suggestedOrgName(std::string(" \xE3\x80\x80"), "ana@example.test"), "Ana");
  // Two empty pieces come before the first usable one, and just its first character is raised, so
  // the x after the dot stays small.
  EXPECT_EQ(suggestedOrgName(std::nullopt, "@@bo.x@example.test"), "Bo.x");
  // The first letter is two bytes long; raising a single byte would leave it unchanged or break
  // it.
  EXPECT_EQ(suggestedOrgName(std::nullopt, "\xC3\xA9lise@example.test"), "\xC3\x89lise");
  // Both sides of the "@" are empty, so there is nothing to suggest and the form starts blank.
  EXPECT_EQ(suggestedOrgName(std::nullopt, "@"), "");
}

TEST(OrganisationNames, SetUpTexts) {
  EXPECT_EQ(setUpTitle(OrgKind::business, " Acme "), "Set up Acme");
  // The name trims to nothing, and the title must not keep the space that would have stood before
  // it.
  EXPECT_EQ(setUpTitle(OrgKind::business, " \xE3\x80\x80 "), "Set up");
  EXPECT_EQ(setUpTitle(OrgKind::personal, "Acme"), "Set up PELK DRIVE");
  // Before a kind is chosen the title is the personal one, even though a name is already there.
  EXPECT_EQ(setUpTitle(std::nullopt, "Acme"), "Set up PELK DRIVE");
  EXPECT_EQ(setUpPhrase("Acme"), "set up Acme");
  EXPECT_EQ(finishSigningInPhrase("Acme"), "finish signing in to Acme");
  EXPECT_EQ(unfinishedSignInLine("Acme"), "Acme is set up. Signing in to it didn't finish, so press Finish signing in to carry on.");
  EXPECT_EQ(setUpStaysLine("Acme"), "Acme is set up, and this device stays in it. Sign in again to open it.");
  EXPECT_EQ(foundingUnheardLine(OrgKind::business, "Acme"),
            "This device asked PELK DRIVE to set up Acme and couldn't hear whether it did. Press Set up Acme once you're "
            "back online: it checks first and never sets it up twice.");
  // The phrase lands in the middle of a sentence, which is why setUpPhrase starts with a small
  // letter.
  EXPECT_EQ(foundingOfflineNote(setUpPhrase("Acme")),
            "Waiting for the internet to come back. We'll set up Acme as soon as it does.");
}

TEST(OrganisationNames, WhatThePanelShows) {
  // "Acme" passes the local check, so whatever shows here can have come only from the gateway's
  // refusal.
  for (NR r : {NR::length, NR::characters, NR::blank, NR::unknown}) {
    EXPECT_EQ(RegistrationCopy::shownRefusal(r, "Acme"), r) << "the gateway's refusal shows though the name passes";
  }
  // With no refusal from the gateway the local check speaks: 65 letters are one too many.
  EXPECT_EQ(RegistrationCopy::shownRefusal(std::nullopt, repeat("a", 65)), NR::length);
  EXPECT_EQ(RegistrationCopy::shownRefusal(std::nullopt, "Acme"), std::nullopt);
  const struct {
    NR refusal;
    std::string line;
  } lines[] = {
      {NR::length, "A name can be at most 64 characters."},
      {NR::characters, "A name can't hold line breaks, tabs or invisible characters."},
      {NR::blank, "A name needs at least one letter, number or symbol you can see."},
      {NR::unknown, "PELK couldn't take that name. Try a different one."},
  };
  for (const auto& l : lines) EXPECT_EQ(RegistrationCopy::refusalLine(l.refusal), l.line);

  EXPECT_FALSE(RegistrationCopy::asksForName({"a@x.test", std::nullopt, "Acme", true})) << "naming without a kind";
  EXPECT_FALSE(RegistrationCopy::asksForName({"a@x.test", OrgKind::business, "Acme", false}));
  // An empty name does not stop the question; a chosen kind and the move to naming are enough.
  EXPECT_TRUE(RegistrationCopy::asksForName({"a@x.test", OrgKind::personal, "", true}));

  EXPECT_EQ(setUpButtonTitle(OrgKind::business, " Acme ", std::nullopt), "Set up Acme");
  // While the outcome is in doubt the button keeps its set-up title, the same words
  // foundingUnheardLine tells the person to press.
  EXPECT_EQ(setUpButtonTitle(OrgKind::business, "Acme", FoundingSent::maybe), "Set up Acme");
  EXPECT_EQ(setUpButtonTitle(OrgKind::business, "Acme", FoundingSent::founded), "Finish signing in");
}

// A founding that stopped on a failure that is not a sign-in refusal, by what is known of it.
TEST(Founding, StoppedNotes) {
  using GR = GatewayRetry::Error;
  // One transport error used three ways below: inside Offline, inside Unsure and bare. Each gives
  // a different note, and "gone" is shown only for the bare one.
  const GatewayRetry::TransportError lost{GatewayRetry::kNetworkConnectionLost, "gone"};
  const struct {
    std::optional<FoundingSent> sent;
    AccountFlowError error;
    std::string note;
  } cases[] = {
      {FoundingSent::maybe, GR(GatewayRetry::Offline{lost}),
       "This device asked PELK DRIVE to set up Acme and couldn't hear whether it did. Press Set up Acme once you're back "
       "online: it checks first and never sets it up twice."},
      {FoundingSent::founded, SIE{SIE::Malformed{"who signed in"}},
       "Acme is set up. Signing in to it didn't finish, so press Finish signing in to carry on."},
      {std::nullopt, GR(GatewayRetry::Offline{lost}),
       "This device couldn't reach PELK DRIVE for 2 minutes, so it didn't set up Acme. Nothing was sent. Check your "
       "Wi-Fi, then try again."},
      {std::nullopt, GR(GatewayRetry::Unsure{lost}),
       "The connection dropped just after this device asked PELK DRIVE to set up Acme, so we can't tell yet whether it "
       "happened. Check the list once you're back online before trying again."},
      {std::nullopt, GR(GatewayRetry::Cancelled{}), "Stopped waiting. This device didn't set up Acme, and nothing was sent."},
      {std::nullopt, SIE{SIE::Unavailable{"busy"}}, "PELK is not answering right now (busy). Try again in a moment."},
      {std::nullopt, GR(lost),
       "That didn't go through, and nothing was set up. You can try again. (gone)"},
  };
  // The name is passed with blanks around it, so the notes that mention it also prove the
  // trimming. The first row holds the same Offline error as the third but a different `sent`,
  // which shows that the state of the request is looked at before the error.
  for (const auto& c : cases) EXPECT_EQ(foundingStoppedNote(c.sent, c.error, OrgKind::business, " Acme "), c.note);
  // The same sentence as the Unsure row above, reached from the name alone, without an error to
  // hand.
  EXPECT_EQ(foundingDroppedNote(" Acme "),
            "The connection dropped just after this device asked PELK DRIVE to set up Acme, so we can't tell yet whether "
            "it happened. Check the list once you're back online before trying again.");
}

// The limit is 20 bytes of the composed name. Seven accented letters typed as "e" plus accent take
// 21 bytes and 14 once composed, so that row passes only if composing comes before counting. "
// .hidden" shows that leading blanks are dropped before the dot is looked for, and " \t" that a
// blank name is not reported as a problem here.
TEST(DriveNames, Problems) {
  const std::string tooLong = "Drive names can be up to 20 characters. Accented letters and emoji count as more than one.";
  const struct {
    std::string name;
    std::optional<std::string> want;
  } cases[] = {
      {repeat("a", 20), std::nullopt},
      {repeat("a", 21), tooLong},
      {repeat("e\xCC\x81", 7), std::nullopt},  // 14 bytes once composed
      {repeat("e\xCC\x81", 11), tooLong},      // 22 bytes
      {"  .hidden", "A drive name can't start with a dot."},
      {" \t", std::nullopt},
      {"  Photos  ", std::nullopt},
      {"AUX", "\u201C" "AUX\u201D is a name Windows keeps for itself, so it can\u2019t be a drive name. Try \u201C" "AUX-1\u201D."},
      {"a:b", "\u201C:\u201D can\u2019t be used in a drive name, because Windows can\u2019t open it. Try \u201C" "ab\u201D."},
      {"Icon\r", "A drive name can\u2019t hold an invisible control character, because Windows can\u2019t open it. Try "
                 "\u201C" "Icon\u201D."},
  };
  for (const auto& c : cases) EXPECT_EQ(driveNameProblem(c.name), c.want) << c.name;
  // A no-break space and an ideographic space are trimmed like plain ones and tabs.
  EXPECT_EQ(horizontalSpaceTrimmed("\t\xC2\xA0 cy@example.test \xE3\x80\x80"), "cy@example.test");
  EXPECT_EQ(horizontalSpaceTrimmed(" Cafe\xCC\x81\n"), "Cafe\xCC\x81\n") << "line breaks stay; nothing is composed";
  // Unlike the trimming helper above, the call also composes: "e" and its accent go out as the
  // single letter é, with the blanks at both ends gone.
  EXPECT_EQ(newDriveCall("org-1", " Cafe\xCC\x81\t", "added"),
            (ControlPlane::Call{"POST", "/v1/orgs/org-1/drives",
                                {{"display_name", "Caf\xC3\xA9"}, {"who_can_open", "added"}}}));
}

}  // namespace
}  // namespace pelk::app::account
