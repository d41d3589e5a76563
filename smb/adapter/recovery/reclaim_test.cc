// Reclaiming what ended runs left: whose writer has ended, what is removed (clones, intents cut off
// before their rename, second names), what stays because it is the only copy of a save, and that
// nothing of a running writer or with an intent is touched.
#include "smb/adapter/recovery/reclaim.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "smb/adapter/recovery/recovery_fixture.h"
#include "smb/adapter/recovery/writer_ended.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter {
namespace {

using namespace testing_recovery;

TEST(WriterEnded, OnlyANumberedWriterThatNoLongerRunsHasEnded) {
  const std::string ended = std::to_string(ended_pid());
  const std::string running = std::to_string(::getpid());
  struct Case {
    std::string path;
    bool ended;
  };
  const Case cases[] = {
      {"/s/" + ended + "-3.part", true},
      {"/s/" + ended + ".part", true},  // a stem without "-" is the id itself
      {"/s/" + ended + "-x-0.part", true},
      {"/s/+" + ended + "-3.part", true},
      {"/s/" + running + "-3.part", false},
      {"/s/1-3.part", false},  // a process of another user answers EPERM: it runs
      {"/s/0-3.part", false},
      {"/s/-" + ended + "-3.part", false},
      {"/s/report-3.part", false},
      {"/s/" + ended + "x-3.part", false},
      {"/s/4294967297-3.part", false},  // no 32-bit number
      {"/s/" + ended + "\xff-3.part", false},
      {"/s/.part", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(writer_ended(c.path), c.ended);
  }
}

TEST(Reclaim, WhatEndedRunsLeftIsRemovedAndTheOnlyCopyStays) {
  Stage stage;
  const std::string ended = std::to_string(ended_pid());
  const std::string running = std::to_string(::getpid());
  const std::string& f = stage.folder;
  const std::string& r = stage.recovery;
  auto link = [](const std::string& from, const std::string& to) { ASSERT_EQ(::link(from.c_str(), to.c_str()), 0); };

  write_file(f + "/" + ended + "-1.part", "the only copy");
  write_file(f + "/" + ended + "-2.part", "parked by a link");
  write_file(r + "/" + ended + "-" + ended + "-2-0.txt", "its note");
  link(f + "/" + ended + "-2.part", r + "/" + ended + "-" + ended + "-2-0.part");
  write_file(f + "/" + ended + "-3.clone", "a clone");
  write_file(f + "/" + ended + "-4.part", "owed");
  write_file(f + "/" + ended + "-4.land", "an intent");
  write_file(f + "/" + running + "-5.part", "being written");
  write_file(f + "/" + running + "-6.clone", "being cloned");
  write_file(f + "/" + running + "-7.part", "linked");
  link(f + "/" + running + "-7.part", r + "/" + running + "-" + running + "-7-0.part");
  // In recovery: a second name without its note (removed), one of a running writer, and a lone
  // name without a note (the only copy: it stays).
  write_file(r + "/" + ended + "-x-0.part", "second name");
  link(r + "/" + ended + "-x-0.part", stage.tmp.join("elsewhere"));
  write_file(r + "/" + ended + "-y-0.part", "lone");
  write_file(f + "/" + ended + "-9.landing", "an intent cut off before its rename");
  write_file(f + "/" + running + "-10.landing", "an intent being written");
  write_file(f + "/notes.txt", "something else");
  std::filesystem::create_directory(f + "/" + ended + "-8.part");

  pelk::testing::StderrCapture err;
  EXPECT_EQ(reclaim(f), (Reclaimed{4, 1}));
  std::vector<std::string> lines = err.lines();
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> expected = {
      "pelkos-smb: " + f + "/" + ended +
          "-1.part is the ONLY copy of a save from a run that ended before it could "
          "be parked; it is left in place",
      "pelkos-smb: removed " + f + "/" + ended +
          "-3.clone, a copy a run that ended was making of a save still "
          "landing",
      "pelkos-smb: removed " + r + "/" + ended +
          "-x-0.part, a second name for bytes another name in this stage "
          "still holds",
      "pelkos-smb: removed " + f + "/" + ended + "-9.landing, an intent a run that ended was still writing",
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(names_in(f), (std::set<std::string>{ended + "-1.part", ended + "-4.part", ended + "-4.land",
                                                running + "-5.part", running + "-6.clone", running + "-7.part",
                                                running + "-10.landing", "notes.txt", ended + "-8.part",
                                                "recovery"}));
  EXPECT_EQ(names_in(r), (std::set<std::string>{ended + "-" + ended + "-2-0.part", ended + "-" + ended + "-2-0.txt",
                                                running + "-" + running + "-7-0.part", ended + "-y-0.part"}));
  EXPECT_EQ(read(r + "/" + ended + "-" + ended + "-2-0.part"), "parked by a link");
  EXPECT_EQ(read(stage.tmp.join("elsewhere")), "second name");
}

TEST(Reclaim, AFolderThatCannotBeReadGivesNothing) {
  Stage stage;
  EXPECT_EQ(reclaim(stage.folder + "/missing"), (Reclaimed{0, 0}));
  write_file(stage.folder + "/plain", "a file");
  EXPECT_EQ(reclaim(stage.folder + "/plain"), (Reclaimed{0, 0}));
}

}  // namespace
}  // namespace pelk::smb::adapter
