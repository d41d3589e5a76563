// Resuming, when a share stands up, the saves an earlier run of it answered and had not landed.
// It works on the share's scratch folder in four steps:
// - a share that does not know its drive resumes nothing: it counts the intents waiting in its
//   folder and says they wait for a start that serves their own drive;
// - its recovery folder: a parked save whose commit got no answer is taken up into an intent in
//   the scratch folder (the drive is asked whether it landed, and it lands if it did not); a save
//   parked for another drive stays; saves parked with their outcome known, kept copies and notes
//   this adapter cannot read are listed on the activity board for the person;
// - its intents, in the order their saves were made (by their copies' last writes, since an
//   intent is rewritten whenever its save's outcome becomes unknown or settled): each copy is
//   rebuilt as an owed, open scratch copy (its staging session reusable when the intent recorded
//   one) and handed to its landing, after the landing of an earlier save of the same file. An
//   intent whose copy is gone is removed; one that cannot be resumed here (another drive's,
//   unreadable, its copy unreadable) stays with both files for the next start, and the message
//   names where the bytes are;
// - the copies a run that ended was still writing (no intent, no second name): kept aside for the
//   person and listed (cut_off.h).
// A failure on one entry never stops the others. Unreadable folders are passed over silently.
//
// Thread-safety: runs on the start-up path (or the new-drive task) before the share serves; its
// file work blocks. The landings it starts run on the parts' runtime from then on.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "smb/adapter/landing/share_parts.h"
#include "smb/adapter/opens/open_mark.h"
#include "smb/adapter/scratch/scratch.h"
#include "smb/server/runtime/set_once.h"

namespace pelk::smb::adapter {

// Where a resumed save goes: its landing, unless a caller watches the hand-over.
using HandOver =
    std::function<void(const SaveParts& parts, std::unique_ptr<Scratch> scratch, std::optional<OpenMark> mark)>;

// Hands the copy and its open mark to start_landing on the parts' runtime.
void land_resumed(const SaveParts& parts, std::unique_ptr<Scratch> scratch, std::optional<OpenMark> mark);

// Resumes the saves owed in the scratch folder of `parts.pool` for the drive in the pool's drive
// cell and answers how many it handed over.
size_t recover_landings(const SaveParts& parts, const HandOver& hand_over = land_resumed);

}  // namespace pelk::smb::adapter
