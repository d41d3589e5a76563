// Claims on share names: a drive that had a bare name keeps it across restarts, also against a
// drive whose id sorts first; claims lapse exactly as their rules say (a week, by an injected
// clock), never when no drive is found on any disk; the file's earlier two-field form is read;
// smb-claims holds exactly its entries and is 0600. And where drive roots are looked for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "smb/adapter/service/claims.h"
#include "smb/adapter/service/drive_homes.h"
#include "smb/adapter/service/id_tail.h"
#include "smb/adapter/service/share_names.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

using pelk::testing::StderrCapture;
using pelk::testing::TempDir;
using namespace std::string_literals;

// Later than kEarliestSeenTime, so a time saved by these tests is accepted when it is loaded
// again.
constexpr uint64_t kStart = 1'750'000'000;

// A clock the test moves.
struct Clock {
  uint64_t now = kStart;
  // The function reads this object at every call, so moving now is seen at once by claims already
  // made. The clock must outlive them.
  WallSeconds reader() {
    return [this] { return now; };
  }
};

// Both drives have the same label, and A's id sorts before B's, so order by id alone would favour
// A.
const DriveRecord kA{"01AAAAAAAAAAAAAAAAAAAAAAA1", "Docs"};
const DriveRecord kB{"01BBBBBBBBBBBBBBBBBBBBBBB2", "Docs"};

// Three runs share one file, and each loads its claims afresh, so what B had in the first run can
// reach the others only through that file.
TEST(Claims, ADriveThatHadTheBareNameKeepsItOnTheNextRun) {
  TempDir support("claims");
  const std::string path = support.join("smb-claims");
  Clock clock;
  {
    // Only B is open: it is shared as Docs and claims it.
    StderrCapture err;
    Claims claims = Claims::load(path, clock.reader());
    const std::vector<DriveRecord> open = {kB};
    EXPECT_EQ(share_names(open, claims), (std::vector<std::string>{"Docs"}));
    // The name equals B's label byte for byte; with a suffixed name nothing would be recorded.
    claims.claim(kB, "Docs");
    claims.save(path);
    EXPECT_FALSE(claims.dirty());
    EXPECT_TRUE(err.lines().empty()) << err.text();
  }
  clock.now += 60;
  {
    // Both open: B keeps Docs although A's id sorts first.
    StderrCapture err;
    Claims claims = Claims::load(path, clock.reader());
    const std::vector<DriveRecord> open = {kA, kB};
    const std::string suffixed = "Docs-" + id_tail(kA.id);
    // The names come in the order of the open drives: A's first, then B's.
    EXPECT_EQ(share_names(open, claims), (std::vector<std::string>{suffixed, "Docs"}));
    EXPECT_EQ(err.lines(),
              std::vector<std::string>{"pelkos-smb: two drives are called Docs; the share of drive " + kA.id + " is " + suffixed});
  }
  {
    // Only A open, B away: the name stays B's.
    StderrCapture err;
    // The second run saved nothing, so this still reads the claim as the first run wrote it.
    Claims claims = Claims::load(path, clock.reader());
    const std::vector<DriveRecord> open = {kA};
    const std::string suffixed = "Docs-" + id_tail(kA.id);
    EXPECT_EQ(share_names(open, claims), (std::vector<std::string>{suffixed}));
    EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-smb: the share name Docs is kept for drive " + kB.id +
                                                    ", which is not open on this device right now; this one's "
                                                    "share is " + suffixed});
  }
}

