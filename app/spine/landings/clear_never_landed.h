// Clearing, at the person's one word, every copy the board lists of a save that never reached its
// drive (`kept` lines with neverLanded). Nothing replays such a save: the program that made it was
// never told it was saved, so it is that program's (or its person's) to make again, and the person
// settles them all at once instead of one by one:
// - keep beside: each copy and its note (the ".txt" of the same name beside it) move together into
//   the "kept" folder beside them, inside the recovery folder that holds them, unchanged and
//   readable as before. The SMB server lists only its recovery folder itself, so the copy leaves
//   the board (its row goes once the server sees the copy moved) and is never listed again;
// - discard: each copy and its note are removed.
// Only a line naming a ".part" copy in a folder named "recovery" is acted on, and never followed
// through a symbolic link: the board is a file anyone of this user could write, so a line naming
// any other file is passed over. One copy that cannot be cleared never stops the others.
//
// Thread-safety: pure file work on the caller's thread; callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/spine/landings/landing_line.h"

namespace pelk::app {

enum class ClearChoice : uint8_t { keepBeside, discard };

// The folder a kept-beside copy goes to, beside the copies in the recovery folder.
inline constexpr std::string_view kKeptBesideFolder = "kept";

struct Cleared {
  size_t cleared = 0;
  // One sentence per copy that could not be cleared, naming it and why.
  std::vector<std::string> failures;
  bool operator==(const Cleared&) const = default;
};

// How many of `lines` the clear would act on.
size_t neverLandedCount(const std::vector<LandingLine>& lines);

Cleared clearNeverLanded(const std::vector<LandingLine>& lines, ClearChoice choice);

}  // namespace pelk::app
