#include "daemon/service/serve/log/daemon_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files.h"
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

TEST_F(DaemonLogTest, OnceLogsOnlyWhenTheReportChanges) {
  configure_log({support, path, false, [] { return int64_t{1}; }});
  testing::StderrCapture err;
  std::string slot;
  for (const char* m : {"pelkos-daemon: up", "pelkos-daemon: up", "pelkos-daemon: down", "pelkos-daemon: up"}) once(slot, m);
  EXPECT_EQ(err.text(), "pelkos-daemon: up\npelkos-daemon: down\npelkos-daemon: up\n");
}

}  // namespace
}  // namespace pelk::service
