// Running a system tool: the exact argument list (no shell), standard output to the null device,
// standard error collected while the child runs (so a child that writes much never blocks on a
// full pipe), then its exit status and the standard-error text, decoded as UTF-8 with ill-formed
// sequences replaced and trimmed of white space and line ends at both ends.
// Thread-safety: any thread; each call owns its child. There is no time limit: the call blocks
// until the child exits (Bounded adds one).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelk::desktop {

struct ProcessOutcome {
  // The exit status, 128 plus the signal number when a signal ended the child, or -1 when the
  // program could not be started.
  int32_t status = 0;
  // The trimmed standard error, or the system's description of the start failure.
  std::string text;
  bool operator==(const ProcessOutcome&) const = default;
};

ProcessOutcome runProcess(const std::string& path, const std::vector<std::string>& arguments);

// A program whose standard output is read as well: the status as ProcessOutcome has it, and both
// streams decoded and trimmed the same way. The two pipes are drained together, so a child that
// fills one while the other is being read never stops.
struct ProcessOutput {
  int32_t status = 0;
  std::string out;
  std::string err;  // the system's description of the start failure when status is -1
  bool operator==(const ProcessOutput&) const = default;
};
ProcessOutput runProcessReadingBoth(const std::string& path, const std::vector<std::string>& arguments);

// The parts runProcess and Bounded share.
namespace process_detail {

struct Started {
  pid_t pid = -1;
  int error_pipe = -1;   // the read end of the child's standard error
  int output_pipe = -1;  // the read end of its standard output, when asked for
};
// Starts path with arguments, standard output to /dev/null (or into a pipe of its own with
// `read_output`), standard error into a pipe, in `working_directory` when given. Answers the
// system's description of the failure otherwise.
std::optional<Started> start(const std::string& path, const std::vector<std::string>& arguments,
                             const std::optional<std::string>& working_directory, std::string& failure,
                             bool read_output = false);
// Reads the pipe to its end (closing it), waits for the child, and answers its outcome.
ProcessOutcome finish(const Started& started);
// The same for a child started with `read_output`: its standard output as the bytes it wrote,
// its standard error trimmed (the description of a failed wait when status is -1).
struct RawOutput {
  int32_t status = 0;
  std::string out;
  std::string err;
};
RawOutput finishReadingBoth(const Started& started);
// The exit status of a waitpid status: the exit code, or 128 plus the signal.
int32_t statusCode(int wait_status);
// UTF-8 with ill-formed sequences replaced, trimmed of white space at both ends.
std::string errorText(const std::string& bytes);

}  // namespace process_detail

}  // namespace pelk::desktop
