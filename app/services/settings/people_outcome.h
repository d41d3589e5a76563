// answerOutcome: the outcome, with its sentence, that a people or access change comes to from the
// gateway's answer. `succeeded` is the caller's sentence for success; `tail` its closing sentence
// ("Nobody’s access changed.", "Nobody was added."), which every failure but a conflict ends with,
// so the person always reads what stayed as it was. changedAccessOutcome is that outcome for a
// change of one person's level on a drive.
//
// Thread-safety: pure.
#pragma once

#include <string>

#include "app/account/people_wire.h"
#include "app/services/settings/model/drive_access.h"
#include "app/services/settings/settings_outcome.h"

namespace pelk::app::views {

SettingsOutcome answerOutcome(const account::PeopleWire::Answer& answer, const std::string& succeeded,
                              const std::string& tail);

// "Saved. Ana has Can edit on Studio." when it went through; "Nobody’s access changed." ends a failure.
SettingsOutcome changedAccessOutcome(const account::PeopleWire::Answer& answer, const std::string& firstName,
                                     DriveAccess level, const std::string& driveName);

}  // namespace pelk::app::views
