// The private X server's start and end against stand-ins for Xvfb put first on PATH: a server that
// never names its display is ended and another tried, and the reason says so; one that ignores
// being asked to end is killed once its bound passes.
#include "app/design/render/xvfb.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "testing/temp_dir.h"

namespace pelk::design {
namespace {

using std::chrono::milliseconds;

class XvfbTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = std::getenv("PATH") ? std::getenv("PATH") : ""; }
  void TearDown() override { ::setenv("PATH", saved_.c_str(), 1); }

  // An Xvfb of `script` (sh, with the -displayfd number as $2) first on PATH; each start of it
  // appends its process id, which its exec keeps, to `starts`.
  void standIn(const std::string& script) {
    const std::string program = dir_.path() + "/Xvfb";
    std::ofstream(program) << "#!/bin/sh\necho $$ >> " << starts() << "\n" << script << "\n";
    ::chmod(program.c_str(), 0755);
    ::setenv("PATH", (dir_.path() + ":" + saved_).c_str(), 1);
  }
  std::string starts() const { return dir_.path() + "/starts"; }
  // The stand-ins started, and how many of them still run (or are left unreaped).
  std::pair<size_t, size_t> startedAndLeft() const {
    std::ifstream in(starts());
    size_t started = 0, left = 0;
    for (pid_t pid = 0; in >> pid;) {
      ++started;
      if (::kill(pid, 0) == 0) ++left;
    }
    return {started, left};
  }

  testing::TempDir dir_{"xvfb"};
  std::string saved_;
};

TEST_F(XvfbTest, AServerThatNamesNoDisplayIsEndedAndAnotherTried) {
  // The bound is the one a case runs out: short for the server that hangs, long for the one that
  // exits, whose end is seen at once, so a slow start of the stand-in changes neither outcome.
  struct Case {
    const char* what;
    const char* script;
    milliseconds nameWithin;
    const char* why;
    size_t shownAtLeast;  // attempts that must have run their first line
  };
  const Case cases[] = {
      {"hangs", "exec sleep 600", milliseconds(300), "Xvfb named no display within 0.3 s", 0},
      {"exits", "exit 1", milliseconds(60'000), "Xvfb exited without naming a display", 3},
  };
  for (const Case& c : cases) {
    ::unlink(starts().c_str());
    standIn(c.script);
    std::string why;
    const auto server = Xvfb::start(64, 64, &why, {c.nameWithin, milliseconds(300)});
    EXPECT_FALSE(server.has_value()) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
    // Every attempt's server ended and reaped. Each that exits has run its first line, so all
    // three show; one that hangs may be ended before its first line on a loaded machine.
    const auto [started, left] = startedAndLeft();
    EXPECT_EQ(left, 0u) << c.what;
    EXPECT_GE(started, c.shownAtLeast) << c.what;
    EXPECT_LE(started, 3u) << c.what;
  }
}

TEST_F(XvfbTest, AServerThatIgnoresBeingAskedToEndIsKilled) {
  // It names display 99, then waits on, deaf to SIGTERM (an ignored signal stays ignored through exec).
  standIn("trap '' TERM\necho 99 >&$2\nexec sleep 600");
  std::string why;
  {
    auto server = Xvfb::start(64, 64, &why, {milliseconds(60'000), milliseconds(300)});
    ASSERT_TRUE(server.has_value()) << why;
    EXPECT_EQ(server->display(), ":99");
    EXPECT_EQ(startedAndLeft(), std::make_pair(size_t{1}, size_t{1}));
  }
  EXPECT_EQ(startedAndLeft(), std::make_pair(size_t{1}, size_t{0}));
}

}  // namespace
}  // namespace pelk::design
