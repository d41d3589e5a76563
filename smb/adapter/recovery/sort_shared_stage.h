// Sorting the shared stage out at start-up, before any share stands up. A share that did not know
// its drive kept its saves in the scratch root itself; each is put where it belongs:
// - an intent that names its drive moves, with its copy, into that drive's scratch folder (under
//   the copy's own stem, or "{stem}-m{n}" when that is taken), where the share of that drive
//   resumes it;
// - an intent that cannot be read back, or that names no drive (an earlier build's), is kept
//   aside for the person in the shared "recovery" folder: it is never landed on a guess;
// - in the shared "recovery" folder, a parked save whose commit got no answer moves to its drive's
//   "recovery" folder (taken up when that drive is served); an earlier build's such save, which
//   names no drive, becomes a kept copy; everything else is listed on the board for the person,
//   with an empty share.
// Every move writes the new intent or note before it renames the bytes and removes the old one
// last, so a run that ends in between leaves the save findable under at least one complete pair.
// Folders made here are 0700, the notes and intents written 0600, and moved copies set to 0600.
//
// Thread-safety: runs once on the start-up path; its file work blocks.
#pragma once

#include <memory>
#include <string>

#include "smb/adapter/board/board.h"

namespace pelk::smb::adapter {

// `board`: none in bench mode.
void sort_shared_stage(const std::string& scratch_root, const std::shared_ptr<Board>& board);

}  // namespace pelk::smb::adapter
