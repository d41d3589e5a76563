// The share's scratch copies that a run which ended left without an intent and without a second
// name: the run was stopped while a program was still writing them, so each holds the only copy of
// a save that may be partial and that nothing promised to land. Each is kept aside for the person
// in the recovery folder with a kept note naming the file (its copy's label, else the copy's own
// name) and listed on the activity board, so the person is shown it instead of finding the file
// as it stood before the save. It is never landed on a guess.
//
// Thread-safety: as recover_landings.
#pragma once

#include "smb/adapter/landing/share_parts.h"

namespace pelk::smb::adapter {

// The paragraph of the kept note of such a save.
inline constexpr std::string_view kCutOffParagraph =
    "PELK's file server stopped while this save was still being written, so it may be only part of\n"
    "the file. PELK will not try it again.\n";

void keep_cut_off_copies(const SaveParts& parts);

}  // namespace pelk::smb::adapter
