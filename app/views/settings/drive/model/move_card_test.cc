// The move card's view of each state of a move, word for word, with its bar and its buttons; the
// figures at their edges (more room than needed, a total of 0, more moved than announced, counts
// past 64-bit signed), the minutes and saves in the singular, and the away sentence's two forms.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/views/settings/drive/model/move_card.h"

namespace pelk::app::views {
namespace {

namespace Move = models::Move;
using models::MoveState;

// Unsigned and 64 bits wide, so products such as 10 * GB in the tables are worked out in uint64_t,
// as the byte counts need.
constexpr uint64_t GB = 1'000'000'000;
// Fits uint64_t, whose largest value is about 18.4 * 10^18, but is about twice the largest
// int64_t. Rows that use it expect "9.22 EB", the signed maximum: the shown figure stops there and
// neither turns negative nor reads 18 EB.
constexpr uint64_t kPastSigned = 18'000'000'000'000'000'000ull;  // above the largest int64

// Shared by the rows where the chosen disk can't take the files or the move failed. It carries the
// same action as kClose, so only the label tells the two apart, and a comparison of actions alone
// would not notice a mix-up.
const MoveButton kChooseAnother{MoveAction::forget, "Choose another disk", false};
const MoveButton kClose{MoveAction::forget, "Close", false};
const MoveButton kCancelMove{MoveAction::cancelMove, "Cancel move", false};
// The title expected for every state in the table except the away ones, which expect "Where it's
// kept". The apostrophe is the curly U+2019, so a straight one in the view's text fails the
// comparison.
const std::string kMoving = "Moving this drive\u2019s files";

// Builds an expected card on one row. Title and line are both strings, and spinner and figures
// both bools, so swapping either pair still compiles and shows up only as a failing row.
MoveCard card(std::string title, bool spinner, std::string line, bool figures, std::optional<MoveMeter> meter,
              std::optional<MoveNotice> notice, std::vector<MoveButton> buttons) {
  return MoveCard{std::move(title), spinner, std::move(line), figures, meter, std::move(notice), std::move(buttons)};
}
// The tone is part of what is compared: the same words in another tone fail. The quiet tone is
// used in one row only, which builds its notice in place.
MoveNotice warning(std::string text) { return MoveNotice{std::move(text), NoticeTone::warning}; }
MoveNotice success(std::string text) { return MoveNotice{std::move(text), NoticeTone::success}; }

// Compares whole cards, so a row also holds what must be absent: a settled cancel has no bar
// although 4 of 4 GB are back, and a ready move with an empty note has no notice. Bars are done
// over total: 2 of 8 GB gives 0.25, 6 of 8 gives 0.75. The bar's last flag is true while files
// move or go back, and false for the paused move, whose source is away. That row also gains a "Let
// go of Old" button before "Cancel move".
TEST(MoveCard, EachStatesView) {
  // Each row pairs a state with the full card it must give. The name is there for the failure
  // message only. Button order matters, because the lists are compared element by element.
  const struct {
    const char* name;
    MoveState state;
    MoveCard card;
  } cases[] = {
      {"checking", Move::Checking{"Spare"},
       card(kMoving, true, "Checking Spare. Nothing moves until you say so.", false, std::nullopt, std::nullopt, {})},
      {"not enough space", Move::NotEnoughSpace{"Spare", 10 * GB, 8 * GB},
       card(kMoving, false, "", false, std::nullopt,
            warning("Spare has 8 GB free for PELK DRIVE, and Footage keeps 10 GB offline. Free up 2 GB on Spare, or "
                    "choose another disk."),
            {kChooseAnother})},
      {"unsupported", Move::Unsupported{"Stick", "Stick is formatted as exFAT. Choose a disk formatted as ext4."},
       card(kMoving, false, "", false, std::nullopt,
            warning("Stick is formatted as exFAT. Choose a disk formatted as ext4."), {kChooseAnother})},
      {"needs permission", Move::NeedsPermission{"Spare"},
       card(kMoving, false, "", false, std::nullopt,
            warning("PELK DRIVE needs permission to write to Spare. Make it writable for you, then check again."),
            {{MoveAction::checkAgain, "Check again", true}})},
      {"ready", Move::Ready{"Spare", 7 * GB, ""},
       card(kMoving, false, "Ready. 7 GB moves to Spare. Footage keeps working while it moves.", false, std::nullopt,
            std::nullopt,
            {{MoveAction::forget, "Keep files where they are", false}, {MoveAction::move, "Move to Spare", true}})},
      {"ready with a note", Move::Ready{"Spare", 7 * GB, "Spare is slower than this device\u2019s own disk."},
       card(kMoving, false, "Ready. 7 GB moves to Spare. Footage keeps working while it moves.", false, std::nullopt,
            MoveNotice{"Spare is slower than this device\u2019s own disk.", NoticeTone::quiet},
            {{MoveAction::forget, "Keep files where they are", false}, {MoveAction::move, "Move to Spare", true}})},
      {"moving with minutes", Move::Moving{"Spare", 2 * GB, 8 * GB, 12, std::nullopt, std::nullopt},
       card(kMoving, false,
            "Moving to Spare. 2 GB of 8 GB moved. About 12 minutes left. Footage keeps working while it moves.", true,
            MoveMeter{0.25, MoveTint::onThisMac, true}, std::nullopt, {kCancelMove})},
      {"moving paused, its source away",
       Move::Moving{"Spare", 6 * GB, 8 * GB, std::nullopt,
                    "Paused. Plug in Old to finish moving the files still on it.", "Old"},
       card(kMoving, false, "Moving to Spare. 6 GB of 8 GB moved. Footage keeps working while it moves.", true,
            MoveMeter{0.75, MoveTint::onThisMac, false},
            warning("Paused. Plug in Old to finish moving the files still on it."),
            {{MoveAction::letGo, "Let go of Old", false}, kCancelMove})},
      {"cancelled, going back", Move::Cancelled{"Home", 1 * GB, 4 * GB, false},
       card(kMoving, false, "Cancelled. Files already moved are going back to Home. Footage keeps working.", false,
            MoveMeter{0.25, MoveTint::inkFaint, true}, std::nullopt, {})},
      {"cancelled, settled", Move::Cancelled{"Home", 4 * GB, 4 * GB, true},
       card(kMoving, false, "", false, std::nullopt,
            success("Cancelled. Everything is back on Home. Nothing was lost."), {kClose})},
      {"failed", Move::Failed{"Spare is read-only.", "Home"},
       card(kMoving, false, "", false, std::nullopt,
            warning("Nothing moved. Footage\u2019s files are still on Home, and still work. Spare is read-only."),
            {kChooseAnother})},
      {"done", Move::Done{"Spare"},
       card(kMoving, false, "", false, std::nullopt, success("Done. Footage now keeps its files on Spare."), {kClose})},
      {"away", Move::Away{"Archive", 0, 0, false},
       card("Where it\u2019s kept", false, "", false, std::nullopt,
            warning("Archive isn\u2019t connected. Files kept offline on it open from the cloud until it\u2019s back. "
                    "Nothing is lost."),
            {{MoveAction::useThisDevice, "Use this device until it\u2019s back", false},
             {MoveAction::awayCheckAgain, "Check again", true}})},
      {"away, using this device", Move::Away{"Archive", 3, 2 * GB, true},
       card("Where it\u2019s kept", false, "", false, std::nullopt,
            warning("Archive isn\u2019t connected. Using this device until it\u2019s back. 3 saves (2 GB) wait on it to "
                    "finish uploading. Plug it in to send them."),
            {{MoveAction::stopUsingThisDevice, "Stop using this device", false},
             {MoveAction::awayCheckAgain, "Check again", true}})},
  };
  // "Footage" is the drive's name, which the expected sentences repeat. EXPECT_EQ carries on after
  // a failure, so one run reports every row that differs, and the streamed name tells which, as
  // all rows share this line.
  for (const auto& c : cases) EXPECT_EQ(moveCard(c.state, "Footage"), c.card) << c.name;
}

// Holds the arithmetic where plain subtraction or division would go wrong. With 8 GB needed and 10
// GB free, an unsigned 8 - 10 would wrap to a huge count, and "0 bytes" is expected. With a total
// of 0 the division uses 1: 500 / 1 is cut to 0.99, and 0 / 1 stays 0. With 9 of 8 GB moved, the
// text stops at 8 GB and 1.125 becomes 0.99, so a move still running never shows a full bar.
TEST(MoveCard, FiguresAtTheirEdges) {
  // Only the text and the bar are held here; title, tone and buttons are not compared. The last
  // two rows hold that the count of saves, not their bytes, decides whether the waiting sentence
  // appears: 0 saves with 2 GB leaves it out.
  const struct {
    const char* name;
    MoveState state;
    std::string text;  // the line, or the notice when there is no line
    // None means that the card must have no bar at all, which differs from a bar at 0.0.
    std::optional<double> fraction;
  } cases[] = {
      {"free above needed frees up nothing", Move::NotEnoughSpace{"Spare", 8 * GB, 10 * GB},
       "Spare has 10 GB free for PELK DRIVE, and Footage keeps 8 GB offline. Free up 0 bytes on Spare, or choose "
       "another disk.",
       std::nullopt},
      {"free equal to needed", Move::NotEnoughSpace{"Spare", 8 * GB, 8 * GB},
       "Spare has 8 GB free for PELK DRIVE, and Footage keeps 8 GB offline. Free up 0 bytes on Spare, or choose "
       "another disk.",
       std::nullopt},
      {"counts past 64-bit signed", Move::NotEnoughSpace{"Spare", kPastSigned, 0},
       "Spare has 0 bytes free for PELK DRIVE, and Footage keeps 9.22 EB offline. Free up 9.22 EB on Spare, or choose "
       "another disk.",
       std::nullopt},
      {"a total of 0: done over 1, held short of full",
       Move::Moving{"Spare", 500, 0, std::nullopt, std::nullopt, std::nullopt},
       "Moving to Spare. 0 bytes of 0 bytes moved. Footage keeps working while it moves.", 0.99},
      {"nothing of nothing", Move::Moving{"Spare", 0, 0, std::nullopt, std::nullopt, std::nullopt},
       "Moving to Spare. 0 bytes of 0 bytes moved. Footage keeps working while it moves.", 0.0},
      {"more moved than announced", Move::Moving{"Spare", 9 * GB, 8 * GB, 1, std::nullopt, std::nullopt},
       "Moving to Spare. 8 GB of 8 GB moved. About 1 minute left. Footage keeps working while it moves.", 0.99},
      {"all of it, still running", Move::Moving{"Spare", 8 * GB, 8 * GB, 1, std::nullopt, std::nullopt},
       "Moving to Spare. 8 GB of 8 GB moved. About 1 minute left. Footage keeps working while it moves.", 0.99},
      {"two minutes", Move::Moving{"Spare", 1 * GB, 8 * GB, 2, std::nullopt, std::nullopt},
       "Moving to Spare. 1 GB of 8 GB moved. About 2 minutes left. Footage keeps working while it moves.", 0.125},
      {"a move past 64-bit signed", Move::Moving{"Spare", kPastSigned, kPastSigned, std::nullopt, std::nullopt, std::nullopt},
       "Moving to Spare. 9.22 EB of 9.22 EB moved. Footage keeps working while it moves.", 0.99},
      {"a cancel with more back than announced", Move::Cancelled{"Home", 5 * GB, 4 * GB, false},
       "Cancelled. Files already moved are going back to Home. Footage keeps working.", 0.99},
      {"ready past 64-bit signed", Move::Ready{"Spare", kPastSigned, ""},
       "Ready. 9.22 EB moves to Spare. Footage keeps working while it moves.", std::nullopt},
      {"one save waits", Move::Away{"Archive", 1, 2'400'000, false},
       "Archive isn\u2019t connected. Files kept offline on it open from the cloud until it\u2019s back. Nothing is "
       "lost. 1 save (2.4 MB) wait on it to finish uploading. Plug it in to send them.",
       std::nullopt},
      {"no saves wait, whatever their bytes", Move::Away{"Archive", 0, 2 * GB, true},
       "Archive isn\u2019t connected. Using this device until it\u2019s back.", std::nullopt},
  };
  for (const auto& c : cases) {
    const MoveCard drawn = moveCard(c.state, "Footage");
    // A card with neither line nor notice compares as empty text and so fails as an ordinary
    // mismatch, where reading the missing notice directly would be undefined. When there is a
    // line, a notice beside it goes unchecked.
    EXPECT_EQ(drawn.line.empty() ? drawn.notice.value_or(MoveNotice{}).text : drawn.line, c.text) << c.name;
    // ASSERT, not EXPECT: the meter is dereferenced below, so the test must stop when a bar is
    // expected and missing. Rows after the failing one are then not run.
    ASSERT_EQ(drawn.meter.has_value(), c.fraction.has_value()) << c.name;
    if (c.fraction) {
      // Allows the last few bits to differ, since the fractions come from a floating-point
      // division.
      EXPECT_DOUBLE_EQ(drawn.meter->fraction, *c.fraction) << c.name;
    }
  }
}

// A running move names the disk it goes to, even when its source is away: the row with "Old" still
// expects "Spare". A settled cancel and a failure expect the empty string, although both states
// carry the name "Home".
TEST(MoveCard, TheDiskACheckOrAMoveNames) {
  const struct {
    MoveState state;
    std::string disk;
  } cases[] = {
      {Move::NeedsPermission{"Spare"}, "Spare"},
      {Move::Ready{"Back", 1, ""}, "Back"},
      {Move::Moving{"Spare", 0, 1, std::nullopt, std::nullopt, "Old"}, "Spare"},
      {Move::Away{"Archive", 0, 0, false}, "Archive"},
      {Move::Cancelled{"Home", 0, 0, true}, ""},
      {Move::Failed{"why", "Home"}, ""},
  };
  // The rows have no name, so a failure is told apart by the two disk names it prints.
  for (const auto& c : cases) EXPECT_EQ(moveDisk(c.state), c.disk);
}

}  // namespace
}  // namespace pelk::app::views
