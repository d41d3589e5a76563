/*
 * Table-driven checks of the first-run model: step texts and hashes, screen equality, the rail
 * step of a screen, and the lists, selection and recommendation that storage derives from its
 * disks. The storage tests and the equality test build their disks through one helper, so a row
 * spells out little beyond what matters to it. The tables keep accepted values beside near misses,
 * and each failure prints the row's text, name or index. The tests share no mutable state, so they
 * can run in any order.
 */
#include "app/views/firstrun/model/fr_screen.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace pelk::app::views::firstrun {
namespace {

// The refused rows are near misses of accepted texts: "SignIn" and "setup" differ only in case,
// "sign in" and " setUp" only by a space or case, and the empty text must give no step rather than
// a default.
TEST(FRStepTest, OnlyTheExactRawTextsMakeASteps) {
  const std::vector<std::pair<std::string, std::optional<FRStep>>> cases = {
      {"signIn", FRStep::signIn},   {"approval", FRStep::approval}, {"setUp", FRStep::setUp},
      {"storage", FRStep::storage}, {"SignIn", std::nullopt},       {"sign in", std::nullopt},
      {"setup", std::nullopt},      {" setUp", std::nullopt},       {"", std::nullopt},
  };
  for (const auto& [raw, step] : cases) EXPECT_EQ(stepFromRaw(raw), step) << raw;
  // The round trip also guards new steps: one listed in kAllSteps without its own text would take
  // the fallback "signIn" and come back as the wrong step.
  for (FRStep step : kAllSteps) EXPECT_EQ(stepFromRaw(rawText(step)), step);
}

TEST(FRStepTest, StepsHashAsTheirRawTexts) {
  // The hash must equal the one of the text itself, not merely be consistent between steps.
  for (FRStep step : kAllSteps) EXPECT_EQ(std::hash<FRStep>{}(step), std::hash<std::string_view>{}(rawText(step)));
  const std::unordered_set<FRStep> steps(kAllSteps.begin(), kAllSteps.end());
  // A set drops equal steps, not colliding hashes, so a size of 4 shows that kAllSteps repeats
  // none.
  EXPECT_EQ(steps.size(), 4u);
}

// The id is read twice, for itself and for the name, so it is copied; the unusable reason is used
// once and can be moved. Leaving that reason out makes a usable disk.
FRDisk disk(std::string id, FRDisk::Kind kind, std::optional<uint64_t> free, std::optional<std::string> unusable = {}) {
  return FRDisk{id, "Disk " + id, kind, free, std::nullopt, std::move(unusable)};
}

constexpr auto kOwn = FRDisk::Kind::thisDevice;
constexpr auto kExt = FRDisk::Kind::external;

TEST(FRScreenTest, EqualityFollowsCasesFieldsAndCanonicalText) {
  // The two spellings take 5 and 6 bytes, so a plain byte comparison would call them different.
  // Equality has to treat them as the same text.
  const std::string composed = "Caf\xC3\xA9";      // é as one character
  const std::string decomposed = "Cafe\xCC\x81";   // e and the combining acute
  FRDisk a = disk("/", kOwn, 10);
  a.name = composed;
  FRDisk b = a;
  b.name = decomposed;
  // Copied from a before the change, so the total is the only thing that can make the two storages
  // unequal.
  FRDisk otherTotal = a;
  otherTotal.total = 20;
  FRStorage withA{{a}};
  FRStorage withB{{b}};
  FRStorage withTotal{{otherTotal}};

  struct Case {
    const char* name;
    FRScreen left, right;
    bool equal;
  };
  // An absent value and an empty one stay distinct: a browser screen with no text differs from one
  // holding "", and so do the door's notes. The row with "A" in two alternatives shows that equal
  // contents do not make different screens equal.
  const std::vector<Case> cases = {
      {"two who without a kind", {FRScreen::Who{}}, {FRScreen::Who{}}, true},
      {"who without and with a kind", {FRScreen::Who{}}, {FRScreen::Who{OrgKind::personal}}, false},
      {"who personal and business", {FRScreen::Who{OrgKind::personal}}, {FRScreen::Who{OrgKind::business}}, false},
      {"browser without offline", {FRScreen::Browser{}}, {FRScreen::Browser{}}, true},
      {"browser none and empty", {FRScreen::Browser{}}, {FRScreen::Browser{""}}, false},
      {"disk names composed and decomposed", {FRScreen::Storage{withA}}, {FRScreen::Storage{withB}}, true},
      {"disks differing only in total", {FRScreen::Storage{withA}}, {FRScreen::Storage{withTotal}}, false},
      {"approved names in two forms", {FRScreen::Approved{composed}}, {FRScreen::Approved{decomposed}}, true},
      {"different cases", {FRScreen::Approved{"A"}}, {FRScreen::NotInvited{"A"}}, false},
      {"door notes", {FRScreen::Door{{"a@b.c", std::nullopt}}}, {FRScreen::Door{{"a@b.c", ""}}}, false},
      {"joined guest to the instant", {FRScreen::Joined{{FRJoined::Guest{"D", 1000}}}},
       {FRScreen::Joined{{FRJoined::Guest{"D", 1001}}}}, false},
      {"joined members' drives", {FRScreen::Joined{{FRJoined::Member{"O", {"a", "b"}}}}},
       {FRScreen::Joined{{FRJoined::Member{"O", {"a"}}}}}, false},
  };
  for (const auto& c : cases) {
    // Both directions are compared, since an equality that looked at one side's optional fields
    // only could pass in one order and fail in the other.
    EXPECT_EQ(c.left == c.right, c.equal) << c.name;
    EXPECT_EQ(c.right == c.left, c.equal) << c.name;
  }
  FRWaiting w1{WaitingCopy{"T", "W"}, "ABC123"};
  FRWaiting w2 = w1;
  // Only a flag nested inside the copy changes here, so the comparison must reach below the
  // waiting screen's own fields.
  w2.copy.deadEnd = true;
  EXPECT_FALSE(FRScreen{FRScreen::Waiting{w1}} == FRScreen{FRScreen::Waiting{w2}});
  EXPECT_TRUE(FRScreen{FRScreen::Waiting{w1}} == FRScreen{FRScreen::Waiting{w1}});
}

// Default-made screens are enough, because the step depends on which screen is held and not on its
// contents. The two closing screens mark no step.
TEST(FRScreenTest, EachScreenMarksItsRailStep) {
  const std::vector<std::pair<FRScreen, std::optional<FRStep>>> cases = {
      {{FRScreen::Door{}}, FRStep::signIn},        {{FRScreen::Browser{}}, FRStep::signIn},
      {{FRScreen::NotInvited{}}, FRStep::signIn},  {{FRScreen::Waiting{}}, FRStep::approval},
      {{FRScreen::Approved{}}, FRStep::approval},  {{FRScreen::Who{}}, FRStep::setUp},
      {{FRScreen::Name{}}, FRStep::setUp},         {{FRScreen::Storage{}}, FRStep::storage},
      {{FRScreen::AllSet{}}, std::nullopt},        {{FRScreen::Joined{}}, std::nullopt},
  };
  // Rows carry no name, so a failure gives the index counted from 0: "case 3" is the waiting
  // screen.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].first.step(), cases[i].second) << "case " << i;
}

TEST(FRStorageTest, DerivedListsKeepOrderAndSkipUnusableDisks) {
  // Usable and unusable disks alternate, so a list that sorted or grouped them would fail. The
  // first disk of this device, "/", is unusable, which makes "/home" the one that thisDeviceDisk
  // must find.
  FRStorage s{{disk("/media/a", kExt, 5), disk("/", kOwn, 9, "It is read-only."), disk("/home", kOwn, 7),
               disk("/media/b", kExt, 1, "Full.")}};
  std::vector<std::string> usable, unusable;
  for (const auto& d : s.usableDisks()) usable.push_back(d.id);
  for (const auto& d : s.unusableDisks()) unusable.push_back(d.id);
  EXPECT_EQ(usable, (std::vector<std::string>{"/media/a", "/home"}));
  EXPECT_EQ(unusable, (std::vector<std::string>{"/", "/media/b"}));
  ASSERT_TRUE(s.thisDeviceDisk());
  EXPECT_EQ(s.thisDeviceDisk()->id, "/home");
  EXPECT_TRUE(FRStorage{}.usableDisks().empty());

  // A selection counts only while it names a usable disk: "/" is in the list but read-only, so it
  // gives none, just like "/nowhere", which matches no disk.
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> selections = {
      {std::nullopt, std::nullopt}, {"/", std::nullopt}, {"/home", "/home"}, {"/nowhere", std::nullopt}};
  for (const auto& [selected, found] : selections) {
    s.selected = selected;
    const auto d = s.selectedDisk();
    EXPECT_EQ(d ? std::optional(d->id) : std::nullopt, found) << selected.value_or("(none)");
  }
  // With a duplicate id the first disk wins; the free space, 1 against 2, tells which one came
  // back.
  FRStorage twins{{disk("/x", kExt, 1), disk("/x", kExt, 2)}, "/x"};
  EXPECT_EQ(twins.selectedDisk()->free, 1u);
}

// An external disk is recommended when this device's first usable disk has less than
// 500,000,000,000 bytes free and the external one is usable, measured and strictly roomier. Among
// several, the largest wins, and on a tie the earliest.
TEST(FRStorageTest, RecommendsARoomierExternalOnlyWhenThisDiskIsShort) {
  struct Case {
    const char* name;
    std::vector<FRDisk> disks;
    std::optional<std::string> recommended;
  };
  // In the last row "/" is skipped as unusable, so "/h" with 50 sets the bar: "/a" with 40 misses
  // it and "/b" with 60 passes. Stopping at "/" would have recommended nothing.
  const std::vector<Case> cases = {
      {"one byte short of 500 GB", {disk("/", kOwn, 499'999'999'999), disk("/e", kExt, 600'000'000'000)}, "/e"},
      {"500 GB exactly", {disk("/", kOwn, 500'000'000'000), disk("/e", kExt, 600'000'000'000)}, std::nullopt},
      {"the largest wins", {disk("/", kOwn, 10), disk("/a", kExt, 20), disk("/b", kExt, 30)}, "/b"},
      {"equal largest: the first", {disk("/", kOwn, 10), disk("/a", kExt, 30), disk("/b", kExt, 30)}, "/a"},
      {"unmeasured external", {disk("/", kOwn, 10), disk("/a", kExt, std::nullopt)}, std::nullopt},
      {"unusable external", {disk("/", kOwn, 10), disk("/a", kExt, 90, "Full.")}, std::nullopt},
      {"external exactly as roomy", {disk("/", kOwn, 10), disk("/a", kExt, 10)}, std::nullopt},
      {"this disk unmeasured", {disk("/", kOwn, std::nullopt), disk("/a", kExt, 90)}, std::nullopt},
      {"only this-device disk unusable", {disk("/", kOwn, 10, "No."), disk("/a", kExt, 900)}, std::nullopt},
      {"no this-device disk", {disk("/a", kExt, 10), disk("/b", kExt, 900)}, std::nullopt},
      {"the first usable this-device disk counts",
       {disk("/", kOwn, 10, "No."), disk("/h", kOwn, 50), disk("/a", kExt, 40), disk("/b", kExt, 60)}, "/b"},
  };
  for (const auto& c : cases) EXPECT_EQ(FRStorage{c.disks}.recommendedDisk(), c.recommended) << c.name;
}

}  // namespace
}  // namespace pelk::app::views::firstrun
