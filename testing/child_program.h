// Starting a program of this build as a child process the way its tests and tools run it: the
// given arguments and environment only, in a working folder of the test's, standard input and
// output on /dev/null and standard error appended to a file of the caller's choice.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pelk::testing {

// What a shell command printed on its standard output, and how it ended.
struct CommandRun {
  std::string out;
  int status = -1;  // its exit code; -1 when it could not be run or did not exit
  bool ok() const { return status == 0; }
};

// Runs `command` through /bin/sh and waits for it. Its standard error stays the caller's unless
// the command redirects it ("2>&1"). The command is the caller's own text: nothing in it is quoted.
CommandRun run_command(const std::string& command);

// The child's pid, or -1 when it could not be started. argv[0] is the program's path.
pid_t spawn_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& cwd, const std::string& err_path = "/dev/null");

// Runs `argv` with exactly `env` as a child that keeps this process's standard streams and working
// folder, and waits for it: for a session that the caller must outlive, to clean up after it as
// only the caller may. Answers its exit status, 128 + the signal that ended it, or -1 when it did not
// start.
int run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env);

// Runs one case of this very test program (a DISABLED_ one, which runs only this way) in a child
// process with this process's environment, its output the test's, and waits for it: for a case
// that moves itself into namespaces of its own, which a running test cannot leave again. Answers
// its exit status (0 when it passed), 128 + the signal that ended it, or -1 when it did not start.
int run_disabled_case(const std::string& test_name);

}  // namespace pelk::testing
