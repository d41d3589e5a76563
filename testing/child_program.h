// Starting a program of this build as a child process the way its tests and tools run it: the
// given arguments and environment only, in a working folder of the test's, standard input and
// output on /dev/null and standard error appended to a file of the caller's choice.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pelk::testing {

// The child's pid, or -1 when it could not be started. argv[0] is the program's path.
pid_t spawn_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& cwd, const std::string& err_path = "/dev/null");

}  // namespace pelk::testing
