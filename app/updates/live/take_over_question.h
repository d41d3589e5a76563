// The take-over question: whether to switch the drives to this copy of the application. It is put
// at most once a run (the trigger remembers), with the bytes saved here and not uploaded yet as
// its body; the person's answer goes to the update controller, which checks its token where it is
// spent and runs the take-over. With nothing owed the safeguards run it without a prompt.
// Thread-safety: GUI thread.
#pragma once

#include <cstdint>

#include "app/updates/swap_records.h"

namespace pelk::spine {
class Safeguards;
struct SafeguardAnswer;
}

namespace pelk::app::updates {

class UpdateController;

// Whether the answer is a restart's, made by this process's safeguards: the check the controller
// makes where the take-over's answer is spent.
bool takeOverAnswerChecks(const spine::SafeguardAnswer& answer);

// The question's title is what the Storage page's button said: "Reconnect from here" when the
// agents belong to this copy before it moved, "Use this copy" when they belong to another copy.
void askTakeOver(spine::Safeguards& safeguards, UpdateController& updates, Takeover::Trigger& trigger,
                 uint64_t owedBytes, bool moved);

}  // namespace pelk::app::updates
