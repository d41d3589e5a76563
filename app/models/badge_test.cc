// Badges from flags bytes, from listed items, from folders' items and their own readiness, their menu
// symbols, and the file manager's emblems with their progress steps.
#include "app/models/badge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace pelk::app::views {
namespace {

// The arguments follow the order in which readinessBadge weighs the figures. An empty since stands
// for a daemon that has made no pass.
Readiness kept(uint64_t files, uint64_t unpinned, uint64_t damaged, bool complete, bool cannotVerify,
               std::optional<double> since) {
  Readiness r;
  r.files = files;
  r.unpinned = unpinned;
  r.damaged = damaged;
  r.complete = complete;
  r.cannotVerify = cannotVerify;
  r.sinceLastPass = since;
  return r;
}

// Combined bits pin down the precedence: 0x1C has the owing bit on top of kept and all here, 0x2C
// a failure on top of both, and 0x20 a failure without the kept bit, which must not count.
TEST(Badge, FromTheFlagsByte) {
  const struct {
    uint8_t flags;
    Badge badge;
  } cases[] = {{0x84, Badge::remoteUpload}, {0x14, Badge::uploading}, {0x1C, Badge::uploading},
               {0x24, Badge::failed},       {0x2C, Badge::failed},    {0x0C, Badge::keptOffline},
               {0x04, Badge::downloading},  {0x08, Badge::onThisMac}, {0x00, Badge::onlineOnly},
               {0x20, Badge::onlineOnly},   {0x01, Badge::onlineOnly}};
  // A uint8_t streams as a character, so the cast makes a failing row print its number.
  for (const auto& c : cases) EXPECT_EQ(badgeFromFlags(c.flags), c.badge) << int(c.flags);
  EXPECT_EQ(badgeOf(SearchHit{1, 0, 0, 0, 0x01, "Cuts"}), std::nullopt);
  // 0x0D is the 0x0C of the next hit plus the folder bit, so that bit alone turns kept offline
  // into none.
  EXPECT_EQ(badgeOf(SearchHit{1, 0, 0, 0, 0x0D, "Cuts"}), std::nullopt);
  EXPECT_EQ(badgeOf(SearchHit{1, 0, 0, 0, 0x0C, "a.mov"}), Badge::keptOffline);
}

TEST(Badge, RawValuesAreExactAndCaseSensitive) {
  for (Badge b : kAllBadges) EXPECT_EQ(badgeFromRaw(rawValue(b)), b);
  EXPECT_EQ(rawValue(Badge::keptOffline), "pinned");
  EXPECT_EQ(rawValue(Badge::onThisMac), "cached");
  // Near misses: wrong case, the enumerator's own name, an empty text and a trailing space.
  for (const char* other : {"Pinned", "keptOffline", "", "cloud "}) EXPECT_EQ(badgeFromRaw(other), std::nullopt) << other;
}

TEST(Badge, FolderBadgesAndTheFoldersOwnReadiness) {
  using V = std::vector<Badge>;
  EXPECT_EQ(folderBadge(V{}), std::nullopt);
  EXPECT_EQ(folderBadge(V{Badge::failed, Badge::uploading}), Badge::uploading);
  EXPECT_EQ(folderBadge(V{Badge::downloading, Badge::failed}), Badge::failed);
  // None of these three is in folderBadge's priority list; in particular, another device's upload
  // does not make the folder uploading.
  EXPECT_EQ(folderBadge(V{Badge::keptOffline, Badge::inUse, Badge::remoteUpload}), std::nullopt);

  // Passes each check in readinessBadge and so yields kept offline; rows below spoil one or more
  // figures to reach the earlier returns.
  const Readiness whole = kept(3, 0, 0, true, false, 12.0);
  // The rows follow withFolderPin's order of decisions. Online only with whole rises to kept
  // offline, but failed with whole stays failed because it returns before the readiness is read.
  // With files 0 the readiness gives no badge, so online only stays while kept offline drops to on
  // this device. In kept(3, 1, 3, ...) the unpinned file hides the damage; were damaged tested
  // first, that row would give failed.
  const struct {
    Badge badge;
    std::optional<Readiness> readiness;
    Badge expected;
  } cases[] = {
      {Badge::keptOffline, std::nullopt, Badge::onThisMac},
      {Badge::onThisMac, std::nullopt, Badge::onThisMac},
      {Badge::onlineOnly, std::nullopt, Badge::onlineOnly},
      {Badge::onlineOnly, whole, Badge::keptOffline},
      {Badge::uploading, kept(3, 0, 2, true, false, 1.0), Badge::uploading},
      {Badge::failed, whole, Badge::failed},
      {Badge::onlineOnly, kept(0, 0, 0, true, false, 1.0), Badge::onlineOnly},
      {Badge::keptOffline, kept(0, 0, 0, true, false, 1.0), Badge::onThisMac},
      {Badge::keptOffline, kept(3, 1, 3, true, false, 1.0), Badge::onThisMac},  // unpinned comes first
      {Badge::onThisMac, kept(3, 0, 1, true, false, 1.0), Badge::failed},
      {Badge::onThisMac, kept(3, 0, 0, false, false, 1.0), Badge::downloading},
      {Badge::keptOffline, kept(3, 0, 0, true, true, 1.0), Badge::onThisMac},
      {Badge::keptOffline, kept(3, 0, 0, true, false, std::nullopt), Badge::onThisMac},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withFolderPin(c.badge, c.readiness), c.expected) << int(c.badge) << " " << c.readiness.has_value();
  }
}

