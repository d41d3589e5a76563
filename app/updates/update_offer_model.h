// UpdateOfferModel: the update on offer as the tray's banner and the main window show it. With no
// update feed in this build there is no surface to show, so the banner takes no room; the What's
// New sheet and the banner's menu are still the model's to open and close.
//
// Ownership and threads: AppState makes one and keeps it for the life of the process; GUI thread.
#pragma once

#include <optional>

namespace pelk::app::updates {

// Which of the banner's menus is open.
enum class UpdateMenu { none, presets, pick };

// What the banner shows of an offer; the surfaces join with the updates subsystem.
struct UpdateSurface {
  bool operator==(const UpdateSurface&) const = default;
};

class UpdateOfferModel {
 public:
  // The surface to show now: none, since nothing is ever on offer here.
  std::optional<UpdateSurface> visibleSurface() const { return std::nullopt; }

  bool sheetOpen() const { return sheet_open_; }
  void setSheetOpen(bool open) { sheet_open_ = open; }
  UpdateMenu menu() const { return menu_; }
  void setMenu(UpdateMenu menu) { menu_ = menu; }

 private:
  bool sheet_open_ = false;
  UpdateMenu menu_ = UpdateMenu::none;
};

}  // namespace pelk::app::updates