// Each case makes B's claim on Docs at kStart, moves the clock and prunes once. The pairs around
// the limits pin the comparisons: a claim lapses after more than 604,800 s, so exactly a week is
// kept, while an open drive's time is refreshed from 3,600 s on, so 3,599 s is not enough.
TEST(Claims, ClaimsLapseByTheirRulesAndOnlyByThem) {
  struct Case {
    const char* what;
    uint64_t after;                  // seconds since the claim was seen
    std::optional<DriveRecord> open;  // the claimant, when it is open (with its label now)
    const char* on_disk;             // "claimant", "other", "none"
    const char* reason;              // null: kept
    bool refreshed;
  };
  // For an open claimant the disk is left at "none", since only its label and the age of its seen
  // time count. DOCS and Docs have the same share key, so a change of case alone is no
  // relabelling. With no drive found in any home, even 100,000,000 s lapse nothing, because the
  // disks may merely be absent.
  const Case cases[] = {
      {"on disk, not open for exactly a week", 604'800, std::nullopt, "claimant", nullptr, false},
      {"on disk, not open for a week and a second", 604'801, std::nullopt, "claimant",
       "has not been open on this device for a week", false},
      {"not on any disk that is there", 10, std::nullopt, "other", "is no longer on this device", false},
      {"no drive found in any home", 100'000'000, std::nullopt, "none", nullptr, false},
      {"open and relabelled", 10, DriveRecord{kB.id, "Papers"}, "none", "is called something else now", false},
      {"open with no label now", 10, DriveRecord{kB.id, ""}, "none", "is called something else now", false},
      {"open, label differing only in case", 10, DriveRecord{kB.id, "DOCS"}, "none", nullptr, false},
      {"open, seen 3599 s ago", 3'599, kB, "none", nullptr, false},
      {"open, seen an hour ago", 3'600, kB, "none", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir disks("homes");
    const std::string home = disks.join("drives");
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    if (std::string(c.on_disk) != "none") {
      // "other" puts A's id on the disk: a drive root is found, but not the claimant's, which is
      // what lets the claim lapse as no longer on this device.
      disks.write("drives/work/id", (std::string(c.on_disk) == "claimant" ? kB.id : kA.id) + "\n");
    }
    // A folder without an id file is not a drive root. If it counted as one, the "none" cases
    // would drop their claim.
    disks.write("drives/not-a-drive/notes", "x");
    Clock clock;
    Claims claims(clock.reader());
    // The second home doesn't exist, and the lookup must pass over it.
    claims.homes = {home, disks.join("missing")};
    claims.claim(kB, "Docs");
    TempDir support("claims");
    // Saving clears the dirty flag, so a flag set after the prune comes from the prune itself.
    claims.save(support.join("smb-claims"));
    clock.now += c.after;

    StderrCapture err;
    std::vector<DriveRecord> open;
    if (c.open) open.push_back(*c.open);
    claims.prune(open);
    if (c.reason) {
      EXPECT_TRUE(claims.table().empty());
      EXPECT_TRUE(claims.dirty());
      // The line names the share key, DOCS, because the table holds no label as it was written.
      EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-smb: the share name DOCS was kept for drive " + kB.id +
                                                      ", which " + c.reason + "; it is free again"});
      continue;
    }
    ASSERT_EQ(claims.table().size(), 1u);
    // A refresh moves the seen time to the present; otherwise the time of the claim must stand
    // unchanged.
    EXPECT_EQ(claims.table().at("DOCS").seen, c.refreshed ? clock.now : kStart);
    EXPECT_EQ(claims.dirty(), c.refreshed);
    EXPECT_TRUE(err.lines().empty()) << err.text();
  }
}

// The claims are made in another order than the file must have. Sorted by the bytes of the key,
// DOCS and PROJECTS come first and ÄRCHIV last, because the first byte of Ä in UTF-8 is above all
// ASCII letters.
TEST(Claims, TheFileHoldsExactlyItsEntriesIn0600) {
  TempDir support("claims");
  const std::string path = support.join("smb-claims");
  // A link left where the next file is written is replaced, not followed.
  const std::string elsewhere = support.write("elsewhere", "untouched");
  ASSERT_EQ(::symlink(elsewhere.c_str(), (path + ".next").c_str()), 0);
  Clock clock;
  Claims claims(clock.reader());
  claims.claim({"ID-3", "Ärchiv"}, "Ärchiv");
  claims.claim({"ID-2", "Projects"}, "Projects");
  // Only the claim on docs is made after this, so its time in the file is five seconds later than
  // the others.
  clock.now += 5;
  claims.claim({"ID-1", "docs"}, "docs");
  claims.claim({"ID-4", "Suffixed"}, "Suffixed-ID-4");  // not its label: no claim
  claims.claim({"ID-5", ""}, "ID-5");                     // no label: no claim
  // With no umask to take bits away, a file created with a wider mode would keep it and fail the
  // check for 0600.
  const mode_t old_mask = ::umask(0);
  claims.save(path);
  ::umask(old_mask);
  EXPECT_FALSE(claims.dirty());
  const std::string t = std::to_string(kStart), t5 = std::to_string(kStart + 5);
  // The s suffix takes the length from the literal, so the NULs inside are kept; a plain C string
  // would end at the first one.
  EXPECT_EQ(*platform::read_file(path),
            "DOCS\0ID-1\0"s + t5 + "\0PROJECTS\0ID-2\0"s + t + "\0ÄRCHIV\0ID-3\0"s + t + "\0"s);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The temporary name is gone, as it was renamed into place and not copied.
  EXPECT_NE(::access((path + ".next").c_str(), F_OK), 0);
  EXPECT_EQ(*platform::read_file(elsewhere), "untouched");

  StderrCapture err;
  Claims loaded = Claims::load(path, clock.reader());
  EXPECT_EQ(loaded.table(), claims.table());
  // Entries with a time need no rewriting, so loading them leaves nothing to save.
  EXPECT_FALSE(loaded.dirty());
  EXPECT_TRUE(err.lines().empty()) << err.text();

  // No claims: an empty file.
  Claims none(clock.reader());
  // Written over the file with three entries, so an empty result shows that the old content is
  // replaced and not left.
  none.save(path);
  EXPECT_EQ(*platform::read_file(path), "");
}

TEST(Claims, TheFileIsReadInBothFormsAndAnUnreadableOneSaysSo) {
  const uint64_t now = kStart;
  // The two sides of the allowance: 86,400 s ahead of the clock is still taken as a time, one
  // second more is not.
  const std::string ahead = std::to_string(now + 86'400), too_far = std::to_string(now + 86'401);
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // none: no file
    std::map<std::string, Claim> table;
    size_t two_field;
  };
  // In the case beyond a day ahead, the fields are DOCS, ID-1, the number and X. The number is
  // refused as a time, so it becomes the key of a second entry with the id X, and both count as
  // two-field. Literals are split before digits because \0 followed by a digit such as 1 would be
  // read as one octal escape.
  const Case cases[] = {
      {"no file", std::nullopt, {}, 0},
      {"an empty file", ""s, {}, 0},
      {"one two-field entry", "DOCS\0ID-1\0"s, {{"DOCS", {"ID-1", now}}}, 1},
      {"three fields", "DOCS\0ID-1\0"s + "1600000000" + "\0"s, {{"DOCS", {"ID-1", 1'600'000'000}}}, 0},
      {"a time a day ahead, with +", "DOCS\0ID-1\0+"s + ahead + "\0"s, {{"DOCS", {"ID-1", now + 86'400}}}, 0},
      {"a time beyond a day ahead starts the next entry", "DOCS\0ID-1\0"s + too_far + "\0X\0"s,
       {{"DOCS", {"ID-1", now}}, {too_far, {"X", now}}}, 2},
      {"a time before 1600000000", "DOCS\0ID-1\0"s + "1599999999" + "\0ID-2\0"s,
       {{"DOCS", {"ID-1", now}}, {"1599999999", {"ID-2", now}}}, 2},
      {"a later entry replaces an earlier one", "DOCS\0ID-1\0"s + "1700000000\0DOCS\0ID-2\0"s + "1700000001\0"s,
       {{"DOCS", {"ID-2", 1'700'000'001}}}, 0},
      {"an empty key ends the reading", "DOCS\0ID-1\0"s + "1700000000\0\0ID-2\0"s, {{"DOCS", {"ID-1", 1'700'000'000}}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir support("claims");
    const std::string path = support.join("smb-claims");
    if (c.bytes) support.write("smb-claims", *c.bytes);
    StderrCapture err;
    Claims claims = Claims::load(path, [&] { return now; });
    EXPECT_EQ(claims.table(), c.table);
    // Only a two-field entry marks the table for rewriting.
    EXPECT_EQ(claims.dirty(), c.two_field > 0);
    if (c.two_field == 0) {
      EXPECT_TRUE(err.lines().empty()) << err.text();
      continue;
    }
    EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-smb: " + path + ": " + std::to_string(c.two_field) +
                                                    " claim(s) in the earlier two-field form, read as seen now; the "
                                                    "next write stores them with a time"});
  }

  TempDir support("claims");
  // One bad byte in the id makes the whole file unreadable, so the DOCS entry is not kept either.
  const std::string path = support.write("smb-claims", "DOCS\0ID-\xff\0"s);
  StderrCapture err;
  Claims claims = Claims::load(path, [&] { return now; });
  EXPECT_TRUE(claims.table().empty());
  EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-smb: could not read " + path +
                                                  " (it is not UTF-8 text); which drive keeps a shared name is "
                                                  "decided by drive id this run, not by which one had it before"});
}

// The folder gone was never made, so the temporary file can't be created in it. The dirty flag
// must stay set so that the claim still counts as unsaved.
TEST(Claims, AFailedSaveSaysSoAndStaysDirty) {
  TempDir support("claims");
  const std::string path = support.join("gone/smb-claims");
  Claims claims([] { return kStart; });
  claims.claim(kA, "Docs");
  StderrCapture err;
  claims.save(path);
  EXPECT_TRUE(claims.dirty());
  ASSERT_EQ(err.lines().size(), 1u) << err.text();
  // The start and the end of the line are checked apart, leaving out the reason between them,
  // which comes from the failed call.
  EXPECT_TRUE(err.lines()[0].starts_with("pelkos-smb: could not write " + path + " (")) << err.text();
  EXPECT_TRUE(err.lines()[0].ends_with(
      "); after a restart a drive sharing another's name may take the bare name the other had")) << err.text();
}

TEST(DriveHomes, TheEnvironmentThenConfigThenTheSupportFoldersDrives) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    std::optional<std::string> config;
    std::vector<std::string> homes;  // before the support folder's drives
  };
  // The relative value rel/dir comes out as /rel/dir. A variable set to nothing in the environment
  // still hides the config's line, so in that case only /d is left before the support folder's
  // drives.
  const Case cases[] = {
      {"nothing set", {}, std::nullopt, {}},
      {"both from the environment", {{"PELKOS_ROOT", "/r"}, {"PELKOS_DRIVES_DIR", "/d"}}, std::nullopt, {"/r", "/d"}},
      {"from config, quoted, exported, CRLF, first line wins",
       {},
       "# drives\r\nexport PELKOS_ROOT=\"/from/config\"\r\nPELKOS_ROOT=/second\nPELKOS_DRIVES_DIR = 'rel/dir' \n"s,
       {"/from/config", "/rel/dir"}},
      {"the environment wins, even empty",
       {{"PELKOS_ROOT", ""}},
       "PELKOS_ROOT=/from/config\nPELKOS_DRIVES_DIR=/d\n"s,
       {"/d"}},
      {"lines without = and other keys are skipped", {}, "PELKOS_ROOT\nOTHER=/x\n  # PELKOS_DRIVES_DIR=/c\n"s, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home("homes");
    const auto places = platform::Places::for_home(home.path());
    if (c.config) home.write(places.config().substr(home.path().size() + 1), *c.config);
    // Null stands for a variable that is not set, which differs from one set to an empty string.
    auto environment = [&](const char* name) -> const char* {
      auto it = c.environment.find(name);
      return it == c.environment.end() ? nullptr : it->second.c_str();
    };
    std::vector<std::string> want = c.homes;
    want.push_back(places.drives());
    EXPECT_EQ(drive_homes(places, environment), want);
  }
}

// A home may be a drive root itself, as root is, or a folder of drive roots, as drives is.
TEST(DriveHomes, IdsAreFoundInDriveRootsAndOneLevelDown) {
  TempDir disks("ids");
  // The white space around the id is not part of it.
  disks.write("root/id", "  ROOT-ID\n");
  disks.write("root/sub/id", "NOT-LOOKED-AT");  // a drive root's own folders are not drives
  disks.write("drives/a/id", "A-ID");
  disks.write("drives/b/id", "\n");  // empty: no id
  disks.write("drives/c/other", "x");
  disks.write("drives/file", "x");
  const std::vector<std::string> homes = {disks.join("root"), disks.join("drives"), disks.join("missing")};
  EXPECT_EQ(ids_on_disk(homes), (std::set<std::string>{"ROOT-ID", "A-ID"}));
  // No drive root found gives none and not an empty set. Pruning relies on the difference: an
  // empty set would lapse the claim of every drive that isn't open.
  EXPECT_EQ(ids_on_disk({disks.join("drives/c"), disks.join("missing")}), std::nullopt);
  EXPECT_EQ(ids_on_disk({}), std::nullopt);
}

}  // namespace
}  // namespace pelk::smb::adapter
