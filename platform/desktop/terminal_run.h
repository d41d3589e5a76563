// Running a tool that asks for a secret on its terminal (the SMB mount tool asks for the share's
// password): the tool gets a new pseudo-terminal, its output is collected in 250 ms polls, and
// once the output holds the prompt's word the answer is typed once, followed by one line feed.
// A tool that turns echo off with a flush of pending input after its prompt throws away an answer
// typed in between; that answer is typed once more when echo goes off with nothing but its echo
// written since.
// The answer travels only through the terminal: never in the arguments or the environment. A tool
// still running at the deadline is killed with SIGKILL. Every occurrence of the answer is removed
// from the returned text, so a tool that echoes what was typed cannot put it into status lines or
// the log.
// Thread-safety: any thread; blocking until the tool ends or the deadline passes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace pelk::desktop {

struct TerminalRun {
  std::string program;             // the executable's path
  std::vector<std::string> argv;   // the whole list; argv[0] is the program's name
  std::string answer;              // typed once the output holds `word`
  std::string word = "assword";
  int64_t deadline_ms = 15000;
  std::function<int64_t()> clock_ms = platform::wall_millis;  // the deadline's clock (wall time)
};

struct TerminalOutcome {
  // The exit status, 128 plus the signal that ended the tool (SIGKILL at the deadline included), or
  // -1 when no terminal or child could be made (start_error says why). An exec failure is 127.
  int32_t code = 0;
  // Everything the tool wrote, as UTF-8 with ill-formed sequences replaced, the answer removed.
  std::string output;
  bool answered = false;
  bool timed_out = false;
  std::optional<std::string> start_error;
};

TerminalOutcome runOnTerminal(const TerminalRun& run);

// What became of an answer typed while the terminal echoed, judged from the output written since
// it was typed and whether the terminal now hides input.
enum class Typed {
  kept,        // the tool went on, or the answer came after echo was off
  thrownAway,  // echoed, then echo went off with nothing written: flushed unread
  unknown,     // still echoing and nothing new: not yet known
};
Typed afterTyping(const std::string& since, const std::string& answer, bool hidden);

// text with every occurrence of secret removed (an empty secret removes nothing).
std::string withoutSecret(std::string text, const std::string& secret);

}  // namespace pelk::desktop
