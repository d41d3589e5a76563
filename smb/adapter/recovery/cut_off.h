// The share's scratch copies that a run which ended left without an intent and without a second
// name: the run was stopped while a program was still writing them, so each holds the only copy of
// a save that may be partial and that nothing promised to land. Each is set aside for the person
// in the recovery folder and listed on the activity board, so the person is shown it instead of
// finding the file as it stood before the save. A copy that carries its label is parked as the
// handle's end parks a save cut off mid-write (its note names the drive and the file, so the
// daemon still counts the save owed); one without a label is kept with a note naming its copy. It
// is never landed on a guess. A file whose creation the label records is taken back from the drive
// when it still holds the empty version its open made.
//
// Thread-safety: as recover_landings.
#pragma once

#include <string>
#include <string_view>

#include "smb/adapter/landing/share_parts.h"

namespace pelk::smb::adapter {

// The paragraph of the kept note of such a copy without a label.
inline constexpr std::string_view kCutOffParagraph =
    "PELK's file server stopped while this save was still being written, so it may be only part of\n"
    "the file. PELK could not tell which file it was for. PELK will not try it again.\n";

// `drive`: the id the share serves.
void keep_cut_off_copies(const SaveParts& parts, const std::string& drive);

}  // namespace pelk::smb::adapter
