// What the panel of a place of the main window holds. The links and the trash places each hold
// their page in a stack (leading, 24 apart): the links page of the page's drive, and that drive's
// trash page, which needs both a drive and the drive's trash model and is left out — an empty
// stack — without either. The team, settings, account and drive places hold the places' live page,
// which is offered the take-over of the agents only when this copy of the application needs no
// move into place first.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>
#include <string>

#include "app/models/mw_drive.h"
#include "app/views/main-window/model/mw_route.h"
#include "app/views/main-window/model/share_page_model.h"

namespace pelk::app::views {

enum class PlacePage { links, trash, placesLive };

PlacePage placePage(MWPlace place);

struct PlacePanel {
  PlacePage page = PlacePage::placesLive;
  // The links place's page.
  std::optional<SharePageModel> links;
  // The drive whose trash page the trash place's stack holds; none: the stack is empty.
  std::optional<MWDrive> trash;
  bool operator==(const PlacePanel&) const = default;
};

// The panel of `place` over the page's drive; `hasTrash`: the window has that drive's trash model.
PlacePanel placePanel(MWPlace place, const std::optional<MWDrive>& pageDrive, bool hasTrash);

// The place pages get the take-over when the application has one and this copy (its installed
// folder, none when unknown) stands in an Applications folder of `home`.
bool offersTakeOver(bool hasTakeOver, const std::optional<std::string>& copyFolder, const std::string& home);

}  // namespace pelk::app::views
