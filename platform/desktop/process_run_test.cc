#include "platform/desktop/process_run.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::desktop {

void PrintTo(const ProcessOutcome& o, std::ostream* os) { *os << "(" << o.status << ", \"" << o.text << "\")"; }

namespace {

struct RunCase {
  const char* name;
  std::string path;
  std::vector<std::string> arguments;
  ProcessOutcome want;
};

TEST(RunProcess, AnswersStatusAndTrimmedStandardError) {
  const RunCase cases[] = {
      {"busy with spaces and a newline", "/bin/sh", {"-c", "printf '  busy\\n' >&2; exit 1"}, {1, "busy"}},
      {"empty standard error", "/bin/sh", {"-c", "exit 0"}, {0, ""}},
      {"standard output is dropped", "/bin/sh", {"-c", "echo out; echo err >&2; exit 2"}, {2, "err"}},
      {"exact arguments, no shell of ours", "/bin/sh", {"-c", "printf '%s|' \"$@\" >&2", "sh", "a b", "$HOME", ""},
       {0, "a b|$HOME||"}},
      {"ill-formed bytes replaced", "/bin/sh", {"-c", "printf '\\377ok\\n\\n' >&2"}, {0, "\xEF\xBF\xBDok"}},
      {"ended by a signal", "/bin/sh", {"-c", "echo dying >&2; kill -TERM $$"}, {128 + 15, "dying"}},
      {"missing program", "/no/such/tool", {"x"}, {-1, "No such file or directory"}},
  };
  for (const auto& c : cases) EXPECT_EQ(runProcess(c.path, c.arguments), c.want) << c.name;

  pelk::testing::TempDir dir;
  ASSERT_TRUE(platform::replace_file(dir.join("plain"), "#!/bin/sh\nexit 0\n", 0600));
  EXPECT_EQ(runProcess(dir.join("plain"), {}), (ProcessOutcome{-1, "Permission denied"}));
}

TEST(RunProcess, DrainsStandardErrorWhileTheChildRuns) {
  // Far more than a pipe holds: a runner that waited before reading would never return.
  ProcessOutcome got = runProcess("/bin/sh", {"-c", "head -c 1048576 /dev/zero | tr '\\0' x >&2; exit 5"});
  EXPECT_EQ(got.status, 5);
  EXPECT_EQ(got.text.size(), 1048576u);
  EXPECT_EQ(got.text.find_first_not_of('x'), std::string::npos);
}

TEST(RunProcessReadingBoth, BothStreamsDrainedTogether) {
  EXPECT_EQ(runProcessReadingBoth("/bin/sh", {"-c", "echo '  /tmp/a b.tar.gz '; echo warn >&2; exit 3"}),
            (ProcessOutput{3, "/tmp/a b.tar.gz", "warn"}));
  EXPECT_EQ(runProcessReadingBoth("/no/such/tool", {}), (ProcessOutput{-1, "", "No such file or directory"}));
  // A child that fills standard error while it still has standard output to write, and the other
  // way round: a runner that read one stream to its end first would never return.
  ProcessOutput got = runProcessReadingBoth(
      "/bin/sh", {"-c", "head -c 1048576 /dev/zero | tr '\\0' e >&2; head -c 1048576 /dev/zero | tr '\\0' o; "
                        "head -c 1048576 /dev/zero | tr '\\0' e >&2"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, std::string(1048576, 'o'));
  EXPECT_EQ(got.err, std::string(2 * 1048576, 'e'));
}

}  // namespace
}  // namespace pelk::desktop
