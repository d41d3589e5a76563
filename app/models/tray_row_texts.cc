/*
 * Builds the strings of the activity tab's rows from their arguments, with no state but a constant
 * table. That table holds the raw name, title and symbol of each action and is read in both
 * directions, so a name from rawValue turns back into the same action in transferActionFromRaw.
 */
#include "app/models/tray_row_texts.h"

#include <algorithm>

#include "app/models/transfer_rows.h"
#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::views {

using models::Transfer;

std::string rowTitle(std::string_view path) { return models::lastPathComponent(path); }

std::string rowHelp(std::string_view drive, std::string_view path) {
  return std::string(drive) + ": " + std::string(path);
}

std::string transferRowDetail(const Transfer& row) {
  // Capped at the size so the unsigned subtraction cannot wrap; a row with more left than its size
  // reads as 0 done.
  const uint64_t done = row.size - std::min(row.size, row.bytesLeft());
  return byteCountText(done) + " of " + byteCountText(row.size);
}

std::optional<std::string> moreRowsText(size_t rows) {
  // Also guards the subtraction below: 8 rows give no text, 9 give "and 1 more".
  if (rows <= kGroupRowsShown) return std::nullopt;
  return "and " + std::to_string(rows - kGroupRowsShown) + " more";
}

std::string summaryAccessibleLabel(std::string_view title, std::string_view line) {
  return std::string(title) + ", " + std::string(line);
}

std::string_view summaryHint(bool open) { return open ? "Hides the files" : "Shows the files"; }
std::string_view summaryMenuTitle(bool open) { return open ? "Hide files" : "Show files"; }
std::string_view summaryMenuSymbol(bool open) { return open ? "eye.slash" : "eye"; }

namespace {

struct ActionWords {
  Transfer::Action action;
  std::string_view raw;
  std::string_view title;
  std::string_view symbol;
};

// The raw names must stay distinct, since transferActionFromRaw takes the first match, and the
// first entry doubles as the fallback of wordsOf.
constexpr ActionWords kActions[] = {
    {Transfer::Action::tryAgain, "tryAgain", "Try again", "arrow.clockwise"},
    {Transfer::Action::signIn, "signIn", "Sign in", "person.crop.circle"},
    {Transfer::Action::freeUpSpace, "freeUpSpace", "Free up space", "internaldrive"},
    {Transfer::Action::showCopy, "showCopy", "Show in Files", "macwindow"},
};

const ActionWords& wordsOf(Transfer::Action action) {
  for (const ActionWords& w : kActions) {
    if (w.action == action) return w;
  }
  // Reached only by an action without an entry, which then reads as tryAgain; a new action needs
  // its own entry in kActions.
  return kActions[0];
}

}  // namespace

std::string_view rawValue(Transfer::Action action) { return wordsOf(action).raw; }
std::string_view actionTitle(Transfer::Action action) { return wordsOf(action).title; }
std::string_view actionSymbol(Transfer::Action action) { return wordsOf(action).symbol; }

// Needs an exact match, including case, and unlike wordsOf has no fallback: an unknown name gives
// none.
std::optional<Transfer::Action> transferActionFromRaw(std::string_view raw) {
  for (const ActionWords& w : kActions) {
    if (w.raw == raw) return w.action;
  }
  return std::nullopt;
}

// Only 1 takes the singular, so 0 would read "0 saves"; the button titles below split on the same
// test and agree with this line.
std::string neverLandedLine(size_t copies) {
  if (copies == 1) {
    return "1 save didn\u2019t reach the drive. The app that made it was never told it was saved, so save it again "
           "there if you still need it. Its copy stays on this device until you choose.";
  }
  return std::to_string(copies) +
         " saves didn\u2019t reach the drive. The apps that made them were never told they were saved, so save them "
         "again there if you still need them. Their copies stay on this device until you choose.";
}

std::string keepBesideTitle(size_t copies) { return copies == 1 ? "Keep as a recovery copy" : "Keep as recovery copies"; }

std::string discardTitle(size_t copies) { return copies == 1 ? "Discard it" : "Discard them"; }

}  // namespace pelk::app::views
