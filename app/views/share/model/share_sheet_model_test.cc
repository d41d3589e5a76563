/*
 * Checks the share sheet's pure functions: how a draft is fitted and edited, which body and foot a
 * phase gives, and the sentences built from a draft or a policy. Cases that differ only in their
 * inputs are tables run through one loop, which streams the inputs into the failure message where
 * the line alone would not identify the row. The date sentences need a fixed time zone, so they
 * run in a fixture of their own.
 */
#include "app/views/share/model/share_sheet_model.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <ctime>

namespace pelk::app::views {
namespace {

LinkPerson teammate(const std::string& email, const std::string& name) { return {email, name, true}; }
// An outsider has an address but no name, as someone typed in by email would.
LinkPerson outsider(const std::string& email) { return {email, std::nullopt, false}; }

TEST(ShareSheetState, StartsFittedToThePolicy) {
  ShareSheetModel model;
  model.draft.invited = false;
  model.draft.people = {teammate("ana@team.example", "Ana"), outsider("zo@else.example")};
  model.draft.expiry = LinkExpiry::never;
  // Each rule has something to correct in the draft: no external links switches it to invited and
  // drops the outsider, seven days cuts never down to a week, and the password is switched on.
  model.policy = {.external = false, .maxDays = 7, .requirePassword = true};
  // The options flag passes through untouched by the policy.
  model.options = true;
  const ShareSheetState state = startState(model);
  EXPECT_TRUE(state.draft.invited);
  ASSERT_EQ(state.draft.people.size(), 1u);
  EXPECT_EQ(state.draft.people[0].email, "ana@team.example");
  EXPECT_TRUE(state.draft.password);
  EXPECT_EQ(state.draft.expiry, LinkExpiry::week);
  EXPECT_TRUE(state.options);
}

TEST(ShareSheetState, AddingAPersonAlreadyListedKeepsOneEntry) {
  LinkDraft draft;
  draft.invited = true;
  draft.query = "an";
  addPerson(draft, teammate("ana@team.example", "Ana"));
  // The search text is filled again so that the second add, which lists nobody new, is also seen
  // to empty it.
  draft.query = "ana";
  addPerson(draft, teammate("ana@team.example", "Ana"));
  addPerson(draft, outsider("zo@else.example"));
  ASSERT_EQ(draft.people.size(), 2u);
  EXPECT_EQ(draft.people[0].email, "ana@team.example");
  EXPECT_EQ(draft.people[1].email, "zo@else.example");
  EXPECT_TRUE(draft.query.empty());
  EXPECT_EQ(sendKey(SharePhase::ready, draft).title, "Send to 2");
  // Another letter case is another address: the comparison is exact.
  addPerson(draft, outsider("Zo@else.example"));
  EXPECT_EQ(draft.people.size(), 3u);
}

TEST(ShareSheetState, RemovingTakesEveryEntryOfTheAddressAndKeepsTheOrder) {
  LinkDraft draft;
  // The double entry is set by hand, since addPerson would refuse to make one.
  draft.people = {outsider("a@x.example"), outsider("b@x.example"), outsider("a@x.example"), outsider("c@x.example")};
  removePerson(draft, "a@x.example");
  ASSERT_EQ(draft.people.size(), 2u);
  EXPECT_EQ(draft.people[0].email, "b@x.example");
  EXPECT_EQ(draft.people[1].email, "c@x.example");
}

TEST(ShareSheetLayout, BodyAndFootFollowPhaseLinksAndNewLink) {
  // Denied and unavailable win over the links and the new-link mark. In each row `done` is false
  // exactly where the body is the form, which is how the body and the foot stay in step.
  const struct {
    SharePhase phase;
    bool links, newLink;
    SheetBody body;
    bool done;
  } cases[] = {
      {SharePhase::unavailable, false, false, SheetBody::noticeOnly, true},
      {SharePhase::unavailable, true, true, SheetBody::noticeOnly, true},
      {SharePhase::denied, false, false, SheetBody::noticeOnly, true},
      {SharePhase::ready, false, false, SheetBody::form, false},
      {SharePhase::ready, true, false, SheetBody::list, true},
      {SharePhase::ready, true, true, SheetBody::form, false},
      {SharePhase::offline, false, false, SheetBody::form, false},
      {SharePhase::failed, true, false, SheetBody::list, true},
      {SharePhase::loading, false, false, SheetBody::form, false},
  };
  for (const auto& c : cases) {
    ShareSheetModel model;
    model.phase = c.phase;
    // One link is enough: the layout asks only whether the list is empty.
    if (c.links) model.links = {ShareLink{.id = "l1"}};
    model.newLink = c.newLink;
    EXPECT_EQ(sheetBody(model), c.body) << rawValue(c.phase) << c.links << c.newLink;
    EXPECT_EQ(footShowsDone(model), c.done) << rawValue(c.phase) << c.links << c.newLink;
  }
}

TEST(ShareSheetLayout, SendKeyTitleAndState) {
  const std::vector<LinkPerson> three{outsider("a@x.example"), outsider("b@x.example"), teammate("c@x.example", "C")};
  // The second row is the one case that is disabled without a help text: the phase is ready and
  // only the people are missing.
  const struct {
    SharePhase phase;
    bool invited;
    size_t people;
    SendKey key;
  } cases[] = {
      {SharePhase::ready, false, 0, {"Send", true, ""}},
      {SharePhase::ready, true, 0, {"Send", false, ""}},
      {SharePhase::ready, true, 3, {"Send to 3", true, ""}},
      // People picked while the link was for anyone count for nothing.
      {SharePhase::ready, false, 3, {"Send", true, ""}},
      {SharePhase::offline, true, 3, {"Send to 3", false, "A link needs internet"}},
      {SharePhase::failed, false, 0, {"Send", false, "A link needs internet"}},
      {SharePhase::loading, false, 0, {"Send", false, "A link needs internet"}},
  };
  for (const auto& c : cases) {
    LinkDraft draft;
    draft.invited = c.invited;
    // Takes the first `people` entries of `three`, so a row may ask for at most 3. The cast gives
    // the iterator the signed offset it works with.
    draft.people.assign(three.begin(), three.begin() + static_cast<long>(c.people));
    EXPECT_EQ(sendKey(c.phase, draft), c.key) << rawValue(c.phase) << c.invited << c.people;
  }
}

// Pins the time zone to UTC, so the expected days do not depend on the machine. The C library and
// ICU each hold a default zone of their own, and setting one leaves the other as it was. tzset
// makes the C library read TZ again, and adoptDefault takes ownership of the zone it is given.
// Both settings last beyond the test.
class CopiedNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
  }
};

