// Running a program as an administrator: the argument list (argv[0] the program's path) straight
// through when this process is root, else through pkexec, which asks for the password itself.
// Callers pass every value as an argument of their own, never inside a script's text.
//
// Thread-safety: an immutable value; `run` blocks for as long as the password dialog stays open,
// so it runs off the GUI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/process_run.h"

namespace pelk::desktop {

struct AdministratorRunner {
  std::function<ProcessOutcome(const std::vector<std::string>& argv)> run;
  static AdministratorRunner live();
};

}  // namespace pelk::desktop