TEST(Badge, SymbolsTintsAndRings) {
  // The symbol column is the menu symbol and image the plain one; they differ in exactly the rows
  // where ring is true. The outlined rows expect the same token for tint and ink.
  const struct {
    Badge badge;
    const char* symbol;
    const char* image;
    const char* tint;
    const char* ink;
    bool ring;
    bool outlined;
  } cases[] = {
      {Badge::keptOffline, "checkmark.circle", "checkmark", "residencyKeptOffline", "residencyKeptOfflineInk", true, false},
      {Badge::onThisMac, "checkmark", "checkmark", "residencyOnThisMac", "residencyOnThisMac", false, true},
      {Badge::onlineOnly, "cloud", "cloud", "residencyOnlineOnly", "residencyOnlineOnly", false, true},
      {Badge::downloading, "arrow.down.circle", "arrow.down", "residencyDownloading", "residencyDownloadingInk", true,
       false},
      {Badge::uploading, "arrow.up.circle", "arrow.up", "transferUploading", "transferUploadingInk", true, false},
      {Badge::failed, "exclamationmark.triangle", "exclamationmark.triangle", "transferFailed", "transferFailedInk", false,
       false},
      {Badge::inUse, "lock", "lock", "activityInUse", "activityInUseInk", false, false},
      {Badge::remoteUpload, "arrow.up.circle", "arrow.up", "transferUploading", "transferUploadingInk", true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(menuSymbol(c.badge), c.symbol);
    EXPECT_EQ(imageSymbol(c.badge), c.image) << c.symbol;
    EXPECT_EQ(tint(c.badge), c.tint) << c.symbol;
    EXPECT_EQ(ink(c.badge), c.ink) << c.symbol;
    EXPECT_EQ(hasRing(c.badge), c.ring) << c.symbol;
    EXPECT_EQ(outlined(c.badge), c.outlined) << c.symbol;
  }
}

// Builds an item from space-separated words, each setting one field. An unknown word is ignored
// without a failure, so a misspelt one leaves its field at the default. Identifier, name and size
// take no part in the badge.
FileProviderItem itemWith(const std::string& flags) {
  FileProviderItem i;
  i.identifier = "5";
  i.name = "a.mov";
  i.size = 1000;
  for (size_t at = 0; at < flags.size();) {
    // For the last word find gives npos, which min turns into the length. In "pinned resident" the
    // words span 0 to 6 and 7 to 15, then at becomes 16 and the loop ends. An empty text never
    // enters it.
    const size_t end = std::min(flags.find(' ', at), flags.size());
    const std::string f = flags.substr(at, end - at);
    at = end + 1;
    if (f == "pinned") i.pinned = true;
    if (f == "resident") i.resident = true;
    if (f == "owed") i.owed = true;
    if (f == "landing") i.landing = true;
    if (f == "pinFailed") i.pinFailed = true;
    if (f == "elsewhere") i.uploadingElsewhere = true;
    // Set explicitly to 0 to tell it apart from an absent value; both must count as nothing owed.
    if (f == "owedBytes0") i.owedBytes = 0;
    if (f == "owedBytes1") i.owedBytes = 1;
  }
  return i;
}

TEST(Badge, OfAnItem) {
  // The "owed pinned resident" row has an upload beat kept offline, and "elsewhere owed" has
  // another device's upload beat this one's.
  const struct {
    const char* flags;
    Badge badge;
  } cases[] = {
      {"", Badge::onlineOnly},
      {"resident", Badge::onThisMac},
      {"pinned", Badge::downloading},
      {"pinned resident", Badge::keptOffline},
      {"pinned resident pinFailed", Badge::failed},
      {"pinned pinFailed", Badge::failed},
      {"resident pinFailed", Badge::onThisMac},  // a failure counts only for a kept item
      {"owedBytes0", Badge::onlineOnly},
      {"owedBytes1", Badge::uploading},
      {"owed pinned resident", Badge::uploading},
      {"landing", Badge::uploading},
      {"elsewhere owed", Badge::remoteUpload},
      {"elsewhere pinned resident", Badge::remoteUpload},
  };
  for (const auto& c : cases) EXPECT_EQ(badgeOf(itemWith(c.flags)), c.badge) << c.flags;
}

TEST(Badge, ProgressSteps) {
  // 99 of 1000 is still tenth 0 and 100 is tenth 1. UINT64_MAX / 2 falls just short of half of
  // UINT64_MAX, so its tenth is 4; a product kept in 64 bits would wrap and give 0.
  const struct {
    std::optional<uint64_t> part;
    uint64_t total;
    const char* identifier;
  } cases[] = {
      {250, 1000, "downloading-2"}, {999, 1000, "downloading-9"}, {0, 1000, "downloading-0"},
      {99, 1000, "downloading-0"},  {100, 1000, "downloading-1"}, {900, 1000, "downloading-9"},
      {1000, 1000, "downloading-9"}, {5000, 1000, "downloading-9"}, {std::nullopt, 1000, "downloading"},
      {250, 0, "downloading"},
      // Neither factor may overflow on the way to the tenth.
      {UINT64_MAX - 1, UINT64_MAX, "downloading-9"}, {UINT64_MAX / 2, UINT64_MAX, "downloading-4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progressIdentifier("downloading", c.part, c.total), c.identifier)
        << c.part.value_or(0) << "/" << c.total;
  }
}

TEST(Badge, TheEmblemsOfTheFileManager) {
  const auto& all = badgeEmblems();
  // Stops the test on a wrong size, since the checks below index up to 37.
  ASSERT_EQ(all.size(), 38u);
  const std::vector<std::pair<std::string, std::string>> bases = {
      {"pinned", "Kept offline"},  {"cached", "On this device"},        {"cloud", "Online only"},
      {"downloading", "Downloading"}, {"uploading", "Uploading"},       {"failed", "Could not download"},
      {"inUse", "In use"},         {"remoteUpload", "Uploading from another device"}};
  for (size_t i = 0; i < bases.size(); ++i) {
    EXPECT_EQ(all[i].identifier, bases[i].first);
    EXPECT_EQ(all[i].label, bases[i].second);
    EXPECT_EQ(all[i].badge, kAllBadges[i]);
    EXPECT_FALSE(all[i].step);
    EXPECT_EQ(badgeFromRaw(all[i].identifier), kAllBadges[i]);
  }
  // A step sits at 8 + 10 * group + step, with downloading, uploading and remoteUpload as groups
  // 0, 1 and 2: 37 is 8 + 20 + 9, the last entry.
  const struct {
    size_t at;
    const char* identifier;
    const char* label;
  } steps[] = {{8, "downloading-0", "Downloading, 0%"},
               {11, "downloading-3", "Downloading, 30%"},
               {17, "downloading-9", "Downloading, 90%"},
               {18, "uploading-0", "Uploading, 0%"},
               {28, "remoteUpload-0", "Uploading from another device, 0%"},
               {37, "remoteUpload-9", "Uploading from another device, 90%"}};
  for (const auto& c : steps) {
    EXPECT_EQ(all[c.at].identifier, c.identifier);
    EXPECT_EQ(all[c.at].label, c.label);
    EXPECT_TRUE(hasProgressSteps(all[c.at].badge));
    // A step identifier is no base badge: it reads as none.
    EXPECT_FALSE(badgeFromRaw(c.identifier));
  }
  std::vector<std::string> ids;
  for (const BadgeEmblem& e : all) ids.push_back(e.identifier);
  // adjacent_find compares neighbours only, so equal identifiers must first be brought together by
  // sorting.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

}  // namespace
}  // namespace pelk::app::views
