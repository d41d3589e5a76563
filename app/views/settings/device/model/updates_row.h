// UpdatesRow: the one row of the Updates page for where this copy stands: its title, its caption
// and the control at its end. Offline wins over every state, since no check can run.
//
// Thread-safety: a plain value and a pure function, any thread.
#pragma once

#include <chrono>
#include <string>

#include "app/services/settings/model/updates_state.h"

namespace pelk::app::views {

struct UpdatesRow {
  // checkNow: "Check for updates"; update: "Update", prominent; tryAgain: "Try again". All three
  // start the same check.
  enum class Control { none, checkNow, update, tryAgain, spinner };
  std::string title;
  std::string caption;  // empty: none
  Control control = Control::none;
  bool operator==(const UpdatesRow&) const = default;

  // `now` is the day a "Last checked" date is told against.
  static UpdatesRow of(const UpdatesState& state, bool online, std::chrono::system_clock::time_point now);
};

}  // namespace pelk::app::views
