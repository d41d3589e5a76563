// Badges from flags bytes, from folders' items and their own readiness, and their menu symbols.
#include "app/views/palette/model/badge.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelk::app::views {
namespace {

// Builds a folder's figures with the counts in the order files, unpinned, damaged; a `since` of
// nullopt stands for a folder no pass has been made over.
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

// Several rows set more than one bit to pin which wins: 0x1C has 0x10, 0x08 and 0x04 and is
// uploading, so owed bytes beat all being here; 0x2C is failed although 0x08 is set; 0x20 without
// 0x04 is just online only.
TEST(Badge, FromTheFlagsByte) {
  const struct {
    uint8_t flags;
    Badge badge;
  } cases[] = {{0x84, Badge::remoteUpload}, {0x14, Badge::uploading}, {0x1C, Badge::uploading},
               {0x24, Badge::failed},       {0x2C, Badge::failed},    {0x0C, Badge::keptOffline},
               {0x04, Badge::downloading},  {0x08, Badge::onThisMac}, {0x00, Badge::onlineOnly},
               {0x20, Badge::onlineOnly},   {0x01, Badge::onlineOnly}};
  // The cast prints the flags as a number; a uint8_t would be streamed as a character.
  for (const auto& c : cases) EXPECT_EQ(badgeFromFlags(c.flags), c.badge) << int(c.flags);
  EXPECT_EQ(badgeOf(SearchHit{1, 0, 0, 0, 0x01, "Cuts"}), std::nullopt);
  // 0x0D is 0x0C, the kept-offline file's flags below, plus the folder bit 0x01, which alone takes
  // the badge away.
  EXPECT_EQ(badgeOf(SearchHit{1, 0, 0, 0, 0x0D, "Cuts"}), std::nullopt);
  EXPECT_EQ(badgeOf(SearchHit{1, 0, 0, 0, 0x0C, "a.mov"}), Badge::keptOffline);
}

TEST(Badge, RawValuesAreExactAndCaseSensitive) {
  // The round trip also shows that no two badges share a text, since one of them would read back
  // as the other.
  for (Badge b : kAllBadges) EXPECT_EQ(badgeFromRaw(rawValue(b)), b);
  EXPECT_EQ(rawValue(Badge::keptOffline), "pinned");
  EXPECT_EQ(rawValue(Badge::onThisMac), "cached");
  // Near misses: a changed case, the enumerator's name instead of its text, the empty text, and a
  // trailing space that must not be trimmed.
  for (const char* other : {"Pinned", "keptOffline", "", "cloud "}) EXPECT_EQ(badgeFromRaw(other), std::nullopt) << other;
}

TEST(Badge, FolderBadgesAndTheFoldersOwnReadiness) {
  using V = std::vector<Badge>;
  EXPECT_EQ(folderBadge(V{}), std::nullopt);
  // The winner is listed second in both of these, so rank decides and not position.
  EXPECT_EQ(folderBadge(V{Badge::failed, Badge::uploading}), Badge::uploading);
  EXPECT_EQ(folderBadge(V{Badge::downloading, Badge::failed}), Badge::failed);
  EXPECT_EQ(folderBadge(V{Badge::keptOffline, Badge::inUse, Badge::remoteUpload}), std::nullopt);

  // The one set of figures here that yields kept offline. The others change figures to reach
  // another verdict: with files at 0 there is no verdict, so online only stays as it is while kept
  // offline drops to on this device.
  const Readiness whole = kept(3, 0, 0, true, false, 12.0);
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

// The columns hang together: a menu symbol ending in ".circle" goes with a ring, and ink equal to
// tint goes with outlined. A new badge needs a row that keeps to both.
TEST(Badge, SymbolsTintsAndRings) {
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

}  // namespace
}  // namespace pelk::app::views
