// The names retention lets go early: autosave rotations, autosave folders and bundles, and the
// files of applications' disk caches.
#include "daemon/core/index/retain/autosave.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pelk::retain {
namespace {

std::string key(std::string folder_path, std::string folder, std::string prefix, std::string tail) {
  return folder_path + '\0' + folder + '\0' + prefix + '\0' + tail;
}

const std::string kPremiere = "Adobe Premiere Pro Auto-Save";
const std::string kAfterEffects = "Adobe After Effects Auto-Save";

TEST(AutosaveRotation, KeysGroupTheAutosavesOfOneProjectInOneFolder) {
  const std::string x = "/x/" + kPremiere;
  const std::string ae = "/x/" + kAfterEffects;
  struct Case {
    std::string path;
    std::optional<std::string> key;
  };
  const Case cases[] = {
      // Two time stamps of one project share a key; the same name in another folder does not.
      {x + "/Film-2024-05-01_10-00-00.prproj", key(x, kPremiere, "Film", "")},
      {x + "/Film-2024-05-01_10-30-00.prproj", key(x, kPremiere, "Film", "")},
      {"/y/" + kPremiere + "/Film-2024-05-01_10-00-00.prproj", key("/y/" + kPremiere, kPremiere, "Film", "")},
      // What follows the stamp is a rotation of its own.
      {x + "/Film-2024-05-01_10-00-00-2.prproj", key(x, kPremiere, "Film", "2")},
      // The rightmost stamp decides.
      {x + "/Cut-2024-01-01_00-00-00-2024-05-01_10-00-00.prproj",
       key(x, kPremiere, "Cut-2024-01-01_00-00-00", "")},
      // A stamp followed by a lone dash is no stamp; the counter fallback does not take it either.
      {x + "/Film-2024-05-01_10-00-00-.prproj", std::nullopt},
      // A counter instead of a stamp, up to nine digits.
      {x + "/Film-12.prproj", key(x, kPremiere, "Film", "")},
      {x + "/Film-123456789.prproj", key(x, kPremiere, "Film", "")},
      {x + "/Film-1234567890.prproj", std::nullopt},
      {x + "/Film-12a.prproj", std::nullopt},
      {x + "/Film.prproj", std::nullopt},
      // A stamp with no project in front gives no key, and the counter fallback is not tried.
      {x + "/-2024-05-01_10-00-00.prproj", std::nullopt},
      {x + "/-12.prproj", std::nullopt},
      {x + "/Film-2024-05-01_10-00-00.PRPROJ", std::nullopt},
      // After Effects counts its autosaves.
      {ae + "/Comp auto-save 3.aep", key(ae, kAfterEffects, "Comp", "")},
      {ae + "/Comp auto-save 2 auto-save 17.aep", key(ae, kAfterEffects, "Comp auto-save 2", "")},
      {ae + "/Comp auto-save .aep", std::nullopt},
      {ae + "/Comp auto-save 1234567890.aep", std::nullopt},
      {ae + "/ auto-save 3.aep", std::nullopt},
      // Each editor's names count only in its own folder, and only folders spelled exactly.
      {ae + "/Film-2024-05-01_10-00-00.prproj", std::nullopt},
      {x + "/Comp auto-save 3.aep", std::nullopt},
      {"/x/adobe premiere pro auto-save/Film-12.prproj", std::nullopt},
      {"/x/" + kPremiere + "/sub/Film-12.prproj", std::nullopt},
      {"Film-12.prproj", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(autosave_rotation(c.path), c.key) << c.path;
    EXPECT_EQ(is_rotation(c.path), c.key.has_value()) << c.path;
  }
}

TEST(AutosaveNames, AutosaveFoldersBundlesAndCacheFiles) {
  struct Case {
    std::string path;
    bool autosave;
    bool cache;
  };
  const Case cases[] = {
      {"/x/" + kPremiere + "/Film-12.prproj", true, false},
      {"/x/" + kAfterEffects + "/deep/Comp auto-save 3.aep", true, false},
      // Only folders on the path count, spelled exactly.
      {"/x/" + kPremiere, false, false},
      {"/x/" + kAfterEffects, false, false},
      {"/x/ADOBE PREMIERE PRO AUTO-SAVE/Film-12.prproj", false, false},
      {"/a/My.fcpbundle/b", true, false},
      {"/a/.fcpbundle/b", false, false},
      {"/a/My.fcpbundle", false, false},
      // Cache folders hold cache files, but never project documents.
      {"/a/Disk Cache - Media.noindex/x.bin", false, true},
      {"/a/Disk Cache - Media.noindex/deep/x", false, true},
      {"/a/Disk Cache - Media.noindex/edit.PRPROJ", false, false},
      {"/a/Disk Cache - Media.noindex/cut.psd", false, false},
      {"/a/Disk Cache - Media.noindex/cut.psd.tmp", false, true},
      {"/a/Disk Cache - .noindex/x.bin", false, false},
      {"/a/Disk Cache - Media.noindex", false, false},
      {"/a/disk cache - Media.noindex/x.bin", false, false},
      {"/My.fcpbundle/Disk Cache - Render.noindex/frame.bin", true, true},
      {"Disk Cache - Media.noindex", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_autosave_path(c.path), c.autosave) << c.path;
    EXPECT_EQ(is_app_cache_path(c.path), c.cache) << c.path;
  }
}

}  // namespace
}  // namespace pelk::retain
