// answerOutcome: the outcome, with its sentence, that a people or access change comes to from the
// gateway's answer. `succeeded` is the caller's sentence for success; `tail` its closing sentence
// ("Nobody’s access changed.", "Nobody was added."), which every failure but a conflict ends with,
// so the person always reads what stayed as it was.
//
// Thread-safety: pure.
#pragma once

#include <string>

#include "app/account/people_wire.h"
#include "app/views/settings/settings_outcome.h"

namespace pelk::app::views {

SettingsOutcome answerOutcome(const account::PeopleWire::Answer& answer, const std::string& succeeded,
                              const std::string& tail);

}  // namespace pelk::app::views
