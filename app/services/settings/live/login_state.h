// LoginState: whether the program opens at login, as the settings pages read it: on, off, off in
// the system's own settings, or waiting for the person's approval.
//
// Thread-safety: a plain value.
#pragma once

namespace pelk::app::views {

enum class LoginState { on, off, offInSystem, needsApproval };

}  // namespace pelk::app::views
