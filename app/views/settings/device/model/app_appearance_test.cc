// The stored appearance read back, the texts made into appearances, and applying one setting the
// whole application's look.
#include "app/views/settings/device/model/app_appearance.h"

#include <gtest/gtest.h>

#include "app/design/appearance.h"
#include "platform/desktop/defaults.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

using A = AppAppearance;

// Matching is exact, with no trimming and no case folding, so "Dark" and " light" both read as
// system.
TEST(AppAppearance, StoredTextReadsLightAndDarkAndEverythingElseAsSystem) {
  const struct {
    std::optional<std::string> stored;
    A::Case read;
  } cases[] = {
      {"light", A::light}, {"dark", A::dark}, {"system", A::system}, {std::nullopt, A::system},
      {"Dark", A::system}, {"sepia", A::system}, {"", A::system},    {" light", A::system},
  };
  // The fallback text "(none)" lets a failure on the case without a stored value name itself, as
  // an empty optional holds nothing to print.
  for (const auto& c : cases) EXPECT_EQ(A::fromStored(c.stored).value, c.read) << c.stored.value_or("(none)");
}

TEST(AppAppearance, StoredReadsTheDefaultsKeyWhateverItHolds) {
  pelk::testing::TempDir dir;
  desktop::Defaults defaults(dir.join("defaults.json"));
  // Nothing has been set under the key yet, so this is the missing-value case.
  EXPECT_EQ(A::stored(defaults).value, A::system);
  ASSERT_TRUE(defaults.set("appearance", std::string("dark")).ok());
  EXPECT_EQ(A::stored(defaults).value, A::dark);
  // A key of another type is no text.
  ASSERT_TRUE(defaults.set("appearance", true).ok());
  // Reading system here also shows that the dark set earlier does not linger once a boolean
  // replaces it.
  EXPECT_EQ(A::stored(defaults).value, A::system);
}

TEST(AppAppearance, OnlyTheThreeTextsMakeAnAppearanceAndEachHasItsLabel) {
  // ASSERT rather than EXPECT: the loop below indexes three elements, so a shorter list has to end
  // the test first.
  ASSERT_EQ(A::all().size(), 3u);
  const char* labels[] = {"Match the system", "Light", "Dark"};
  const char* texts[] = {"system", "light", "dark"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(A::all()[i].text(), texts[i]);
    EXPECT_EQ(A::all()[i].label(), labels[i]);
    EXPECT_EQ(A::fromText(texts[i]), A::all()[i]);
  }
  for (const char* other : {"", "Light", "auto", "systemx"}) EXPECT_EQ(A::fromText(other), std::nullopt) << other;
}

TEST(AppAppearance, ApplyingSetsTheApplicationsLookAndSystemClearsIt) {
  design::Appearance* look = design::Appearance::instance();
  // With the desktop held light, dark() can turn true below only through the applied choice.
  look->setSystemDark(false);
  A{A::dark}.apply();
  EXPECT_EQ(look->applied(), design::Appearance::Dark);
  EXPECT_TRUE(look->dark());
  A{A::light}.apply();
  EXPECT_FALSE(look->dark());
  // The desktop goes dark while light is still applied, so the last dark() check passes only if
  // system really hands the look back.
  look->setSystemDark(true);
  A::fromStored("sepia").apply();
  EXPECT_EQ(look->applied(), design::Appearance::System);
  EXPECT_TRUE(look->dark());  // the desktop's look again
  // The instance outlives this test, so the desktop reading set here is taken away again.
  look->setSystemDark(std::nullopt);
}

}  // namespace
}  // namespace pelk::app::views
