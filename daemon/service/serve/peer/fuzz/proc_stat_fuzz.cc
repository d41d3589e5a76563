// A process's /proc/PID/stat text, whose command name the process chose. With the low bit of the
// selector clear the rest of the input is that name (at most 64 bytes, no NUL: the kernel keeps
// fewer) in an otherwise ordinary stat line, and the start time read must be the line's own; with
// it set the input is the whole text, which reads as a start time or as nothing.
#include <string>

#include "daemon/service/serve/peer/proc_stat.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pelk::peer::start_time_in_stat;
  const auto [selector, rest] = pelk::fuzz::split(data, size);
  const std::string_view input = pelk::fuzz::text(rest.data(), rest.size());
  if (selector & 1) {
    (void)start_time_in_stat(input);
    return 0;
  }
  if (input.size() > 64 || input.find('\0') != std::string_view::npos) return 0;
  std::string line = "31337 (" + std::string(input) + ") R";
  for (int field = 4; field <= 21; ++field) line += " " + std::to_string(field * 1000 + 7);
  line += " 5551212 188416 1024 18446744073709551615\n";
  pelk::fuzz::check(start_time_in_stat(line) == 5551212u, "a command name changed the start time read");
  return 0;
}
