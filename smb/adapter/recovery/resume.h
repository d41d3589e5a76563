// The intents of a share's scratch folder at stand-up, in the order their saves were made (their
// copies' modification times, then the copies' numbers within one run, the intents' times and
// their paths): each save is rebuilt as the scratch copy its handle had when it was made safe
// (owed, its intent written, its staging session reusable only when the intent recorded one, its
// outcome unknown when the intent says so, registered as the file's writer and marked saving and
// open for writing in the share's open-file reports) and handed over to land.
//
// Only a copy that is not there any more ends its intent ("scratch is gone"); a copy that is there
// but cannot be opened keeps its intent, since removing it would leave the bytes with nothing to
// land them.
//
// Thread-safety: as recover_landings.
#pragma once

#include <cstddef>
#include <string>

#include "smb/adapter/recovery/recover_landings.h"

namespace pelk::smb::adapter {

// `drive`: the id the share serves. Answers how many saves were handed over.
size_t resume_intents(const SaveParts& parts, const std::string& drive, const HandOver& hand_over);

}  // namespace pelk::smb::adapter
