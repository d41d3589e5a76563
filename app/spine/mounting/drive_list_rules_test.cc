// The drive list's value rules as tables: the key hand-down trigger over a run of polls, which
// journal anchors moved, and which refused publication gives a drive its note.
#include "app/spine/mounting/drive_list_rules.h"

#include <gtest/gtest.h>

namespace pelk::mounting {
namespace {

using Waiting = std::optional<std::set<std::string>>;

// One KeyHandover takes all rows in order, so each expected step depends on the rows above it. A
// step holds how many drives still wait after a hand-down, then whether to hand down now. When B
// joins a waiting A, the hand-down fires and the count is 0; the next identical poll counts both,
// 2. A failed request forgets what waited, so {A} after it triggers again.
TEST(KeyHandover, HandsDownOncePerNewlyWaitingDrive) {
  KeyHandover keys;
  const struct {
    const char* what;
    Waiting waiting;
    KeyHandover::Step step;
  } polls[] = {
      {"nothing waits", std::set<std::string>{}, {0, false}},
      {"{A} after an empty one", std::set<std::string>{"A"}, {0, true}},
      {"{A} again", std::set<std::string>{"A"}, {1, false}},
      {"{A, B}", std::set<std::string>{"A", "B"}, {0, true}},
      {"{A, B} again", std::set<std::string>{"A", "B"}, {2, false}},
      {"B opened", std::set<std::string>{"A"}, {1, false}},
      {"a failed request", std::nullopt, {0, false}},
      {"{A} after the failure", std::set<std::string>{"A"}, {0, true}},
  };
  for (const auto& p : polls) EXPECT_EQ(keys.apply(p.waiting), p.step) << p.what;
}

app::DriveInfo drive(std::string id, std::optional<app::DriveInfo::Journal> journal) {
  app::DriveInfo d;
  d.id = std::move(id);
  d.name = d.id;
  d.journal = journal;
  return d;
}

TEST(JournalChanges, OnlyADriveSeenBeforeWithAnotherAnchorChanged) {
  auto first = journalChanges({}, {drive("a", app::DriveInfo::Journal{1, 5}), drive("b", std::nullopt)});
  EXPECT_TRUE(first.changed.empty());  // seen for the first time
  EXPECT_EQ(first.journals.size(), 1u);
  // The drives trade places in the list, so matching must go by id. b gets its first anchor and is
  // not reported; a goes from {1, 5} to {1, 6} and is.
  auto second = journalChanges(first.journals, {drive("b", app::DriveInfo::Journal{1, 1}),
                                                drive("a", app::DriveInfo::Journal{1, 6})});
  EXPECT_EQ(second.changed, std::vector<std::string>{"a"});
  // Only the first number of a's anchor differs, {1, 6} to {2, 6}, and that alone counts as a
  // move; b's equal anchor does not.
  auto epoch = journalChanges(second.journals, {drive("a", app::DriveInfo::Journal{2, 6}),
                                                drive("b", app::DriveInfo::Journal{1, 1})});
  EXPECT_EQ(epoch.changed, std::vector<std::string>{"a"});
  // A poll without its journal forgets it, so the next anchor is a first sight again.
  auto gone = journalChanges(epoch.journals, {drive("a", std::nullopt)});
  auto back = journalChanges(gone.journals, {drive("a", app::DriveInfo::Journal{3, 1})});
  EXPECT_TRUE(back.changed.empty());
}

TEST(RefusalNotes, TheFirstRefusedPublicationWithANoteWins) {
  using R = app::RefusedPublication;
  // a takes its first entry. b's trash_restore entry yields no note, so its second entry, with an
  // empty reason, supplies one. c has only a trash_restore entry and d no answer, so neither
  // appears in the result.
  std::map<std::string, std::optional<std::vector<R>>> by_drive = {
      {"a", std::vector<R>{{"/Reports/q1.pdf", "quota", ""}, {"/b.txt", "other", ""}}},
      {"b", std::vector<R>{{"/restored.txt", "trash_restore", ""}, {"/c.txt", "", ""}}},
      {"c", std::vector<R>{{"/restored.txt", "trash_restore", ""}}},
      {"d", std::nullopt},
  };
  const auto notes = refusalNotes(by_drive);
  EXPECT_EQ(notes, (std::map<std::string, std::string>{
                       {"a", "Couldn't publish q1.pdf: the drive's authority refused it (quota)."},
                       {"b", "Couldn't publish c.txt: the drive's authority refused it without saying why."}}));
}

}  // namespace
}  // namespace pelk::mounting
