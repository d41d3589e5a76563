// The kept-offline list's rules: the header's count and total over every folder whatever the
// filter, which folders a filter leaves, the rows' titles, and the thresholds of the filter field
// and of the scroll area.
#include <gtest/gtest.h>

#include <limits>

#include "app/views/settings/drive/model/kept_list.h"

namespace pelk::app::views {
namespace {

constexpr uint64_t GB = 1000000000;
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

KeptFolder folder(std::string id, std::string name, uint64_t bytes) { return KeptFolder{id, name, bytes, 0, std::nullopt}; }

std::vector<std::string> ids(const std::vector<KeptFolder>& folders) {
  std::vector<std::string> out;
  for (const KeptFolder& f : folders) out.push_back(f.id);
  return out;
}

TEST(KeptList, SummaryCountsEveryFolder) {
  const struct {
    const char* name;
    std::vector<KeptFolder> folders;
    std::string summary;
  } cases[] = {
      {"one folder: the singular", {folder("a", "Raw", 2 * GB)}, "1 folder \u00B7 2 GB"},
      {"two: the plural and their sum", {folder("a", "Raw", 2 * GB), folder("b", "Edit", 500'000'000)},
       "2 folders \u00B7 2.5 GB"},
      {"nothing kept in them", {folder("a", "Raw", 0), folder("b", "Edit", 0)}, "2 folders \u00B7 0 bytes"},
      // Two folders of the most a count holds would wrap a plain sum round to a small figure.
      {"a total past 64 bits stays at the largest signed count", {folder("a", "Raw", kMax), folder("b", "Edit", 5)},
       "2 folders \u00B7 9.22 EB"},
  };
  for (const auto& c : cases) EXPECT_EQ(keptSummary(c.folders), c.summary) << c.name;
}

TEST(KeptList, TotalSaturates) {
  EXPECT_EQ(keptTotal({folder("a", "Raw", kMax - 1), folder("b", "Edit", 2)}), kMax);
  EXPECT_EQ(keptTotal({folder("a", "Raw", 3), folder("b", "Edit", 4)}), 7u);
}

TEST(KeptList, FilterKeepsMatchingFoldersInOrder) {
  const std::vector<KeptFolder> folders{folder("1", "Raw footage", 1), folder("2", "Edits", 1),
                                        folder("3", "raw stills", 1), folder("4", "Ölmalerei", 1),
                                        folder("5", "Two  spaces", 1)};
  const struct {
    const char* name;
    std::string filter;
    std::vector<std::string> ids;
  } cases[] = {
      {"empty: every folder", "", {"1", "2", "3", "4", "5"}},
      {"in capitals it finds lower case", "RAW", {"1", "3"}},
      {"a word inside a name", "still", {"3"}},
      {"letters beyond ASCII fold too", "ölm", {"4"}},
      {"spaces are a filter", " ", {"1", "3", "5"}},
      {"two spaces", "  ", {"5"}},
      {"nothing matches", "zzz", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(visibleFolders(folders, c.filter)), c.ids) << c.name;
}

TEST(KeptList, RowTitleAndThresholds) {
  EXPECT_EQ(keptRowTitle(folder("a", "Raw", 12 * GB)), "\u200E\u2068Raw\u2069 \u00B7 12 GB");
  EXPECT_EQ(keptRowTitle(folder("a", "Raw", kMax)), "\u200E\u2068Raw\u2069 \u00B7 9.22 EB");
  // A right-to-left name keeps the size after it; an override or a line break in a name is shown.
  EXPECT_EQ(keptRowTitle(folder("a", "\u0635\u0648\u0631", 2 * GB)), "\u200E\u2068\u0635\u0648\u0631\u2069 \u00B7 2 GB");
  EXPECT_EQ(keptRowTitle(folder("a", "clip\u202Evom.exe", GB)), "\u200E\u2068clip\\u{202E}vom.exe\u2069 \u00B7 1 GB");
  EXPECT_EQ(keptRowTitle(folder("a", "one\ntwo", GB)), "\u200E\u2068one\\ntwo\u2069 \u00B7 1 GB");
  const struct {
    size_t n;
    bool filter, scrolls;
  } cases[] = {{6, false, false}, {7, false, true}, {8, false, true}, {9, true, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(keptShowsFilter(c.n), c.filter) << c.n;
    EXPECT_EQ(keptScrolls(c.n), c.scrolls) << c.n;
  }
}

}  // namespace
}  // namespace pelk::app::views
