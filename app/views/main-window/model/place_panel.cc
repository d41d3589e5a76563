/*
 * Maps a place to its page, then fills in only what that page needs; the other optionals stay
 * none.
 */
#include "app/views/main-window/model/place_panel.h"

#include "app/spine/links/app_move.h"

namespace pelk::app::views {

PlacePage placePage(MWPlace place) {
  switch (place) {
    case MWPlace::links:
      return PlacePage::links;
    case MWPlace::trash:
      return PlacePage::trash;
    // Listed without a default, so compilers can warn when a new place is missing here.
    case MWPlace::team:
    case MWPlace::settings:
    case MWPlace::account:
    case MWPlace::drive:
      break;
  }
  return PlacePage::placesLive;
}

PlacePanel placePanel(MWPlace place, const std::optional<MWDrive>& pageDrive, bool hasTrash) {
  PlacePanel panel;
  panel.page = placePage(place);
  if (panel.page == PlacePage::links) panel.links = linksPageModel(pageDrive);
  if (panel.page == PlacePage::trash && pageDrive && hasTrash) panel.trash = pageDrive;
  return panel;
}

bool offersTakeOver(bool hasTakeOver, const std::optional<std::string>& copyFolder, const std::string& home) {
  // The folder is tested before it is dereferenced; an unknown one gives no offer.
  return hasTakeOver && copyFolder && !spine::AppMove::needsMove(*copyFolder, home);
}

}  // namespace pelk::app::views
