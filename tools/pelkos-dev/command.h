// pelkos-dev: the operator's tool. Each subcommand registers itself with a line of usage; main
// dispatches on the first argument(s).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pelk::dev {

using Args = std::vector<std::string>;
// Answers the process exit status.
using Handler = std::function<int(const Args& rest)>;

struct Command {
  std::vector<std::string> words;  // e.g. {"index", "open"}
  std::string usage;               // e.g. "PATH: open or create an index and print its figures"
  Handler run;
};

// Called from static initialisers in each command's file.
bool register_command(Command c);
const std::vector<Command>& commands();

}  // namespace pelk::dev
