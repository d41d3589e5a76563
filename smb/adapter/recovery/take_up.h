// The share's recovery folder at stand-up: a parked save (or an earlier build's) whose commit got
// no answer becomes an intent again in the scratch folder, so that its landing asks the drive
// whether it landed and lands it if it did not. The copy is linked to its new name and the intent
// written before the parked pair is removed, so a run that ends in between leaves the save under
// at least one complete pair. A parked save of another drive is never taken up here; one whose
// outcome is known is left for a person (start-up counts them) and, like kept copies and notes
// this adapter cannot read, listed on the board, since nothing else shows it to them.
//
// Thread-safety: as recover_landings.
#pragma once

#include <string>

#include "smb/adapter/landing/share_parts.h"

namespace pelk::smb::adapter {

// `drive`: the id the share serves.
void take_up_parked(const SaveParts& parts, const std::string& drive);

}  // namespace pelk::smb::adapter
