// Which page each place's panel holds; the links page over a drive and over none; the trash page
// only with both a drive and its trash model; and the take-over offered only from a copy that
// needs no move into place.
#include "app/views/main-window/model/place_panel.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

// A mounted drive the cases share; its name is what the links page is expected to show.
MWDrive studio() {
  MWDrive d;
  d.id = "01studio";
  d.name = "Studio";
  d.mounted = true;
  return d;
}

// A drive and a trash model are given in each case, so the place alone decides what the panel
// holds.
TEST(PlacePanel, EachPlaceHoldsItsPageAndOnlyTheLinksAndTrashPlacesTheirStack) {
  const struct {
    MWPlace place;
    PlacePage page;
  } cases[] = {
      {MWPlace::links, PlacePage::links},         {MWPlace::trash, PlacePage::trash},
      {MWPlace::team, PlacePage::placesLive},     {MWPlace::settings, PlacePage::placesLive},
      {MWPlace::account, PlacePage::placesLive},  {MWPlace::drive, PlacePage::placesLive},
  };
  for (const auto& c : cases) {
    const PlacePanel panel = placePanel(c.place, studio(), true);
    // A scoped enum doesn't convert to int by itself, so the cast puts its number in the message;
    // links is 0 and drive 5.
    EXPECT_EQ(panel.page, c.page) << static_cast<int>(c.place);
    // Nothing of the links or the trash page reaches the other places.
    EXPECT_EQ(panel.links.has_value(), c.page == PlacePage::links) << static_cast<int>(c.place);
    // Comparing two booleans catches both a missing trash page and one that strays into another
    // place.
    EXPECT_EQ(panel.trash.has_value(), c.page == PlacePage::trash) << static_cast<int>(c.place);
  }
}

TEST(PlacePanel, TheLinksPageIsThePlaceholderOfThePagesDriveOrOfNone) {
  SharePageModel placeholder;
  placeholder.phase = SharePhase::unavailable;
  placeholder.everyone = false;
  // These are the values of kOpenLinkPolicy, written out field by field: external, audience, no
  // day limit, no password, downloads on.
  placeholder.policy = LinkPolicy{true, LinkAudience::anyone, std::nullopt, false, true};

  // Only the drive's name may differ from the placeholder, since whole models are compared.
  SharePageModel named = placeholder;
  named.drive = "Studio";
  EXPECT_EQ(placePanel(MWPlace::links, studio(), false).links, named) << "the trash model does not matter";
  EXPECT_EQ(placePanel(MWPlace::links, std::nullopt, true).links, placeholder) << "no drive: no drive name";
  EXPECT_TRUE(placePanel(MWPlace::links, std::nullopt, true).links->links.empty());
}

// Two conditions give four combinations, and only a drive with its model shows a page.
TEST(PlacePanel, TheTrashPageNeedsADriveAndItsTrashModel) {
  const struct {
    const char* name;
    std::optional<MWDrive> drive;
    bool hasTrash;
    bool shown;
  } cases[] = {
      {"a drive and its model", studio(), true, true},
      {"a drive without a model: an empty stack", studio(), false, false},
      {"a model but no drive: an empty stack", std::nullopt, true, false},
      {"neither", std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    const PlacePanel panel = placePanel(MWPlace::trash, c.drive, c.hasTrash);
    EXPECT_EQ(panel.page, PlacePage::trash) << c.name;
    // The trash is the very drive handed in, compared as a whole, and none in the other three
    // cases.
    EXPECT_EQ(panel.trash, c.shown ? c.drive : std::nullopt) << c.name;
  }
}

// The folder is judged by whole path parts: /opt/pelkDrive/current lies inside /opt/pelkDrive,
// /opt/pelkDriveOld does not.
TEST(PlacePanel, TheTakeOverIsOfferedOnlyFromACopyThatNeedsNoMove) {
  // A fixed home, not looked up, makes /home/ana/.local/opt count as this person's and
  // /home/ben/.local/opt as another's.
  const std::string home = "/home/ana";
  const struct {
    const char* name;
    bool hasTakeOver;
    std::optional<std::string> copy;
    bool offered;
  } cases[] = {
      {"the system's Applications folder", true, "/opt/pelkDrive", true},
      {"inside it", true, "/opt/pelkDrive/current", true},
      {"the person's Applications folder", true, "/home/ana/.local/opt/pelkDrive", true},
      {"written unevenly", true, "/home/ana//.local/opt/./pelkDrive/", true},
      {"a download must be moved first", true, "/home/ana/Downloads/pelkDrive", false},
      {"a neighbour of the folder's name", true, "/opt/pelkDriveOld", false},
      {"another person's Applications folder", true, "/home/ben/.local/opt/pelkDrive", false},
      {"a copy that cannot say where it is", true, std::nullopt, false},
      {"no take-over to offer", false, "/opt/pelkDrive", false},
  };
  for (const auto& c : cases) EXPECT_EQ(offersTakeOver(c.hasTakeOver, c.copy, home), c.offered) << c.name;
}

}  // namespace
}  // namespace pelk::app::views
