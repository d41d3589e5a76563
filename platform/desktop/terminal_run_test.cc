#include "platform/desktop/terminal_run.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>

#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::desktop {
namespace {

const std::string kSecret = "s3cr\xC3\xA9t-pass";

TerminalRun bash(const std::string& script, const std::string& answer = kSecret) {
  TerminalRun run;
  run.program = "/bin/bash";
  run.argv = {"bash", "-c", script};
  run.answer = answer;
  return run;
}

// A clock whose every reading is `step` milliseconds after the one before: the deadline passes after
// a known number of polls, however slow the machine.
std::function<int64_t()> stepping(int64_t step) {
  auto now = std::make_shared<std::atomic<int64_t>>(0);
  return [now, step] { return now->fetch_add(step); };
}

TEST(TerminalRun, AnEchoOffPromptGetsTheAnswerOnceAndOnlyThroughTheTerminal) {
  pelk::testing::TempDir dir;
  std::string expected = dir.join("expected");
  ASSERT_TRUE(platform::replace_file(expected, kSecret));
  TerminalRun run = bash(
      "stty -echo; printf 'Password for bench: '; IFS= read -r pw; stty echo; echo;"
      "if [ \"$pw\" = \"$(cat '" + expected + "')\" ]; then echo matched; else echo mismatch; fi;"
      "if grep -qF -f '" + expected + "' /proc/$$/environ /proc/$$/cmdline; then echo leaked; else echo clean; fi;"
      "printf 'Password again: '; if IFS= read -r -t 2 again; then echo second answer; else echo no second answer; fi;"
      "exit 4");
  TerminalOutcome got = runOnTerminal(run);
  EXPECT_EQ(got.code, 4);
  EXPECT_TRUE(got.answered);
  EXPECT_FALSE(got.timed_out);
  EXPECT_FALSE(got.start_error);
  EXPECT_NE(got.output.find("matched"), std::string::npos) << got.output;
  EXPECT_EQ(got.output.find("mismatch"), std::string::npos) << got.output;
  EXPECT_NE(got.output.find("clean"), std::string::npos) << got.output;
  EXPECT_NE(got.output.find("no second answer"), std::string::npos) << got.output;
  EXPECT_EQ(got.output.find(kSecret), std::string::npos);
}

// The desktop's mount tool writes its prompt and then turns echo off with a flush of pending
// input: an answer typed in between is thrown away and the tool would wait for a line until the
// deadline. This tool waits until the answer has come before it flushes, so the answer is always
// thrown away once, and only the answer typed again can match.
TEST(TerminalRun, AnAnswerFlushedAsTheToolHidesInputIsTypedAgain) {
  pelk::testing::TempDir dir;
  std::string expected = dir.join("expected");
  ASSERT_TRUE(platform::replace_file(expected, kSecret));
  TerminalRun run;
  run.program = "/usr/bin/python3";
  run.argv = {"python3", "-c",
              "import select, sys, termios\n"
              "sys.stdout.write('Password: '); sys.stdout.flush()\n"
              "select.select([0], [], [])\n"
              "modes = termios.tcgetattr(0); modes[3] &= ~termios.ECHO\n"
              "termios.tcsetattr(0, termios.TCSAFLUSH, modes)\n"
              "line = sys.stdin.buffer.readline().rstrip(b'\\n')\n"
              "print('matched' if line == open('" + expected + "', 'rb').read() else 'mismatch')\n"
              "select.select([0], [], [], 0.5)[0] and print('typed a third time')\n"};
  run.answer = kSecret;
  run.deadline_ms = 120000;
  TerminalOutcome got = runOnTerminal(run);
  EXPECT_EQ(got.code, 0) << got.output;
  EXPECT_FALSE(got.timed_out) << got.output;
  EXPECT_TRUE(got.answered);
  EXPECT_NE(got.output.find("matched"), std::string::npos) << got.output;
  EXPECT_EQ(got.output.find("mismatch"), std::string::npos) << got.output;
  EXPECT_EQ(got.output.find("typed a third time"), std::string::npos) << got.output;
  EXPECT_EQ(got.output.find(kSecret), std::string::npos) << got.output;
}

TEST(TerminalRun, WhatBecameOfAnAnswerTyped) {
  const struct {
    std::string since;
    bool hidden;
    Typed want;
  } cases[] = {
      {"pw\r\n", true, Typed::thrownAway},           // echoed, then hidden with nothing new: flushed
      {"pw", true, Typed::thrownAway},                // the echo's line end not yet read
      {"pw\r\n", false, Typed::unknown},              // still echoing: reading it, or about to flush
      {"", false, Typed::unknown},                    // the echo not yet read
      {"", true, Typed::kept},                        // typed after echo went off: nothing echoed
      {"pw\r\nMounted\r\n", true, Typed::kept},      // the tool went on
      {"pw\r\nPassword again: ", true, Typed::kept},  // a second prompt is the tool's own
      {"pw\r\nlogin failed\r\n", false, Typed::kept},
  };
  for (const auto& c : cases)
    EXPECT_EQ(afterTyping(c.since, "pw", c.hidden), c.want) << c.since << " hidden " << c.hidden;
}

TEST(TerminalRun, AnEchoedAnswerNeverAppearsInTheText) {
  // The terminal echoes what was typed, and the tool repeats it in its own messages.
  TerminalOutcome got = runOnTerminal(bash(
      "printf 'Password: '; IFS= read -r pw; echo \"login failed for [$pw]\"; echo \"$pw$pw\" >&2; exit 0"));
  EXPECT_EQ(got.code, 0);
  EXPECT_TRUE(got.answered);
  EXPECT_NE(got.output.find("login failed for []"), std::string::npos) << got.output;
  EXPECT_EQ(got.output.find(kSecret), std::string::npos) << got.output;
  EXPECT_EQ(got.output.find("s3cr"), std::string::npos) << got.output;
}

TEST(TerminalRun, AHungToolDiesAtTheDeadline) {
  TerminalRun prompted = bash("printf 'Password: '; read -r pw; exec sleep 600");
  prompted.clock_ms = stepping(5000);
  TerminalOutcome got = runOnTerminal(prompted);
  EXPECT_TRUE(got.timed_out);
  EXPECT_TRUE(got.answered);
  EXPECT_EQ(got.code, 128 + SIGKILL);

  TerminalRun silent;
  silent.program = "/bin/sleep";
  silent.argv = {"sleep", "600"};
  silent.answer = kSecret;
  silent.clock_ms = stepping(5000);
  got = runOnTerminal(silent);
  EXPECT_TRUE(got.timed_out);
  EXPECT_FALSE(got.answered);
  EXPECT_EQ(got.code, 128 + SIGKILL);
  EXPECT_EQ(got.output, "");
}

TEST(TerminalRun, AToolThatEndsBySignalOrCannotRun) {
  TerminalOutcome killed = runOnTerminal(bash("echo bye; kill -TERM $$"));
  EXPECT_EQ(killed.code, 128 + SIGTERM);
  EXPECT_FALSE(killed.answered);
  EXPECT_NE(killed.output.find("bye"), std::string::npos);

  TerminalRun missing;
  missing.program = "/no/such/mount_tool";
  missing.argv = {"mount_tool"};
  TerminalOutcome got = runOnTerminal(missing);
  EXPECT_EQ(got.code, 127);
  EXPECT_FALSE(got.timed_out);
}

TEST(TerminalRun, RemovesEveryOccurrenceOfTheSecret) {
  const std::pair<std::string, std::string> cases[] = {
      {"pw pw pw", "  "},      {"a pw b", "a  b"}, {"ppww", ""}, {"nothing here", "nothing here"},
      {"pwpw\r\npw", "\r\n"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(withoutSecret(text, "pw"), want) << text;
  EXPECT_EQ(withoutSecret("kept", ""), "kept");
}

}  // namespace
}  // namespace pelk::desktop
