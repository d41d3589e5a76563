// The holder's name, the line a row reads as, which row a file shows, the tray's distinct rows and
// what the tray's row of one reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "app/models/open_elsewhere_line.h"
#include "app/models/open_row_texts.h"
#include "app/models/presence_order.h"

namespace pelk::app::views {
namespace {

using State = OpenElsewhere::State;

// Builds a row whose defaults are live, someone else's, and file 5 on drive Work, so a case spells
// out only what it is about. Two rows made with the same defaults therefore compete for the same
// file.
OpenElsewhere row(std::string person, std::string device, State state = State::live, bool mine = false,
                  double since = 1'700'000'000, uint64_t file = 5, std::string drive = "Work") {
  return {std::move(drive), file, state, mine, since, std::move(person), std::move(device), "/cut.prproj"};
}

// Being this device's own user wins over any name, even an empty one. Otherwise the expected
// holder is the first word of the name, or what stands before the at sign of an address; text made
// only of at signs stays whole, and blank text gives no holder.
TEST(OpenElsewhere, Holder) {
  const struct {
    OpenElsewhere row;
    std::optional<std::string> holder;
  } cases[] = {
      {row("Ada Lovelace", "", State::live, true), "you"},
      {row("", "", State::live, true), "you"},
      {row("ada@example.com", ""), "ada"},
      {row("@ada@example.com", ""), "ada"},
      {row("Ada Lovelace", ""), "Ada"},
      {row("  Ada  Lovelace", ""), "Ada"},
      {row("ada lovelace@example.com", ""), "ada"},
      {row("@@", ""), "@@"},
      {row("", ""), std::nullopt},
      {row("   ", ""), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(holder(c.row), c.holder) << c.row.person;
}

// The person and the device are each left out when empty, and the words for another device appear
// only when both are. A stale row changes the opening words and adds that it is offline.
TEST(OpenElsewhere, Line) {
  const struct {
    OpenElsewhere row;
    const char* line;
  } cases[] = {
      {row("Ada Lovelace", "Studio"), "Open by Ada on Studio"},
      {row("Ada Lovelace", ""), "Open by Ada"},
      {row("", ""), "Open on another device"},
      {row("", "Studio"), "Open on Studio"},
      {row("", "", State::stale), "Last open on another device, now offline"},
      {row("Ada Lovelace", "Laptop", State::stale, true), "Last open by you on Laptop, now offline"},
  };
  for (const auto& c : cases) EXPECT_EQ(line(c.row), c.line);
  // The identity joins drive, file id, device, person and since. The fraction of the time is part
  // of it, so two opens within the same second stay apart.
  EXPECT_EQ(rowIdentity(row("Ada", "Studio", State::live, false, 1'700'000'000.123)),
            "Work/5/Studio/Ada/1700000000.123");
  // A whole number of seconds still carries its .0, which keeps the text in one form.
  EXPECT_EQ(rowIdentity(row("Ada", "Studio")), "Work/5/Studio/Ada/1700000000.0");
}

// Each case is put to rowFor and then to rowsByFile, so the two cannot drift apart unnoticed. The
// stale row is an hour older than the earliest live one for file 5, which shows that state is
// compared before time.
TEST(PresenceOrder, RowForAFile) {
  const OpenElsewhere staleAtNine = row("Ada", "Studio", State::stale, false, 9 * 3600);
  const OpenElsewhere liveAtTen = row("Bo", "Laptop", State::live, false, 10 * 3600);
  const OpenElsewhere liveAtEleven = row("Cy", "Desk", State::live, false, 11 * 3600);
  const OpenElsewhere liveAtTenToo = row("Di", "Tower", State::live, false, 10 * 3600);
  // Since 1 would make this row and the next win on time, so they lose only if the drive and file
  // filters hold.
  const OpenElsewhere otherDrive = row("Ed", "Pad", State::live, false, 1, 5, "Design");
  const OpenElsewhere otherFile = row("Fa", "Pad", State::live, false, 1, 6);
  // The same drive under its identifier and its name: a row matches when it carries either.
  const std::set<std::string> work = {"01HZX", "Work"};
  const struct {
    std::vector<OpenElsewhere> rows;
    std::optional<OpenElsewhere> shown;
  } cases[] = {
      {{staleAtNine, liveAtTen}, liveAtTen},
      {{liveAtEleven, liveAtTen}, liveAtTen},
      {{liveAtTen, liveAtTenToo}, liveAtTen},  // equal in both: the earlier in the reply
      {{liveAtTenToo, liveAtTen}, liveAtTenToo},
      {{otherDrive, otherFile, staleAtNine}, staleAtNine},
      {{otherDrive, otherFile}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    const PresenceAnswer answer{c.rows, std::nullopt};
    EXPECT_EQ(rowFor(answer, work, 5), c.shown) << c.rows.size();
    // Asked about every file at once, the answer shows the same row, and a row for each other file.
    const auto byFile = rowsByFile(answer, work);
    const auto five = byFile.find(5);
    // A missing entry in the map has to line up with rowFor's empty result.
    EXPECT_EQ(five == byFile.end() ? std::nullopt : std::optional(five->second), c.shown) << c.rows.size();
    for (const auto& [file, shown] : byFile) EXPECT_EQ(rowFor(answer, work, file), shown) << file;
    // File 6 is on drive Work as well, so the map must list it exactly when the reply does, even
    // in the case where file 5 has no row.
    const bool sixListed = std::find(c.rows.begin(), c.rows.end(), otherFile) != c.rows.end();
    EXPECT_EQ(byFile.contains(6), sixListed) << c.rows.size();
  }
  // The drive may be named by its identifier as well.
  EXPECT_EQ(rowFor(PresenceAnswer{{row("Ada", "", State::live, false, 1, 5, "01HZX")}, {}}, work, 5)->person, "Ada");
}

// Covers which of several rows survives and the order of the survivors, which comes from the
// presence order and not from the input.
TEST(PresenceOrder, DistinctKeepsOneRowPerDriveAndFile) {
  const OpenElsewhere stale = row("Ada", "Studio", State::stale, false, 1);
  const OpenElsewhere live = row("Bo", "Laptop", State::live, false, 5);
  const OpenElsewhere earlier = row("Cy", "Desk", State::live, false, 3);
  const OpenElsewhere design = row("Di", "Tower", State::stale, false, 0, 5, "Design");
  EXPECT_EQ(distinct({stale, live}), (std::vector<OpenElsewhere>{live}));
  // All three share drive Work and file 5. Sorted they run live since 3, live since 5, stale since
  // 1, so the first stays and the oldest time loses for being stale.
  EXPECT_EQ(distinct({live, earlier, stale}), (std::vector<OpenElsewhere>{earlier}));
  // The same file id on two drives is two files: both stay, and since 0 goes before since 1.
  EXPECT_EQ(distinct({stale, design}), (std::vector<OpenElsewhere>{design, stale}));
  // Equal in state and since: the input order stands.
  const OpenElsewhere twin = row("Ed", "Pad", State::live, false, 5, 7);
  const OpenElsewhere twin2 = row("Fa", "Pad", State::live, false, 5, 8);
  // Sorting by file id would put 7 before 8; the expected order shows that the id plays no part.
  EXPECT_EQ(distinct({twin2, twin}), (std::vector<OpenElsewhere>{twin2, twin}));
  EXPECT_TRUE(distinct({}).empty());
}

TEST(OpenRowTexts, DetailSaysSinceOnlyOnLiveRows) {
  // The day texts follow the process's zone: pin it so the times below read the same everywhere.
  setenv("TZ", "UTC", 1);
  // The C library picks up the changed TZ through this call.
  tzset();
  const double since = 1'700'000'000.4;  // Nov 14 2023, 10:13 PM UTC
  // The same instant as since, in milliseconds, because now is given in milliseconds and a row's
  // since in seconds.
  const int64_t sinceMs = 1'700'000'000'400;
  const struct {
    OpenElsewhere row;
    int64_t now;
    const char* detail;
  } cases[] = {
      {row("Ada Lovelace", "Studio", State::live, false, since), sinceMs + 3'600'000, "Open by Ada on Studio · Since 10:13 PM"},
      {row("Ada Lovelace", "Studio", State::live, false, since), sinceMs + 86'400'000, "Open by Ada on Studio · Since Yesterday"},
      {row("", "", State::live, true, since), sinceMs + 5 * 86'400'000LL, "Open by you · Since Nov 14"},
      {row("Ada Lovelace", "Studio", State::stale, false, since), sinceMs + 3'600'000, "Last open by Ada on Studio, now offline"},
      {row("", "", State::stale, true, since), sinceMs, "Last open by you, now offline"},
  };
  // An hour later it is 11:13 PM on the same day, so the clock time shows; 24 hours later the day
  // has turned, giving Yesterday; five days later the date is used. Stale rows show no time at
  // all.
  for (const auto& c : cases) EXPECT_EQ(openRowDetail(c.row, c.now), c.detail);
}

// No question is offered for a stale row, for one's own, or when the person is blank, even if the
// device is known.
TEST(OpenRowTexts, AskOnlyALiveHolderWithAName) {
  const struct {
    OpenElsewhere row;
    std::optional<std::string> ask;
  } cases[] = {
      {row("Ana Lima", "Studio"), "Ask Ana"},
      {row("ana@example.com", ""), "Ask ana"},
      {row("Ana Lima", "Studio", State::stale), std::nullopt},
      {row("Ana Lima", "Studio", State::live, true), std::nullopt},
      {row("", "Studio"), std::nullopt},
      {row("   ", "Studio"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(askText(c.row), c.ask) << c.row.person;
}

// The full name is used here, not the first word as in the lines above; with neither person nor
// device the result is empty text.
TEST(OpenRowTexts, AvatarNamedAfterThePersonElseTheDevice) {
  EXPECT_EQ(avatarName(row("Ana Lima", "Studio")), "Ana Lima");
  EXPECT_EQ(avatarName(row("", "Studio")), "Studio");
  EXPECT_EQ(avatarName(row("", "")), "");
}

}  // namespace
}  // namespace pelk::app::views
