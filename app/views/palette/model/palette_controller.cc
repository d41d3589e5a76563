#include "app/views/palette/model/palette_controller.h"

namespace pelk::app::views {

PaletteController::PaletteController() : log_(desktop::appLogger("host")) {}

void PaletteController::show() {
  if (said_) return;
  said_ = true;
  log_.log("no palette");
}

}  // namespace pelk::app::views
