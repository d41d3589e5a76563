// The menu's words and figures over items as the listings and metadata replies give them.
#include "extensions/finder/core/menu_texts.h"

#include <gtest/gtest.h>

namespace pelk::finder {
namespace {

using app::FileProviderItem;

// The base item of these tests: only the identifier, name and size are set, and each case changes
// just the fields it is about.
FileProviderItem file(uint64_t size) {
  FileProviderItem i;
  i.identifier = "7";
  i.name = "a.mov";
  i.size = size;
  return i;
}
// Pinned and resident but without localBytes, so a free-up plan over it has no known figure until
// a test sets that field.
FileProviderItem kept(uint64_t size) {
  auto i = file(size);
  i.pinned = i.resident = true;
  return i;
}
FileProviderItem cached(uint64_t size) {
  auto i = file(size);
  i.resident = true;
  return i;
}

// Walks the branches of the status line. Items are built by copying an earlier one and changing a
// field or two, so an edit to halfDown, uploading or elsewhereDone also reaches the cases derived
// from it.
TEST(MenuTexts, OneItemsLine) {
  auto landing = file(3'000'000);
  // Pinned as well, to show that the landing line wins over the kept offline badge.
  landing.landing = landing.pinned = true;
  auto partly = file(10'000'000);
  partly.localBytes = 4'000'000;
  auto noneHeld = file(10'000'000);
  // A reported zero must give the plain online only line, not a partial one reading 0 of 10 MB.
  noneHeld.localBytes = 0;
  auto halfDown = kept(1000);
  // Pinned but not resident is what makes the item read as downloading; 500 of 1000 bytes is 50%.
  halfDown.resident = false;
  halfDown.localBytes = 500;
  auto thirdDown = halfDown;
  thirdDown.size = 3;
  // One byte of three is 33.3%, which has to be shown rounded down.
  thirdDown.localBytes = 1;
  auto down = halfDown;
  // With no local count there is no percentage, so the line falls back to the size inherited from
  // halfDown, 1000 bytes or 1 KB.
  down.localBytes.reset();
  auto uploading = cached(5'000'000);
  uploading.owed = true;
  uploading.owedBytes = 2'000'000;
  auto uploadingNoFigure = uploading;
  uploadingNoFigure.owedBytes.reset();
  auto elsewhereDone = file(4000);
  elsewhereDone.uploadingElsewhere = true;
  // Nothing owed counts as finished and reads 100%, whereas the absent figure in elsewhere below
  // gives the size instead.
  elsewhereDone.owedBytes = 0;
  auto elsewhereQuarter = elsewhereDone;
  // 3000 of 4000 bytes still owed means 1000 sent, hence 25%.
  elsewhereQuarter.owedBytes = 3000;
  auto elsewhere = elsewhereDone;
  elsewhere.owedBytes.reset();
  auto failed = kept(9'000'000);
  failed.resident = false;
  // The failure flag must win over the downloading state that a pinned, non-resident file would
  // otherwise show.
  failed.pinFailed = true;

  const struct {
    FileProviderItem item;
    std::string line;
  } cases[] = {
      {landing, "On this device, saving to the drive (3 MB)"},
      {partly, "Partly on this device: 4 MB of 10 MB"},
      {noneHeld, "Online only (10 MB)"},
      {file(10'000'000), "Online only (10 MB)"},
      {halfDown, "Downloading, 50%"},
      {thirdDown, "Downloading, 33%"},
      {down, "Downloading (1 KB)"},
      {uploading, "Uploading, 2 MB left"},
      {uploadingNoFigure, "Uploading (5 MB)"},
      {elsewhereDone, "Uploading from another device, 100%"},
      {elsewhereQuarter, "Uploading from another device, 25%"},
      {elsewhere, "Uploading from another device (4 KB)"},
      {failed, "Could not download"},
      {kept(1'200'000'000), "Kept offline (1.2 GB)"},
      {cached(512), "On this device (512 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(itemStatusLine(c.item), c.line) << c.line;
}

TEST(MenuTexts, SummaryCountsKindsInTheirOwnOrder) {
  EXPECT_EQ(selectionSummary({}), "");
  // The online only file comes first in the selection but last in the text, which shows that the
  // order comes from the badge list and not from the items.
  EXPECT_EQ(selectionSummary({file(1), kept(1), kept(1)}), "3 items: 2 kept offline, 1 online only");
  EXPECT_EQ(selectionSummary({file(1), file(2)}), "2 items: 2 online only");
}

// The selection is the same in each row, so a changed line can only come from the readiness.
TEST(MenuTexts, StatusLineReadsTheReadiness) {
  const auto one = std::vector<FileProviderItem>{kept(2'000'000)};
  const std::string summary = "Kept offline (2 MB)";
  // The arguments follow this lambda's own order: files, unpinned, incomplete, damaged, missing
  // bytes, complete, cannotVerify.
  auto r = [](uint64_t files, uint64_t unpinned, uint64_t incomplete, uint64_t damaged, uint64_t missing, bool complete,
              bool cannotVerify) {
    app::Readiness out;
    out.files = files;
    out.unpinned = unpinned;
    out.incomplete = incomplete;
    out.damaged = damaged;
    out.missingBytes = missing;
    out.complete = complete;
    out.cannotVerify = cannotVerify;
    return out;
  };
  const struct {
    std::optional<app::Readiness> readiness;
    std::string line;
  } cases[] = {
      {std::nullopt, summary},
      {r(0, 0, 0, 0, 0, false, false), summary},
      {r(10, 1, 0, 2, 0, false, false), summary},  // something not kept offline: the summary stands
      {r(10, 0, 0, 2, 0, false, false), "Could not download: 2 of 10 files failed the offline check"},
      {r(1, 0, 0, 1, 0, false, false), "Could not download: 1 failed the offline check"},
      {r(1, 0, 0, 0, 0, true, false), summary},
      {r(1, 0, 0, 0, 0, true, true), summary + ", but the last check could not read it"},
      {r(1, 0, 1, 0, 700'000, false, false), "Downloading, 700 KB still to fetch (1)"},
      {r(4, 0, 3, 0, 5'000'000, false, false), "Downloading, 5 MB still to fetch (3 of 4 files)"},
  };
  for (const auto& c : cases) EXPECT_EQ(statusLine(one, c.readiness), c.line) << c.line;
}

// Runs each selection through the plan, its title and the uploading line together, because the
// uploading line depends on there being no title.
TEST(MenuTexts, ActionTitlesAndThePlan) {
  auto landing = cached(9'000'000);
  landing.landing = true;
  auto owedKept = kept(3'000'000);
  owedKept.owed = true;
  owedKept.localBytes = 3'000'000;
  // Everything held is still owed, so 3 MB less 3 MB leaves nothing to free, and the owed flag
  // keeps the pin alone from making it a candidate.
  owedKept.owedBytes = 3'000'000;
  auto keptKnown = kept(2'000'000);
  keptKnown.localBytes = 2'000'000;
  auto cachedKnown = cached(1'000'000);
  cachedKnown.localBytes = 1'000'000;
  // Holds nothing locally and still owes 3 MB, so it feeds the uploading line without ever
  // entering a plan.
  auto owedOnline = file(0);
  owedOnline.owed = true;
  owedOnline.owedBytes = 3'000'000;

  // Only the two plain files count, 1,000,000 + 200,000 bytes; the kept and the landing item add
  // nothing.
  EXPECT_EQ(keepOfflineTitle({file(1'000'000), kept(5'000'000), landing, file(200'000)}), "Keep offline (1.2 MB)");

  const struct {
    std::vector<FileProviderItem> items;
    std::optional<FreeUpPlan> plan;
    std::optional<std::string> title, uploading;
  } cases[] = {
      // Nothing kept offline: no plan; bytes still owed say so instead.
      {{cachedKnown}, std::nullopt, std::nullopt, std::nullopt},
      {{owedOnline, file(5)}, std::nullopt, std::nullopt, "Uploading first: 3 MB still to go"},
      // A resident file whose held bytes the listing does not give: no figure.
      {{kept(2'000'000)}, FreeUpPlan{0, true}, "Make Online Only", std::nullopt},
      {{keptKnown, cachedKnown, landing}, FreeUpPlan{3'000'000, false}, "Make Online Only (3 MB)", std::nullopt},
      // Held bytes all still owed: no candidate, adds nothing, makes no plan on its own.
      {{owedKept}, std::nullopt, std::nullopt, "Uploading first: 3 MB still to go"},
      {{owedKept, keptKnown}, FreeUpPlan{2'000'000, false}, "Make Online Only (2 MB)", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(freeUpPlan(c.items), c.plan);
    EXPECT_EQ(freeUpTitle(c.items), c.title);
    EXPECT_EQ(uploadingFirstLine(c.items), c.uploading);
  }
}

}  // namespace
}  // namespace pelk::finder
