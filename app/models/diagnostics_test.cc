// The diagnostics snapshot line for line, and the collector's run over scripts that answer each
// way: what it hands the script, what each ending gives, and that no snapshot file is left.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/models/diagnostics.h"
#include "testing/temp_dir.h"

namespace pelk::app::models::Diagnostics {
namespace {

// Two snapshots that between them show each optional field both set and unset, and the transfer
// and drive lists both filled and empty.
TEST(DiagnosticsSnapshot, TheTextLineForLine) {
  Snapshot s;
  s.daemonStatus = "running";
  s.mount = "/Volumes/pelk/W1";
  s.mountStatus = "mounted";
  s.cache = "budget 20 GB, 3 GB resident";
  s.cacheRoot = "/home/ada/.local/share/pelkDrive/drives";
  s.transfers = "1 up, 8 KB owed";
  // One row more than kListedTransfers allows: rows 0 to 24 are listed, and "row 25" is only
  // counted in "and 1 more, not listed".
  for (int i = 0; i < 26; ++i) s.transferRows.push_back("row " + std::to_string(i));
  s.drives = {"Work W1 online", "Home H2 unreachable"};
  std::string rows;
  for (int i = 0; i < 25; ++i) rows += "  row " + std::to_string(i) + "\n";
  EXPECT_EQ(s.text(),
            "# app\n"
            "status:  running\n"
            "mount:   /Volumes/pelk/W1 (mounted)\n"
            "legacy:  old path migrated or never existed\n"
            "\n"
            "# OP_STATS (6)\n"
            "budget 20 GB, 3 GB resident\n"
            "cache root: /home/ada/.local/share/pelkDrive/drives\n"
            "\n"
            "# OP_TRANSFERS (19): 26 file(s) moving\n"
            "1 up, 8 KB owed\n" +
                rows +
                "  and 1 more, not listed\n"
                "\n"
                "# OP_DRIVES (8) and OP_REACH (9)\n"
                "  Work W1 online\n"
                "  Home H2 unreachable\n");

  Snapshot empty;
  empty.daemonStatus = "not answering";
  empty.mountStatus = "no drives";
  empty.legacy = "old path still present";
  // The cache line is written even when it is empty, which gives the blank line right below the
  // OP_STATS heading.
  EXPECT_EQ(empty.text(),
            "# app\n"
            "status:  not answering\n"
            "mount:   not mounted (no drives)\n"
            "legacy:  old path still present\n"
            "\n"
            "# OP_STATS (6)\n"
            "\n"
            "cache root: unknown\n"
            "\n"
            "# OP_TRANSFERS (19): 0 file(s) moving\n"
            "nothing in flight\n"
            "\n"
            "# OP_DRIVES (8) and OP_REACH (9)\n"
            "the daemon named no drives\n");
}

// Keeps the application copy and the temporary folder apart, so that after a run anything found in
// the temporary folder is a snapshot file left behind.
class DiagnosticsRun : public ::testing::Test {
 protected:
  // A copy whose collector is the given script.
  void collector(const std::string& body) { copy.write("Resources/collect-diagnostics.sh", body); }
  Result<std::string, Failure> run(bool redact = false, const std::string& shell = "/bin/sh") {
    return Diagnostics::run(snapshot, redact, copy.path(), temporary.path(), shell);
  }
  bool temporaryIsEmpty() const { return std::filesystem::is_empty(temporary.path()); }

