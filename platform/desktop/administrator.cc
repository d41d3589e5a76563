/*
 * Checks the effective user id at each run: root starts argv[0] directly with the remaining
 * arguments, others give pkexec the whole list.
 */
#include "platform/desktop/administrator.h"

#include <unistd.h>

namespace pelk::desktop {

AdministratorRunner AdministratorRunner::live() {
  return {[](const std::vector<std::string>& argv) {
    if (::geteuid() == 0) return runProcess(argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()));
    return runProcess("/usr/bin/pkexec", argv);
  }};
}

}  // namespace pelk::desktop
