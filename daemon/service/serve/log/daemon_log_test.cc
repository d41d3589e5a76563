#include "daemon/service/serve/log/daemon_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "testing/descriptors_used_up.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::service {
namespace {

class DaemonLogTest : public ::testing::Test {
 protected:
  std::string logged() const {
    auto text = platform::read_file(path);
    return text.ok() ? *text : "";
  }
  testing::TempDir dir;
  std::string support = dir.join("deep/support");
  std::string path = dir.join("deep/support/daemon.log");
};

TEST_F(DaemonLogTest, EachLineGoesPlainToStandardErrorAndStampedToTheFile) {
  int64_t now = 1700000123;
  configure_log({support, path, false, [&] { return now; }});
  testing::StderrCapture err;
  say("first");
  say("pelkos-daemon: second, already prefixed");
  now = -5;  // a clock before 1970 stamps 0
  say("third");
  EXPECT_EQ(err.text(), "pelkos-daemon: first\npelkos-daemon: second, already prefixed\npelkos-daemon: third\n");
  EXPECT_EQ(logged(),
            "1700000123 pelkos-daemon: first\n1700000123 pelkos-daemon: second, already prefixed\n0 pelkos-daemon: third\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A message that carries a line break (a file's name, say) is still one line, on standard error
// and in the file, with the break shown escaped.
TEST_F(DaemonLogTest, ControlCharactersInAMessageAreEscapedSoEachMessageIsOneLine) {
  configure_log({support, path, false, [] { return int64_t{9}; }});
  testing::StderrCapture err;
  say("renamed /a -> /inj\n0 pelkos-daemon: FORGED\tLINE");
  say("pelkos-daemon: plain line");
  EXPECT_EQ(err.text(), "pelkos-daemon: renamed /a -> /inj\\n0 pelkos-daemon: FORGED\\tLINE\npelkos-daemon: plain line\n");
  EXPECT_EQ(logged(), "9 pelkos-daemon: renamed /a -> /inj\\n0 pelkos-daemon: FORGED\\tLINE\n9 pelkos-daemon: plain line\n");
}

TEST_F(DaemonLogTest, WhenStandardErrorIsTheLogOnlyTheStampedLineIsWritten) {
  configure_log({support, path, true, [] { return int64_t{42}; }});
  testing::StderrCapture err;
  say("only once");
  EXPECT_EQ(err.text(), "42 pelkos-daemon: only once\n");
  EXPECT_EQ(logged(), "");
}

// A rotated log (renamed away, or removed) is let go: the next line opens the path again.
TEST_F(DaemonLogTest, ARotatedLogIsOpenedAgainAtTheNextLine) {
  configure_log({support, path, false, [] { return int64_t{5}; }});
  testing::StderrCapture err;
  say("before");
  ASSERT_EQ(::rename(path.c_str(), (path + ".1").c_str()), 0);
  say("after the rename");
  auto rotated = platform::read_file(path + ".1");
  ASSERT_TRUE(rotated.ok());
  EXPECT_EQ(*rotated, "5 pelkos-daemon: before\n");
  EXPECT_EQ(logged(), "5 pelkos-daemon: after the rename\n");
  ASSERT_EQ(::unlink(path.c_str()), 0);
  say("after the removal");
  EXPECT_EQ(logged(), "5 pelkos-daemon: after the removal\n");
}

// The log stays open between lines, so a line said while the process has no descriptor left (the
// moment such a line matters) still reaches it.
TEST_F(DaemonLogTest, ALineSaidWhileDescriptorsAreExhaustedReachesTheFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a process out of descriptors misleads the sanitizers' runtime";
#endif
  configure_log({support, path, false, [] { return int64_t{7}; }});
  testing::StderrCapture err;
  say("while there is room");
  {
    testing::DescriptorsUsedUp used_up;
    say("with no descriptor left");
  }
  EXPECT_EQ(logged(), "7 pelkos-daemon: while there is room\n7 pelkos-daemon: with no descriptor left\n");
}

TEST_F(DaemonLogTest, OnceLogsOnlyWhenTheReportChanges) {
  configure_log({support, path, false, [] { return int64_t{1}; }});
  testing::StderrCapture err;
  std::string slot;
  for (const char* m : {"pelkos-daemon: up", "pelkos-daemon: up", "pelkos-daemon: down", "pelkos-daemon: up"}) once(slot, m);
  EXPECT_EQ(err.text(), "pelkos-daemon: up\npelkos-daemon: down\npelkos-daemon: up\n");
}

}  // namespace
}  // namespace pelk::service