  pelk::testing::TempDir copy{"copy"};
  pelk::testing::TempDir temporary{"tmp"};
  Snapshot snapshot{.daemonStatus = "running", .mountStatus = "mounted"};
};

// Each check in the script exits with a number of its own, so a failed run tells which one did not
// hold. The length of 60 is 19 characters of "pelkos-diagnostics-", 36 of the UUID, 4 of ".txt"
// and the line feed that basename adds.
TEST_F(DiagnosticsRun, HandsTheScriptItsSnapshotAndAnswersItsPath) {
  // The script names its arguments, checks the snapshot's mode and text, and prints a path.
  collector(
      "[ \"$1\" = --snapshot ] || exit 9\n"
      "[ $# = 2 ] || [ \"$3\" = --redact-paths ] || exit 8\n"
      "[ \"$(stat -c %a \"$2\")\" = 600 ] || exit 7\n"
      "grep -qx 'status:  running' \"$2\" || exit 6\n"
      "case \"$(basename \"$2\")\" in pelkos-diagnostics-*-*-*-*-*.txt) ;; *) exit 5;; esac\n"
      "[ \"$(basename \"$2\" | wc -c)\" = 60 ] || exit 3\n"
      "u=$(basename \"$2\" .txt); u=${u#pelkos-diagnostics-}; [ \"$u\" = \"$(echo \"$u\" | tr a-f A-F)\" ] || exit 4\n"
      "echo \"  /home/ada/Downloads/diag $#.tar.gz  \"\n");
  auto plain = run();
  ASSERT_TRUE(plain.ok()) << plain.error().description();
  // The spaces and the line feed around the printed path are gone, while the space inside it
  // stays. The digit is the script's argument count: 2 for "--snapshot" and its file, 3 once
  // "--redact-paths" is added.
  EXPECT_EQ(*plain, "/home/ada/Downloads/diag 2.tar.gz");
  auto redacted = run(true);
  ASSERT_TRUE(redacted.ok()) << redacted.error().description();
  EXPECT_EQ(*redacted, "/home/ada/Downloads/diag 3.tar.gz");
  EXPECT_TRUE(temporaryIsEmpty());
}

// Goes through the failures in turn: scripts that end badly or print nothing, a shell that does
// not start, a copy without the script, and a folder that cannot be written to.
TEST_F(DiagnosticsRun, EachFailureSaysWhy) {
  // failure is compared as a whole: kind, status and message. A script that only writes a warning
  // fails with status 0 and the warning as its message. One that kills itself with signal 15 is
  // reported as 128 + 15 = 143, the way shells count it.
  struct Case {
    const char* script;
    Failure failure;
    std::string description;
  } cases[] = {
      {"echo 'tar: no room left' >&2; exit 3\n", {Failure::Kind::failed, 3, "tar: no room left"}, "tar: no room left"},
      {"echo 'only a warning' >&2\n", {Failure::Kind::failed, 0, "only a warning"}, "only a warning"},
      {"exit 0\n", {Failure::Kind::failed, 0, ""}, "the collector exited 0"},
      {"kill -TERM $$\n", {Failure::Kind::failed, 128 + 15, ""}, "the collector exited 143"},
  };
  for (const Case& c : cases) {
    collector(c.script);
    auto ran = run();
    ASSERT_FALSE(ran.ok()) << c.script;
    EXPECT_EQ(ran.error(), c.failure) << c.script;
    EXPECT_EQ(ran.error().description(), c.description);
    EXPECT_TRUE(temporaryIsEmpty()) << c.script;
  }

  collector("echo fine\n");
  // The script is in place, so what fails is starting the shell, which gives -1 and the system's
  // text for a missing file. The snapshot has been written by then and must still be removed.
  auto noShell = run(false, copy.join("no-such-shell"));
  ASSERT_FALSE(noShell.ok());
  EXPECT_EQ(noShell.error(), (Failure{Failure::Kind::failed, -1, "No such file or directory"}));
  EXPECT_TRUE(temporaryIsEmpty());

  std::filesystem::remove(copy.join("Resources/collect-diagnostics.sh"));
  auto missing = run();
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, Failure::Kind::scriptMissing);
  EXPECT_EQ(missing.error().description(), "this build has no collect-diagnostics.sh in its Resources");

  // The script is put back because run looks for it first; without it the answer would be
  // scriptMissing and the write would not be tried.
  collector("echo fine\n");
  auto unwritable = Diagnostics::run(snapshot, false, copy.path(), temporary.join("gone"));
  ASSERT_FALSE(unwritable.ok());
  EXPECT_EQ(unwritable.error().kind, Failure::Kind::notWritten);
  // Only the folder's name is looked for, so the rest of the write's wording is free to change.
  EXPECT_NE(unwritable.error().description().find("gone"), std::string::npos) << unwritable.error().description();
}

// A million bytes is more than a pipe holds by default, so a reader that drained one stream to its
// end before turning to the other would leave the script blocked, and both would wait for good.
// Writing to standard error, then standard output, then standard error again catches either order
// of reading.
TEST_F(DiagnosticsRun, AMegabyteOnEachStreamDoesNotStopIt) {
  collector(
      "head -c 1000000 /dev/zero | tr '\\0' e >&2\n"
      "head -c 1000000 /dev/zero | tr '\\0' o\n"
      "head -c 1000000 /dev/zero | tr '\\0' e >&2\n"
      "exit 1\n");
  auto ran = run();
  // The output is not empty here, but the exit status of 1 alone makes the run a failure.
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error().status, 1);
  // Both parts of standard error arrive complete and with no "o" among them: 1,000,000 + 1,000,000
  // characters.
  EXPECT_EQ(ran.error().message, std::string(2'000'000, 'e'));
}

}  // namespace
}  // namespace pelk::app::models::Diagnostics
