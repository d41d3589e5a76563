/*
 * Pins the rules, the rail and the sheet's geometry, mostly through tables whose rows hold an
 * input and the exact result. teamContext supplies one team, Ember, with the taken names Film and
 * Plans; tests build a fresh copy and change it only locally, so their order does not matter. Many
 * texts are compared word for word, which means a change of wording in the rules has to be made
 * here as well. The rail and geometry tests at the end use cases of their own and no context.
 */
#include "app/views/create-drive/model/cd_rules.h"

#include <gtest/gtest.h>

#include "app/views/create-drive/model/cd_geometry.h"
#include "app/views/create-drive/model/cd_rail.h"

namespace pelk::app::views::createdrive {
namespace {

// The ids a, b and c are in team order, so a pick list in another order shows which order a result
// follows. The mounting and people notes are left unset for the tests that need them to add.
CDContext teamContext() {
  CDContext c;
  c.org = "Ember";
  c.taken = {"Film", "Plans"};
  c.disk = "Macintosh";
  c.team = std::vector<TeamMember>{{.id = "a", .name = "Ana"}, {.id = "b", .name = "Bo"}, {.id = "c", .name = "Cy"}};
  return c;
}

// Runs nameProblem and nameReady on the same input, since they part on blank names: no problem to
// report, yet not ready.
TEST(CDRules, NameProblems) {
  const CDContext context = teamContext();
  const struct {
    const char* typed;
    std::optional<std::string> problem;
    bool ready;
  } cases[] = {
      {"Studio", std::nullopt, true},
      {"  Studio  ", std::nullopt, true},
      {"", std::nullopt, false},
      {"   \t ", std::nullopt, false},
      // Seven characters of three bytes each: 21 bytes.
      {"\u6F22\u6F22\u6F22\u6F22\u6F22\u6F22\u6F22", "Drive names can be up to 20 characters. Accented letters and emoji count as more than one.", false},
      {"\u6F22\u6F22\u6F22\u6F22\u6F22\u6F22", std::nullopt, true},
      {".plans", "A drive name can't start with a dot.", false},
      {"film", "Ember already has a drive called film. Pick another name.", false},
      {"  FILM ", "Ember already has a drive called FILM. Pick another name.", false},
      {"f\u00EDlm", std::nullopt, true},  // an accent still counts
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nameProblem(c.typed, context), c.problem) << c.typed;
    EXPECT_EQ(nameReady(c.typed, context), c.ready) << c.typed;
  }
  // A name Windows cannot carry is refused with a usable one suggested.
  const std::optional<std::string> windows = nameProblem("a:b", context);
  ASSERT_TRUE(windows);
  // Checks the frame of the suggestion, its opening words and closing quote, without fixing the
  // suggested name.
  EXPECT_NE(windows->find(" Try \u201C"), std::string::npos) << *windows;
  EXPECT_TRUE(windows->ends_with("\u201D.")) << *windows;
  EXPECT_FALSE(nameReady("a:b", context));
}

TEST(CDRules, CleanNameTrimsSpacesAndTabsAndComposes) {
  EXPECT_EQ(cleanName("  Film  "), "Film");
  EXPECT_EQ(cleanName("\t Cafe\u0301 "), "Caf\u00E9");
  EXPECT_EQ(cleanName("Film\n"), "Film\n") << "line breaks stay";
}

TEST(CDRules, KeysPerStepAndPhase) {
  using P = CDKeys::Primary;
  using Q = CDKeys::Quiet;
  // "film" collides with the taken "Film", which gives the rows with a name that is filled in but
  // not ready.
  const CDContext context = teamContext();
  const CDPhase ready{CDPhase::Ready{}}, creating{CDPhase::Creating{}}, waiting{CDPhase::Waiting{"Offline."}},
      failed{CDPhase::Failed{"No."}}, made{CDPhase::Created{false}}, denied{CDPhase::NotAllowed{"Ask."}};
  // keys lists the primary, its title, whether it is enabled, the quiet key, its title, and Back.
  // The access row under Creating expects Continue enabled but Back not: away from review only
  // Back heeds the lock. The denied row expects the same keys as ready.
  const struct {
    CDStep step;
    const char* name;
    CDPhase phase;
    CDKeys keys;
  } cases[] = {
      {CDStep::name, "Film 2", ready, {P::goOn, "Continue", true, Q::none, "", false}},
      {CDStep::name, " ", ready, {P::goOn, "Continue", false, Q::none, "", false}},
      {CDStep::colour, "film", ready, {P::goOn, "Continue", false, Q::none, "", true}},
      {CDStep::access, "Film 2", creating, {P::goOn, "Continue", true, Q::none, "", false}},
      {CDStep::review, "Film 2", ready, {P::create, "Create drive", true, Q::none, "", true}},
      {CDStep::review, "film", ready, {P::create, "Create drive", false, Q::none, "", true}},
      {CDStep::review, "Film 2", denied, {P::create, "Create drive", true, Q::none, "", true}},
      {CDStep::review, " Film 2 ", creating, {P::busy, "Creating Film 2", false, Q::none, "", false}},
      {CDStep::review, "Film 2", waiting, {P::busy, "Creating Film 2", false, Q::stopWaiting, "Stop waiting", false}},
      {CDStep::review, "Film 2", failed, {P::tryAgain, "Try again", true, Q::changeName, "Change the name", true}},
      {CDStep::review, "film", failed, {P::tryAgain, "Try again", false, Q::changeName, "Change the name", true}},
      {CDStep::review, "Film 2", made, {P::none, "", false, Q::close, "Close", false}},
  };
  for (const auto& c : cases) {
    CDDraft draft;
    draft.step = c.step;
    draft.name = c.name;
    EXPECT_EQ(keysFor(draft, context, c.phase), c.keys) << rawValue(c.step) << " " << c.phase.kind() << " " << c.name;
  }
}

TEST(CDRules, StepsMoveAndStopAtTheEnds) {
  EXPECT_EQ(stepAfter(CDStep::name), CDStep::colour);
  EXPECT_EQ(stepAfter(CDStep::access), CDStep::review);
  EXPECT_EQ(stepAfter(CDStep::review), CDStep::review);
  EXPECT_EQ(stepBefore(CDStep::review), CDStep::access);
  EXPECT_EQ(stepBefore(CDStep::colour), CDStep::name);
  EXPECT_EQ(stepBefore(CDStep::name), CDStep::name);
}

TEST(CDRules, Footnotes) {
  EXPECT_EQ(footnote(CDStep::name, false), "Up to 20 characters. It is the drive's name in Files too.");
  EXPECT_EQ(footnote(CDStep::colour, false), std::nullopt);
  // The lock hides the footnote on review only; access keeps its line.
  EXPECT_EQ(footnote(CDStep::access, true), "Change who can open it any time, on the drive\u2019s Access.");
  EXPECT_EQ(footnote(CDStep::review, false), "You can rename it or change its colour later, in the drive's settings.");
  EXPECT_EQ(footnote(CDStep::review, true), std::nullopt);
}

TEST(CDRules, PeopleLine) {
  const CDContext context = teamContext();
  // Each row runs pickedNames into peopleLine, so the count covers only ids found on the team: a,
  // x, b, c drops x and leaves three names, hence "Ana and 2 more". The c, a row leads with Cy
  // because pick order counts, not team order.
  const struct {
    std::vector<std::string> adding;
    DriveAccess level;
    const char* line;
  } cases[] = {
      {{}, DriveAccess::edit, "Nobody yet"},
      {{"x"}, DriveAccess::view, "Nobody yet"},  // not on the team
      {{"b"}, DriveAccess::view, "Bo, at Can view"},
      {{"c", "a"}, DriveAccess::manage, "Cy and 1 more, at Can manage"},
      {{"a", "x", "b", "c"}, DriveAccess::edit, "Ana and 2 more, at Can edit"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(peopleLine(pickedNames(c.adding, context.team), c.level), c.line) << c.line;
  EXPECT_TRUE(pickedNames({"a"}, std::nullopt).empty()) << "no team, nobody";
}

TEST(CDRules, ReviewTextsByPhase) {
  CDContext context = teamContext();
  using K = CDLine::Kind;
  EXPECT_EQ(reviewHeading(" Film 2 ", CDPhase{CDPhase::Ready{}}),
            (CDHeading{"Create Film 2", "Here's what you're making."}));
  EXPECT_EQ(reviewHeading("Film 2", CDPhase{CDPhase::Created{false}}), (CDHeading{"Film 2 is made", "Here's what you made."}));
  // No notes yet, so the created phase gives its one done line; false means the drive is not
  // listed, hence "in a moment".
  EXPECT_EQ(reviewLines("Film 2", context, CDPhase{CDPhase::Created{false}}),
            (std::vector<CDLine>{{K::done, "Film 2 is made. It appears in a moment."}}));
  // The notes stay set for the rest of the test. The waiting, failed and creating checks below
  // therefore also show that notes are left out until the drive is created.
  context.mountingNote = "mounting";
  context.peopleNote = "people";
  EXPECT_EQ(reviewLines("Film 2", context, CDPhase{CDPhase::Created{true}}),
            (std::vector<CDLine>{{K::done, "Film 2 is ready. Opening its page."}, {K::warn, "mounting"}, {K::warn, "people"}}));
  EXPECT_EQ(reviewLines("Film 2", context, CDPhase{CDPhase::Waiting{"Offline."}}), (std::vector<CDLine>{{K::wait, "Offline."}}));
  EXPECT_EQ(reviewLines("Film 2", context, CDPhase{CDPhase::Failed{"No."}}), (std::vector<CDLine>{{K::warn, "No."}}));
  EXPECT_TRUE(reviewLines("Film 2", context, CDPhase{CDPhase::Creating{}}).empty());
}

TEST(CDRules, ReviewRows) {
  const CDContext context = teamContext();
  CDDraft draft;
  draft.name = " Film 2 ";
  draft.colour = "Burnt-Copper";
  // Expected as the device row's extra line; it is the one row with such text, and it offers no
  // step to jump to.
  const std::string disk = "Change where new drives go in Settings, under Storage. You can move this one later from its "
                           "own settings.";
  EXPECT_EQ(reviewRows(draft, context, false),
            (std::vector<CDReviewLine>{{"Name", "Film 2", {}, CDStep::name, false, false},
                                       {"Colour", "Burnt Copper", {}, CDStep::colour, true, false},
                                       {"Who can open it", "Everyone on Ember", {}, CDStep::access, false, false},
                                       {"On this device", "Macintosh, automatic limit", disk, {}, false, true}}))
      << "no People row for everyone";
  // From here the People row appears before the device row, at index 3. The level is not set, so
  // the expected "Can edit" rests on CDDraft's default.
  draft.who = WhoCanOpen::onlyAdded;
  draft.adding = {"b"};
  // This local hides the function locked for the rest of the test.
  const auto locked = reviewRows(draft, context, true);
  // Stops the test on a wrong size, since index 3 below would be out of range in a shorter list.
  ASSERT_EQ(locked.size(), 5u);
  EXPECT_EQ(locked[3], (CDReviewLine{"People", "Bo, at Can edit", {}, {}, false, false}));
  for (const auto& row : locked) EXPECT_FALSE(row.change) << row.title;
}

TEST(CDRules, StageCaption) {
  EXPECT_EQ(stageCaption("  ", "Pitch", WhoCanOpen::everyone, "Ember"),
            (CDCaption{"Your new drive", true, "Ember  \u00B7  Pitch  \u00B7  Everyone on Ember", "Your new drive, Pitch"}));
  EXPECT_EQ(stageCaption(" Cafe\u0301 ", "Sea-Glass", WhoCanOpen::onlyAdded, "Ember"),
            (CDCaption{"Caf\u00E9", false, "Ember  \u00B7  Sea Glass  \u00B7  Only people you add", "Caf\u00E9, Sea Glass"}));
}

TEST(CDRules, ColourLabelsReadThePalettesWords) {
  // The caption, the review's row and the label under the grid all read the one label.
  const struct {
    const char* colour;
    const char* label;
  } cases[] = {
      {"babygreen", "baby green"}, {"Pitch", "Pitch"}, {"burntcopper", "burnt copper"},
      {"Burnt-Copper", "Burnt Copper"}, {"Sea-Glass", "Sea Glass"}, {"cobalt", "cobalt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(colourLabel(c.colour), c.label) << c.colour;
    EXPECT_EQ(stageCaption("Film", c.colour, WhoCanOpen::everyone, "Ember").label, std::string("Film, ") + c.label);
    CDDraft draft;
    draft.colour = c.colour;
    // Row 1 of the review is Colour whatever the access choice, as the optional People row comes
    // later.
    EXPECT_EQ(reviewRows(draft, teamContext(), false)[1].value, c.label) << c.colour;
  }
}

TEST(CDRules, Landing) {
  EXPECT_TRUE(landsNow(CDPhase{CDPhase::Created{true}}, false));
  EXPECT_FALSE(landsNow(CDPhase{CDPhase::Created{true}}, true)) << "a second trigger while landing";
  EXPECT_FALSE(landsNow(CDPhase{CDPhase::Created{false}}, false));
}

TEST(CDRail, ReachableStepsAndBars) {
  // reachable is indexed by the step's enum value. Without a name at access, the earlier steps and
  // access itself stay open and review closes; with the draft locked, only the current step is
  // left.
  const struct {
    CDStep at;
    bool named, locked;
    std::array<bool, 4> reachable;
  } cases[] = {
      {CDStep::access, false, false, {true, true, true, false}},
      {CDStep::access, true, false, {true, true, true, true}},
      {CDStep::access, true, true, {false, false, true, false}},
      {CDStep::name, false, false, {true, false, false, false}},
  };
  for (const auto& c : cases)
    for (CDStep s : kCDSteps)
      EXPECT_EQ(stepReachable(s, c.at, c.named, c.locked), c.reachable[static_cast<size_t>(s)])
          << rawValue(c.at) << " " << rawValue(s);
  EXPECT_EQ(barOf(CDStep::name, CDStep::colour), CDBar::done);
  EXPECT_EQ(barOf(CDStep::colour, CDStep::colour), CDBar::current);
  EXPECT_EQ(barOf(CDStep::review, CDStep::colour), CDBar::ahead);
  // access has the value 2, so it reads as step 3.
  EXPECT_EQ(stepLabel(CDStep::access), "Access, step 3 of 4");
}

TEST(CDGeometry, SideStageAndDrop) {
  // Some expected values are left as sums: slot 3 gives 3 * 44 - 240 = -108 against -240 for slot
  // 0, so each slot adds 44. At 400 wide the third value is 52 - (-48) * 0.5 = 76.
  const struct {
    double w, h;
    int slot;
    CDGeometry want;
  } cases[] = {
      {1200, 800, 0, {320, 752, -324, -240}},
      {1200, 800, 3, {320, 752, -324, 3 * 44 - 240}},
      {900, 600, 1, {240, 452, -174, 44 + 112 + 12 - 268}},
      {400, 600, 0, {240, 48, 52 - (400 - 496 + 48) * 0.5, 112 + 12 - 268}},
  };
  // EXPECT_EQ allows no tolerance; the expected values are all whole numbers, which a double holds
  // exactly.
  for (const auto& c : cases) EXPECT_EQ(sheetGeometry(c.w, c.h, c.slot), c.want) << c.w << "x" << c.h;
}

}  // namespace
}  // namespace pelk::app::views::createdrive
