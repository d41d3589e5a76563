// The card over the main window while a safeguard question is open: the question's title, its cost
// as the body, the safeguards' refusal of a wrong answer as a warning under it, the verb (the
// title when the question has none), "Cancel", the alternate's verb, always drawn destructive, and
// for the gravest actions (deleting a drive and everything after it) the name to type.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>
#include <string>

#include "app/spine/tokens/safeguard.h"
#include "app/services/settings/model/settings_confirm.h"

namespace pelk::app::views {

// What the card reads of an open safeguard question.
struct SafeguardQuestion {
  spine::Safeguard::Action action = spine::Safeguard::Action::mount;
  std::string title;
  std::string cost;
  std::optional<std::string> verb;
  std::string name;                      // the name a typed confirmation wants
  std::optional<std::string> alternate;  // the alternate choice's verb
};

// None while no question is open.
std::optional<SettingsConfirm> safeguardConfirm(const std::optional<SafeguardQuestion>& question,
                                                const std::string& refusal);

}  // namespace pelk::app::views
