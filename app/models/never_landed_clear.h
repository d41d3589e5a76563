// The one clear of the copies of saves that never landed, as both lists of transfer rows (the
// tray's activity tab and the window's transfers tray) carry it out: the button's raw choice
// ("keepBeside" or "discard") over the copies the rows last listed, said in the log with each copy
// that could not be cleared.
//
// Thread-safety: file work on the caller's thread.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "app/models/transfer.h"
#include "app/spine/landings/clear_never_landed.h"

namespace pelk::app::views {

// "keepBeside" and "discard"; none for any other word.
std::optional<ClearChoice> clearChoiceFromRaw(std::string_view raw);

// Clears the never-landed copies among the rows' landings; an unknown choice does nothing.
void clearListedNeverLanded(const std::vector<models::Transfer>& rows, std::string_view raw);

}  // namespace pelk::app::views
