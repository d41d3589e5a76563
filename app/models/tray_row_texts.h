// The texts of the activity tab's rows: a row's title and tooltip, a transfer's "done of size"
// detail, the "and 3 more" under an open group, the words of a summary row, and the button and menu
// title and symbol of each row action (a Linux person reads "Show in Files" for the Part's
// file-manager word).
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/models/transfer.h"

namespace pelk::app::views {

// How many rows an open group lists before the "and N more" line.
inline constexpr size_t kGroupRowsShown = 8;

// The last path component: "a.pdf" of "/Projects/a.pdf".
std::string rowTitle(std::string_view path);
// drive + ": " + path.
std::string rowHelp(std::string_view drive, std::string_view path);
// The done bytes (the size less what is still to move) + " of " + the size.
std::string transferRowDetail(const models::Transfer& row);
// "and 3 more" for a group of 11; none while every row is listed.
std::optional<std::string> moreRowsText(size_t rows);

// A summary row: its accessible label (title + ", " + line), hint and context-menu item.
std::string summaryAccessibleLabel(std::string_view title, std::string_view line);
std::string_view summaryHint(bool open);
std::string_view summaryMenuTitle(bool open);
std::string_view summaryMenuSymbol(bool open);

// "tryAgain", "signIn", "freeUpSpace", "showCopy": how views and handlers name an action.
std::string_view rawValue(models::Transfer::Action action);
std::optional<models::Transfer::Action> transferActionFromRaw(std::string_view raw);
// "Try again", "Sign in", "Free up space", "Show in Files".
std::string_view actionTitle(models::Transfer::Action action);
// "arrow.clockwise", "person.crop.circle", "internaldrive", "macwindow".
std::string_view actionSymbol(models::Transfer::Action action);

// The line over the kept copies of saves that never reached their drive, and its two buttons:
// "2 saves didn’t reach the drive. …", "Keep as recovery copies", "Discard them".
std::string neverLandedLine(size_t copies);
std::string keepBesideTitle(size_t copies);
std::string discardTitle(size_t copies);

}  // namespace pelk::app::views