TEST_F(CopiedNotice, NamesTheEndOfEachExpiry) {
  // Mar 7 2026, 12:00 UTC.
  const int64_t now = 1772884800000;
  // Noon leaves twelve hours on either side before the day would change. The month row crosses a
  // month's end: Mar 7 plus 30 days is day 37 of a 31-day month, so Apr 6.
  const struct {
    bool invited;
    LinkExpiry expiry;
    const char* line;
  } cases[] = {
      {false, LinkExpiry::day, "Link copied. Anyone with it can open Trailer.mov until Mar 8."},
      {false, LinkExpiry::week, "Link copied. Anyone with it can open Trailer.mov until Mar 14."},
      {true, LinkExpiry::month, "Link copied. The people you invite can open Trailer.mov until Apr 6."},
      {false, LinkExpiry::never, "Link copied. Anyone with it can open Trailer.mov."},
  };
  for (const auto& c : cases) {
    LinkDraft draft;
    draft.invited = c.invited;
    draft.expiry = c.expiry;
    EXPECT_EQ(copiedNotice("Trailer.mov", draft, now), c.line);
  }
}

TEST(NewLinkLine, FollowsTheFittedFreshDraft) {
  EXPECT_EQ(newLinkLine(kOpenLinkPolicy), "Starts as anyone with the link, 7 days");
  // The strict policy changes all three parts of the line: the audience, the added password and
  // the length of one day.
  EXPECT_EQ(newLinkLine({.external = false, .maxDays = 1, .requirePassword = true}),
            "Starts as only people you invite and the password, 1 day");
  // A limit of 30 days does not stretch the fresh draft's week; a limit only shortens.
  EXPECT_EQ(newLinkLine({.maxDays = 30}), "Starts as anyone with the link, 7 days");
}

TEST(LiveCount, CountsOnlyLiveLinks) {
  const std::vector<ShareLink> links{{.id = "a", .life = LinkLife::live}, {.id = "b", .life = LinkLife::turnedOff},
                                     {.id = "c", .life = LinkLife::expired}};
  EXPECT_EQ(liveCount(links), "1 live");
  // An empty list still gives a count rather than an empty text.
  EXPECT_EQ(liveCount({}), "0 live");
}

}  // namespace
}  // namespace pelk::app::views
