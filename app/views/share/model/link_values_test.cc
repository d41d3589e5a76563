/*
 * Checks the values behind share links: raw values to enums and back, labels, the notes and limits
 * of a policy, and how fitted narrows a draft. The fitted tests build on allows, which decides the
 * expiries a limit leaves open. Whole drafts are compared where nothing may change, so any altered
 * field fails the test.
 */
#include <gtest/gtest.h>

#include "app/views/share/model/link_draft.h"
#include "app/models/link_expiry.h"
#include "app/models/link_policy.h"
#include "app/models/share_link.h"
#include "app/models/share_phase.h"

namespace pelk::app::views {
namespace {

using E = LinkExpiry;

TEST(LinkValues, RawValuesGoBothWaysAndNothingElseIsOne) {
  const struct {
    // The raw value of a finite expiry is its number of days, and 0 stands for never, so numbers
    // in between have no expiry.
    int64_t raw;
    std::optional<E> expiry;
  } expiries[] = {{0, E::never}, {1, E::day}, {7, E::week}, {30, E::month}, {2, std::nullopt}, {31, std::nullopt},
                  {-1, std::nullopt}};
  for (const auto& c : expiries) {
    EXPECT_EQ(linkExpiryFromRaw(c.raw), c.expiry) << c.raw;
    // Only a raw value that maps to an expiry can be turned back; the optional must not be read
    // when empty.
    if (c.expiry) {
      EXPECT_EQ(rawValue(*c.expiry), c.raw);
    }
  }
  EXPECT_EQ(linkAudienceFromRaw("team"), LinkAudience::team);
  EXPECT_EQ(linkAudienceFromRaw("anyone"), LinkAudience::anyone);
  // Matching is case-sensitive, and an unknown word gives nothing rather than a default audience.
  EXPECT_EQ(linkAudienceFromRaw("Team"), std::nullopt);
  EXPECT_EQ(linkAudienceFromRaw(""), std::nullopt);
  for (LinkAudience a : kLinkAudiences) EXPECT_EQ(linkAudienceFromRaw(rawValue(a)), a);
  EXPECT_EQ(rawValue(kOpenLinkPolicy.audience), "anyone");

  for (auto p : {SharePhase::failed, SharePhase::denied, SharePhase::ready, SharePhase::loading, SharePhase::offline,
                 SharePhase::unavailable})
    EXPECT_EQ(sharePhaseFromRaw(rawValue(p)), p) << rawValue(p);
  for (auto l : {LinkLife::live, LinkLife::turnedOff, LinkLife::expired, LinkLife::removed})
    EXPECT_EQ(linkLifeFromRaw(rawValue(l)), l);
  EXPECT_EQ(rawValue(LinkLife::turnedOff), "turnedOff");
  EXPECT_FALSE(sharePhaseFromRaw("Ready"));
  EXPECT_FALSE(linkLifeFromRaw("turned off"));
}

TEST(LinkValues, LifeWords) {
  const struct {
    LinkLife life;
    std::string_view word;
  } cases[] = {{LinkLife::live, "Live"}, {LinkLife::turnedOff, "Off"}, {LinkLife::expired, "Expired"},
               {LinkLife::removed, "Removed"}};
  for (const auto& c : cases) EXPECT_EQ(lifeWord(c.life), c.word);
}

TEST(LinkValues, ExpiryLabelsAndDays) {
  const struct {
    E expiry;
    std::string_view label;
    // Never has no day count, so callers must test for it before adding days, as summaryLine does.
    std::optional<int64_t> days;
  } cases[] = {{E::day, "1 day", 1}, {E::week, "7 days", 7}, {E::month, "30 days", 30}, {E::never, "Never", std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(label(c.expiry), c.label);
    EXPECT_EQ(days(c.expiry), c.days) << c.label;
  }
}

TEST(LinkPolicyNotes, EachRuleItsSentenceInOrder) {
  const std::string teammates = "Your organization keeps links to teammates.";
  const std::string password = "Your organization asks for a password on every link.";
  const std::string noDownloads = "Your organization turns off downloads on links.";
  // The order is teammates, limit, password, downloads, whichever rules are set. Zero days is a
  // limit of its own, distinct from having none, and only 1 takes the singular.
  const struct {
    const char* name;
    LinkPolicy policy;
    std::vector<std::string> notes;
  } cases[] = {
      {"open", kOpenLinkPolicy, {}},
      {"all four, one day", {false, LinkAudience::team, 1, true, false},
       {teammates, "Your organization keeps links to 1 day at most.", password, noDownloads}},
      {"zero days is plural", {true, LinkAudience::anyone, 0, false, true},
       {"Your organization keeps links to 0 days at most."}},
      {"thirty days", {true, LinkAudience::anyone, 30, false, true},
       {"Your organization keeps links to 30 days at most."}},
      {"password and downloads off", {true, LinkAudience::anyone, std::nullopt, true, false}, {password, noDownloads}},
      {"teammates only", {false, LinkAudience::anyone, std::nullopt, false, true}, {teammates}},
  };
  for (const auto& c : cases) EXPECT_EQ(notes(c.policy), c.notes) << c.name;
}

TEST(LinkPolicyAllows, ExpiriesWithinTheLimit) {
  const LinkPolicy open = kOpenLinkPolicy;
  for (E e : kLinkExpiries) EXPECT_TRUE(allows(open, e));
  // The limit is inclusive: 7 allows a week and 6 does not. Never is refused under any limit here,
  // even 365 days.
  const struct {
    int64_t maxDays;
    bool day, week, month;
  } cases[] = {{0, false, false, false}, {1, true, false, false}, {6, true, false, false},
               {7, true, true, false},   {30, true, true, true},   {365, true, true, true}};
  for (const auto& c : cases) {
    LinkPolicy p;
    p.maxDays = c.maxDays;
    EXPECT_EQ(allows(p, E::day), c.day) << c.maxDays;
    EXPECT_EQ(allows(p, E::week), c.week) << c.maxDays;
    EXPECT_EQ(allows(p, E::month), c.month) << c.maxDays;
    EXPECT_FALSE(allows(p, E::never)) << c.maxDays;
  }
}

TEST(LinkDraftFitted, ExpiryCutToTheLongestTheLimitAllows) {
  // A limit between two expiries falls back to the shorter: 10 days turns a month into a week,
  // while a day stays a day. Zero allows none of them and gives a day, even for a draft that
  // already has one.
  const struct {
    int64_t maxDays;
    E from, to;
  } cases[] = {
      {5, E::never, E::day},   {5, E::month, E::day},   {5, E::week, E::day},     {5, E::day, E::day},
      {10, E::month, E::week}, {10, E::never, E::week}, {10, E::day, E::day},     {10, E::week, E::week},
      {90, E::month, E::month}, {90, E::never, E::month}, {90, E::week, E::week}, {90, E::day, E::day},
      {0, E::never, E::day},   {0, E::month, E::day},   {0, E::week, E::day},     {0, E::day, E::day},
  };
  for (const auto& c : cases) {
    LinkPolicy p;
    p.maxDays = c.maxDays;
    LinkDraft d;
    d.expiry = c.from;
    EXPECT_EQ(fitted(d, p).expiry, c.to) << c.maxDays << " days from " << label(c.from);
  }
  // Without a limit nothing is cut, not even `never`.
  LinkDraft forever;
  forever.expiry = E::never;
  EXPECT_EQ(fitted(forever, kOpenLinkPolicy), forever);
}

TEST(LinkDraftFitted, TeammatesOnlyKeepsTheTeammatesInOrder) {
  LinkDraft d;
  d.people = {{"ext@else.example", "Eve", false}, {"bo@studio.example", "Bo", true}, {"zed@else.example", {}, false}};
  d.query = "ana";

  LinkPolicy closed;
  closed.external = false;
  // Closing external links turns invited on although the draft left it off, while the typed query
  // is kept.
  const LinkDraft f = fitted(d, closed);
  EXPECT_TRUE(f.invited);
  // Stops the test here on a wrong size, because front on an empty vector is undefined.
  ASSERT_EQ(f.people.size(), 1u);
  EXPECT_EQ(f.people.front().email, "bo@studio.example");
  EXPECT_EQ(f.query, "ana");

  // External links on: who is invited is the maker's business.
  EXPECT_EQ(fitted(d, kOpenLinkPolicy), d);
  // The audience of the policy plays no part.
  LinkPolicy team = kOpenLinkPolicy;
  team.audience = LinkAudience::team;
  // The draft holds two outsiders and still comes back unchanged, because external decides who may
  // be invited and audience does not.
  EXPECT_EQ(fitted(d, team), d);
}

TEST(LinkDraftFitted, SetsTheRulesFlagsAndNeverClearsThem) {
  LinkPolicy strict;
  strict.requirePassword = true;
  strict.downloads = false;
  // Starts from a fresh draft, so both flags go from false to true, while invited stays false
  // because this policy does not forbid external links.
  const LinkDraft f = fitted(LinkDraft{}, strict);
  EXPECT_TRUE(f.password);
  EXPECT_TRUE(f.hideDownload);
  EXPECT_FALSE(f.invited);

  LinkDraft chosen;
  chosen.invited = true;
  chosen.password = true;
  chosen.hideDownload = true;
  chosen.expiry = E::day;
  EXPECT_EQ(fitted(chosen, kOpenLinkPolicy), chosen);
  // A limit of 30 days must not lengthen the chosen day to a month: fitted leaves an allowed
  // expiry alone.
  LinkPolicy month = kOpenLinkPolicy;
  month.maxDays = 30;
  EXPECT_EQ(fitted(chosen, month), chosen);
}

}  // namespace
}  // namespace pelk::app::views
