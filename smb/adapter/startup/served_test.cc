// Which drives the new-drive task serves, under which names, and which shares the server would
// refuse.
#include "smb/adapter/startup/served.h"

#include <gtest/gtest.h>

#include "smb/adapter/startup/share_refusal.h"
#include "smb/server/state/share_key.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter {
namespace {

using namespace std::string_literals;

using Drives = std::vector<DriveRecord>;

// The two ids differ only in their last character, so kA sorts before kB, which the order checks
// below rely on.
const std::string kA = "0000000000000000000000000a";
const std::string kB = "0000000000000000000000000b";

Served fresh() {
  Served s;
  // The callback hands the claims one constant number, so this input does not vary from run to
  // run.
  s.claims = Claims([] { return uint64_t{1'700'000'000}; });
  return s;
}

TEST(Served, TheFirstDriveToOpenTakesTheNamedPlaceholderOverOnce) {
  Served served = fresh();
  served.placeholder = "Team";
  served.placeholder_cell = std::make_shared<SetOnce<std::string>>();
  pelk::testing::StderrCapture err;
  EXPECT_TRUE(served.unserved(Drives{}).empty()) << "no drive yet: the placeholder waits";
  // The result is empty although kA has never been recorded: the takeover puts its id into
  // `served_ids` before the naming loop runs, so the drive is served as Team and not named as
  // Work.
  EXPECT_TRUE(served.unserved(Drives{{kA, "Work"}}).empty());
  ASSERT_NE(served.placeholder_cell->get(), nullptr);
  EXPECT_EQ(*served.placeholder_cell->get(), kA);
  EXPECT_EQ(served.shares, (ShareList{{kA, "Team"}}));
  // The placeholder is gone by now, so kB is offered under its own name, while kA is skipped as
  // served.
  EXPECT_EQ(served.unserved(Drives{{kA, "Work"}, {kB, "Home"}}), (std::vector<Unserved>{{"Home", {kB, "Home"}}}));
  EXPECT_EQ(err.count("pelkos-smb: Team serves drive " + kA + "; it takes writes from now on"), 1u);
  EXPECT_EQ(err.lines().size(), 1u) << err.text();
}

TEST(Served, APlaceholderWhoseCellIsFilledIsTakenOverSilently) {
  Served served = fresh();
  served.placeholder = "Team";
  served.placeholder_cell = std::make_shared<SetOnce<std::string>>();
  // Filling the cell first makes the later `set` fail, and the log line depends on that `set`
  // succeeding. The share entry for kA is written either way.
  served.placeholder_cell->set(kB);
  pelk::testing::StderrCapture err;
  EXPECT_TRUE(served.unserved(Drives{{kA, "Work"}}).empty());
  EXPECT_EQ(*served.placeholder_cell->get(), kB);
  EXPECT_EQ(served.shares, (ShareList{{kA, "Team"}}));
  EXPECT_TRUE(err.lines().empty()) << err.text();
}

TEST(Served, ClashingDrivesOfOneTickAreNamedInIdOrderAgainstNamesGivenBefore) {
  Served served = fresh();
  // Puts the clash keys of Home into `taken`, which is why HOME below does not keep its bare name.
  served.record("0000000000000000000000000z", "Home");
  pelk::testing::StderrCapture err;
  // kB is listed first, and twice. Sorting by id lets kA keep plain Docs; docs then clashes and
  // gets the last eight characters of its id, 0000000b, and the second kB entry is dropped by the
  // `named` set.
  const auto named = served.unserved(Drives{{kB, "docs"}, {kA, "Docs"}, {kB, "docs"}, {"0000000000000000000000000c", "HOME"}});
  EXPECT_EQ(named, (std::vector<Unserved>{{"Docs", {kA, "Docs"}},
                                          {"docs-0000000b", {kB, "docs"}},
                                          {"HOME-0000000c", {"0000000000000000000000000c", "HOME"}}}));
  // Naming alone takes nothing: the drives are named the same way until they are recorded.
  EXPECT_EQ(served.unserved(Drives{{kA, "Docs"}}), (std::vector<Unserved>{{"Docs", {kA, "Docs"}}}));
  served.record(kA, "Docs");
  EXPECT_TRUE(served.unserved(Drives{{kA, "Docs"}}).empty());
}

TEST(ShareRefusal, NamesTheServerWouldRefuseAndIdsThatCannotNameAFolder) {
  // The one key held here refuses DOCS but lets Docs-x pass: case is ignored, yet the whole name
  // has to match.
  const ShareKeys keys = {share_key("docs")};
  struct Case {
    std::string name;
    std::optional<DriveRecord> drive;
    std::optional<std::string> refusal;
  } cases[] = {
      {"Docs-x", DriveRecord{kA, "Docs"}, std::nullopt},
      {"Team", std::nullopt, std::nullopt},
      {"IPC$", std::nullopt, "share name `IPC$` is reserved"},
      {"ipc$", DriveRecord{kA, "ipc$"}, "share name `ipc$` is reserved"},
      {"DOCS", DriveRecord{kA, "DOCS"}, "duplicate share `DOCS`"},
      {"Work", DriveRecord{"", "Work"}, "its drive id \"\" is not one safe path component"},
      {"Work", DriveRecord{"..", "Work"}, "its drive id \"..\" is not one safe path component"},
      {"Work", DriveRecord{"abc/../../etc", "Work"}, "its drive id \"abc/../../etc\" is not one safe path component"},
      {"Work", DriveRecord{"abc\0def"s, "Work"}, "its drive id \"abc\\0def\" is not one safe path component"},
  };
  // In the last row the `s` suffix keeps the NUL inside the id; a plain literal would end after
  // abc and leave no NUL to refuse.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + (c.drive ? c.drive->id : "(no drive)"));
    EXPECT_EQ(share_refusal(c.name, c.drive, keys), c.refusal);
  }
}

}  // namespace
}  // namespace pelk::smb::adapter
