// The move states the daemon's check, move and status answers become, their pause sentences, and
// the daemon's words as a person reads them; as tables of answers and the states they give.
#include <gtest/gtest.h>

#include "app/models/move_state.h"

namespace pelk::app::models {
namespace {

using StoreWire::Pause;
using StoreWire::Place;
using StoreWire::Verdict;
// Decimal, as the formatter counts: 3 * GB reads "3 GB" in the pause sentence below.
constexpr uint64_t GB = 1'000'000'000;

// Besides the plain rewordings, the table holds near misses that must come through unchanged:
// "this Macs" and "this MacBook" go on after "Mac", "this iMac" has a letter before it, and "Pelk
// Drive" differs in case only.
TEST(MoveStateTest, RewordingSpeaksOfDevicesAndLeavesOtherWordsAlone) {
  const struct {
    const char* daemon;
    const char* shown;
  } cases[] = {
      {"Files stay on this Mac.", "Files stay on this device."},
      {"another Mac's saves", "another device\u2019s saves"},
      {"this Mac and another Mac", "this device and another device"},
      {"Macs", "Macs"},
      {"this Macs", "this Macs"},
      {"this MacBook", "this MacBook"},
      {"this iMac", "this iMac"},
      {"This Mac", "This Mac"},
      {"PELK Drive is busy", "PELK DRIVE is busy"},
      {"Pelk Drive is busy", "Pelk Drive is busy"},
      {"PELK DRIVE", "PELK DRIVE"},
      {"can't", "can\u2019t"},
      {"", ""},
  };
  // The daemon's text is streamed so that a failure names its row.
  for (const auto& c : cases) EXPECT_EQ(rewordEngineText(c.daemon), c.shown) << c.daemon;
}

// Builds a check whose resident size and note are the same in each row, so rows differ only in
// what decides the state.
StoreWire::Check check(Verdict verdict, std::string why, std::string action, uint64_t needed, uint64_t freeAbove) {
  StoreWire::Check c;
  c.verdict = verdict;
  c.why = std::move(why);
  c.action = std::move(action);
  // Holds both "this Mac" and a straight apostrophe, so the ok row shows that the note is reworded
  // too.
  c.note = "Stays on this Mac's disk";
  c.needed = needed;
  // Differs from the 10 GB needed and the 8 GB free, so a Ready state built from the wrong figure
  // would fail.
  c.resident = 7 * GB;
  c.freeAboveFloor = freeAbove;
  return c;
}

// The refused rows change one condition at a time. 10 GB needed with 8 GB free and a reason that
// says "needs" is a lack of room; the same figures with another reason are not, nor are 10 GB
// against 10 GB, because the comparison is strict. The rows with an empty reason show that the
// action then stands alone, without a leading space.
TEST(MoveStateTest, ChecksGiveTheirStates) {
  const struct {
    StoreWire::Check check;
    MoveState state;
  } cases[] = {
      {check(Verdict::ok, "", "", 0, 0), Move::Ready{"Back", 7 * GB, "Stays on this device\u2019s disk"}},
      {check(Verdict::refused, "The drive needs 10 GB", "Free up space.", 10 * GB, 8 * GB),
       Move::NotEnoughSpace{"Back", 10 * GB, 8 * GB}},
      // The room alone does not say it: the daemon's reason must be about room.
      {check(Verdict::refused, "exFAT can't hold it", "Pick another disk.", 10 * GB, 8 * GB),
       Move::Unsupported{"Back", "exFAT can\u2019t hold it Pick another disk."}},
      {check(Verdict::refused, "The drive needs 10 GB", "", 10 * GB, 10 * GB),
       Move::Unsupported{"Back", "The drive needs 10 GB"}},
      {check(Verdict::refused, "", "Use another Mac", 0, 0), Move::Unsupported{"Back", "Use another device"}},
      {check(Verdict::refused, "", "", 0, 0), Move::Unsupported{"Back", ""}},
      {check(Verdict::needsPermission, "x", "y", 0, 0), Move::NeedsPermission{"Back"}},
  };
  for (const auto& c : cases) EXPECT_EQ(moveFromCheck(c.check, "Back"), c.state) << c.check.why;
}

TEST(MoveStateTest, MoveAnswersGiveMovingOrFailed) {
  // An accepted move starts at 0 of the 7 GB announced, with no estimate and no pause sentence
  // until a status brings them.
  EXPECT_EQ(moveFromMoved({true, "", ""}, "Back", 7 * GB, "Home"),
            MoveState(Move::Moving{"Back", 0, 7 * GB, std::nullopt, std::nullopt, std::nullopt}));
  // A refused start keeps the source's name instead of the destination's, and joins the reason and
  // the action with one space after rewording.
  EXPECT_EQ(moveFromMoved({false, "this Mac's drive is busy", "Try later."}, "Back", 7 * GB, "Home"),
            MoveState(Move::Failed{"this device\u2019s drive is busy Try later.", "Home"}));
}

// Builds a status whose figures differ from each other (3, 300, 4, 10), so a field copied from the
// wrong place shows up in the state. The away disk has a name even while it is attached, since a
// running move takes its destination from there.
StoreWire::Status status(bool moving, Pause pause, Place place = Place::attached, bool noticeDue = false) {
  StoreWire::Status s;
  s.away.place = place;
  s.away.disk = "Back";
  s.away.noticeDue = noticeDue;
  s.away.waitingFiles = 3;
  s.away.waitingBytes = 300;
  s.away.usingThisDevice = true;
  s.moving = moving;
  s.pause = pause;
  // One, so that the full pause reads "1 byte" in the singular.
  s.figure = 1;
  s.from = "Old";
  s.moved = 4;
  s.toMove = 10;
  return s;
}

// Each row pairs a status with the state before it, and many of them give the same status
// different meanings. A running status is a move after nothing but a returning cancel after an
// open cancel; an away disk with a notice due ends a move that was running but is announced when
// none was.
TEST(MoveStateTest, StatusesFollowThePreviousState) {
  // One byte done and 5 minutes left, where the statuses say 4 and the estimate is 3, so values
  // carried over from the previous state would be noticed.
  const MoveState moving = Move::Moving{"Back", 1, 10, 5, std::nullopt, std::nullopt};
  // Its 0 done tells the two cancel rows apart: while files go back the status's 4 is taken, and
  // on settling the old 0 is kept.
  const MoveState open = Move::Cancelled{"Home", 0, 10, false};
  const MoveState settled = Move::Cancelled{"Home", 0, 10, true};
  // Its figures differ from the status's 3 files and 300 bytes, and its row expects no state at
  // all once the notice is not due.
  const MoveState away = Move::Away{"Back", 1, 1, false};
  const MoveState ready = Move::Ready{"Back", 1, ""};
  const struct {
    const char* name;
    StoreWire::Status status;
    std::optional<MoveState> previous;
    std::optional<MoveState> state;
  } cases[] = {
      {"running, free", status(true, Pause::none), std::nullopt, Move::Moving{"Back", 4, 10, 3, std::nullopt, std::nullopt}},
      {"running, full", status(true, Pause::full), moving,
       Move::Moving{"Back", 4, 10, std::nullopt,
                    "Paused. Back is full: 1 byte of files kept offline still need room. Free up space there, or "
                    "cancel the move.",
                    std::nullopt}},
      {"running, source away", status(true, Pause::sourceAway), moving,
       Move::Moving{"Back", 4, 10, std::nullopt, "Paused. Plug in Old to finish moving the files still on it.", "Old"}},
      {"cancel going back", status(true, Pause::none), open, Move::Cancelled{"Home", 4, 10, false}},
      {"cancel settles", status(false, Pause::none), open, Move::Cancelled{"Home", 0, 10, true}},
      {"settled stays", status(false, Pause::none), settled, settled},
      {"move ends though the disk is away", status(false, Pause::none, Place::away, true), moving, Move::Done{"Back"}},
      {"away notice", status(false, Pause::none, Place::away, true), std::nullopt, Move::Away{"Back", 3, 300, true}},
      {"gone notice", status(false, Pause::none, Place::gone, true), ready, Move::Away{"Back", 3, 300, true}},
      {"away, no notice due", status(false, Pause::none, Place::away, false), away, std::nullopt},
      {"attached with a notice flag", status(false, Pause::none, Place::attached, true), std::nullopt, std::nullopt},
      {"read-only with a notice flag", status(false, Pause::none, Place::readOnly, true), ready, ready},
      {"check kept", status(false, Pause::none), ready, ready},
  };
  // An estimate of 3 minutes is passed for each row, so the paused rows, which expect none, show
  // that a pause hides it.
  for (const auto& c : cases) EXPECT_EQ(moveFromStatus(c.status, c.previous, "Home", 3), c.state) << c.name;
}

TEST(MoveStateTest, ThisDevicesOwnDiskTakesTheFallbackName) {
  // The away record still says "Back" here; the expected "Home" shows that the name is ignored for
  // this place.
  StoreWire::Status s = status(true, Pause::copyFailed, Place::onThisDevice);
  // With no source named either, both ends of the move take the fallback, and the sentence reads
  // "Home" throughout.
  s.from = "";
  const auto state = moveFromStatus(s, std::nullopt, "Home", std::nullopt);
  ASSERT_TRUE(state);
  // std::get throws for another alternative, so a wrong state fails the test here.
  const auto& moving = std::get<Move::Moving>(*state);
  EXPECT_EQ(moving.disk, "Home");
  EXPECT_EQ(moving.waiting, "Paused. A file didn\u2019t copy onto Home correctly, so nothing was removed from Home. "
                            "Run a file-system check on Home.");
}

// Calls pauseLine directly, with the figure set per row. UINT64_MAX is capped at the largest
// signed value, about 9.22 * 10^18, hence "9.22 EB". For unmovable files only 1 takes the
// singular, so 0 and 2 both read "files".
TEST(MoveStateTest, PauseSentences) {
  const struct {
    Pause pause;
    uint64_t figure;
    std::optional<std::string> line;
  } cases[] = {
      {Pause::none, 0, std::nullopt},
      {Pause::destinationAway, 0, "Paused. Plug in Back to keep moving. Nothing is lost while it waits."},
      {Pause::full, 3 * GB, "Paused. Back is full: 3 GB of files kept offline still need room. Free up space there, "
                            "or cancel the move."},
      {Pause::full, UINT64_MAX, "Paused. Back is full: 9.22 EB of files kept offline still need room. Free up space "
                                "there, or cancel the move."},
      {Pause::sourceUnreadable, 0, "Paused. A folder on Old can\u2019t be opened. Run a file-system check on Old."},
      {Pause::anotherDevicesSaves, 0, "Waiting. Old also holds another device\u2019s saves that haven\u2019t uploaded, "
                                      "so it stays in use until they do."},
      {Pause::unmovable, 1, "Waiting. 1 file on Old can\u2019t be moved or confirmed uploaded yet, so Old stays in use."},
      {Pause::unmovable, 0, "Waiting. 0 files on Old can\u2019t be moved or confirmed uploaded yet, so Old stays in use."},
      {Pause::unmovable, 2, "Waiting. 2 files on Old can\u2019t be moved or confirmed uploaded yet, so Old stays in use."},
  };
  for (const auto& c : cases) {
    StoreWire::Status s = status(true, c.pause);
    s.figure = c.figure;
    // The pause is cast because a scoped enum has no stream output of its own.
    EXPECT_EQ(pauseLine(s, "Back", "Old"), c.line) << static_cast<int>(c.pause) << " " << c.figure;
  }
}

// The two cancels differ in `settled` alone, which is what decides whether a cancel still runs.
TEST(MoveStateTest, OnlyARunningMoveOrAnOpenCancelRuns) {
  EXPECT_TRUE(moveRuns(Move::Moving{}));
  EXPECT_TRUE(moveRuns(Move::Cancelled{"Home", 0, 0, false}));
  EXPECT_FALSE(moveRuns(Move::Cancelled{"Home", 0, 0, true}));
  EXPECT_FALSE(moveRuns(Move::Done{"Back"}));
  EXPECT_FALSE(moveRuns(Move::Ready{}));
}

}  // namespace
}  // namespace pelk::app::models
