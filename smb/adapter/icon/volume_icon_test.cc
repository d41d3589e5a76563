// Where a share's volume icon comes from and when it is read again: a fixed file, the drive's own
// file as it comes, changes, goes and turns invalid, the size limit, and drive ids that must not
// reach any file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "smb/adapter/icon/icon_fixture.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter {
namespace {

using namespace testing_icon;
using pelk::testing::StderrCapture;

// An ordinary single path component, so load() follows "icons/drive-7f3a.icns" under the temporary
// group folder.
constexpr char kDrive[] = "drive-7f3a";

// The cases share one home and one drive file, so a case that disturbs that file has to put it
// back for the next.
TEST_F(IconTest, FixedFileServesItsBytesOrGivesWayToTheDrivesFile) {
  const std::string drive = drive_file(kDrive);
  put_file(drive, "the drive's own icon");
  // Longer than a followed file may be: no limit applies to the fixed one.
  const std::string large(kVolumeIconLimit + 4096, 'F');

  struct Case {
    const char* name;
    std::optional<std::string> contents;  // absent: no such file
    const char* before;                   // the line is "volume icon: " + before + path + after
    const char* after;
    bool follows_drive;
  };
  const Case cases[] = {
      {"readable", large, "", "", false},
      {"missing", std::nullopt, "cannot read ", ": No such file or directory; using the default mark", true},
      {"empty", std::string(), "", " is empty, using the default mark", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fixed = home.join(std::string("fixed-") + c.name + ".icns");
    if (c.contents) put_file(fixed, *c.contents);
    // A new recorder starts the counts at zero. It has to be in place before load(), whose
    // IconFiles keep the pointer held here at that moment.
    calls = std::make_shared<FileCalls>();
    StderrCapture err;

    VolumeIcon icon = load(std::string(kDrive), fixed);
    const std::string said = std::string("volume icon: ") + c.before + fixed + c.after;
    if (c.follows_drive) {
      // The second line is there before the test asks for any bytes, because load_volume_icon
      // calls current() once on a followed file before it returns.
      EXPECT_EQ(err.lines(), (std::vector<std::string>{said, "volume icon: " + drive}));
      EXPECT_EQ(text_of(icon.current()), "the drive's own icon");
      EXPECT_GE(calls->looks(), 1u);
      continue;
    }
    // Checked before the second load below, which reads the fixed file again and prints its own
    // line.
    EXPECT_EQ(err.lines(), std::vector<std::string>{said});
    EXPECT_EQ(text_of(icon.current()), large);
    // A share with no drive serves it too.
    EXPECT_EQ(text_of(load(std::nullopt, fixed).current()), large);
    // The drive's file changes and goes; the fixed icon never looks.
    put_file(drive, "rewritten");
    EXPECT_EQ(text_of(icon.current()), large);
    ASSERT_EQ(::unlink(drive.c_str()), 0);
    EXPECT_EQ(text_of(icon.current()), large);
    EXPECT_EQ(calls->looks(), 0u);
    // One read for each of the two loads. The calls to current() add none, since a fixed icon has
    // no path and returns its bytes before any look.
    ASSERT_EQ(calls->reads(), 2u);
    EXPECT_EQ(calls->read[0].first, fixed);
    EXPECT_EQ(calls->read[1].first, fixed);
    put_file(drive, "the drive's own icon");
  }
}

// The loader asks for 4194305 bytes, one more than it may serve: getting 4194304 back passes the
// size test, while getting 4194305 shows the file is too long without reading the rest.
TEST_F(IconTest, FileAtTheLimitIsServedAndOneByteMoreIsNot) {
  const std::string path = drive_file(kDrive);
  const std::string at_limit(kVolumeIconLimit, 'a');
  put_file(path, at_limit);
  StderrCapture err;
  VolumeIcon icon = load(std::string(kDrive));
  EXPECT_EQ(text_of(icon.current()), at_limit);
  EXPECT_EQ(err.lines(), std::vector<std::string>{"volume icon: " + path});

  // The length goes from 4194304 to 4194305, so the stamp differs even if both writes fall on the
  // same modification time.
  put_file(path, std::string(kVolumeIconLimit + 1, 'b'));
  // IconBytes is a shared pointer, so this compares identity, not content: the icon must hand out
  // the very object built_in_mark() answers.
  EXPECT_EQ(icon.current(), built_in_mark());
  EXPECT_EQ(err.lines().back(), "volume icon: " + path + " is over 4194304 bytes, using the default mark");
  // Never more than one byte past the limit is asked for.
  for (const auto& [read_path, most] : calls->read) EXPECT_EQ(most, kVolumeIconLimit + 1) << read_path;
}

TEST_F(IconTest, LiveReadStopsAtWhatItIsAskedFor) {
  // With 70000 bytes over the limit, the capped read must drop 69999 of them, while the uncapped
  // one returns all 4264304.
  const std::string path = home.write("long.icns", std::string(kVolumeIconLimit + 70000, 'x'));
  auto cut = IconFiles::live().read(path, kVolumeIconLimit + 1);
  ASSERT_TRUE(cut.ok()) << cut.error().text;
  EXPECT_EQ(cut->size(), kVolumeIconLimit + 1);
  // UINT64_MAX is the cap load_volume_icon passes for the fixed file, so this is the read that
  // file gets.
  auto whole = IconFiles::live().read(path, UINT64_MAX);
  ASSERT_TRUE(whole.ok()) << whole.error().text;
  EXPECT_EQ(whole->size(), kVolumeIconLimit + 70000);
}

// Each kind of bad file can be looked at but not served. The stamp is stored before the read, so
// later looks find it unchanged and neither read nor print.
TEST_F(IconTest, InvalidFileGivesOneMessageAndIsNotReadAgainUntilItChanges) {
  const std::string path = drive_file(kDrive);
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string line;
  };
  const Case cases[] = {
      {"empty", [&] { put_file(path, ""); }, "volume icon: " + path + " is empty, using the default mark"},
      {"over the limit", [&] { put_file(path, std::string(kVolumeIconLimit + 1, 'o')); },
       "volume icon: " + path + " is over 4194304 bytes, using the default mark"},
      {"a folder", [&] { std::filesystem::create_directories(path); },
       "volume icon: cannot read " + path + ": Is a directory; using the default mark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One case leaves a folder at this path, which unlink could not clear; on the first pass
    // nothing is there, and remove_all accepts that.
    std::filesystem::remove_all(path);
    c.make();
    calls = std::make_shared<FileCalls>();
    StderrCapture err;
    VolumeIcon icon = load(std::string(kDrive));
    // The single read and message belong to load(); these three calls only look.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(icon.current(), built_in_mark());
    EXPECT_EQ(err.lines(), std::vector<std::string>{c.line});
    EXPECT_EQ(calls->reads(), 1u);

    // Made good, it is read at the next call.
    std::filesystem::remove_all(path);
    // No call to current() falls between the removal and this write, so the icon sees a changed
    // file, not a missing one. Eight bytes also differ in length from the 0 and 4194305 of the
    // first two cases.
    put_file(path, "good now");
    EXPECT_EQ(text_of(icon.current()), "good now");
    EXPECT_EQ(err.lines().back(), "volume icon: " + path);
  }
}

TEST_F(IconTest, FollowsRewritesAndReadsNothingWhenNothingChanged) {
  const std::string path = drive_file(kDrive);
  put_file(path, "first icon");
  // Pinned times let each rewrite below change just one half of the stamp, whatever the clock
  // says.
  set_mtime(path, 1700000000);
  StderrCapture err;
  VolumeIcon icon = load(std::string(kDrive));
  const IconBytes first = icon.current();
  EXPECT_EQ(text_of(first), "first icon");

  // Equal pointers show that the same vector is still served; a reload would have made a new one
  // even for equal bytes.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(icon.current(), first);
  EXPECT_EQ(calls->reads(), 1u);
  EXPECT_EQ(err.count("volume icon: "), 1u);

  // The same length with a new modification time.
  put_file(path, "other icon");
  // Both texts are 10 bytes long, so only the time tells them apart.
  set_mtime(path, 1700000100);
  EXPECT_EQ(text_of(icon.current()), "other icon");
  EXPECT_EQ(calls->reads(), 2u);
  // A new length under the same modification time.
  put_file(path, "a longer icon");
  // Writing moved the time to now; setting it back leaves the length, 10 against 13, as the only
  // difference.
  set_mtime(path, 1700000100);
  EXPECT_EQ(text_of(icon.current()), "a longer icon");
  EXPECT_EQ(calls->reads(), 3u);
  EXPECT_EQ(err.count("volume icon: " + path), 3u);
  // The bytes handed out first are untouched by the reloads.
  EXPECT_EQ(text_of(first), "first icon");
}

// The first failed look clears the stamp and prints; the later ones find no stamp and return the
// mark silently.
TEST_F(IconTest, DeletedFileSaysSoOnceThenNothingUntilItIsBack) {
  const std::string path = drive_file(kDrive);
  put_file(path, "icon");
  StderrCapture err;
  VolumeIcon icon = load(std::string(kDrive));
  ASSERT_EQ(text_of(icon.current()), "icon");

  ASSERT_EQ(::unlink(path.c_str()), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(icon.current(), built_in_mark());
  EXPECT_EQ(err.count(" is not there; serving the default mark"), 1u);
  EXPECT_EQ(err.lines().back(), "volume icon: " + path + " is not there; serving the default mark");
  EXPECT_EQ(calls->reads(), 1u);

  // With the stamp cleared, whatever is found here counts as new, so the file would be read even
  // if its time and length matched the deleted one's.
  put_file(path, "icon, back");
  EXPECT_EQ(text_of(icon.current()), "icon, back");
  EXPECT_EQ(err.lines(), (std::vector<std::string>{"volume icon: " + path,
                                                   "volume icon: " + path + " is not there; serving the default mark",
                                                   "volume icon: " + path}));
}

// No stamp has been set yet, so a failed look is not reported as a loss: a drive without an icon
// of its own is an ordinary case.
TEST_F(IconTest, MissingFileAtStartPrintsNothingAndIsPickedUpWhenItComes) {
  const std::string path = drive_file(kDrive);
  StderrCapture err;
  VolumeIcon icon = load(std::string(kDrive));
  EXPECT_EQ(icon.current(), built_in_mark());
  EXPECT_EQ(icon.current(), built_in_mark());
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(calls->reads(), 0u);
  ASSERT_GE(calls->looks(), 1u);
  // Looks are recorded before they reach the file system, so the path appears here although
  // nothing was found.
  EXPECT_EQ(calls->looked[0], path);

  put_file(path, "arrived");
  EXPECT_EQ(text_of(icon.current()), "arrived");
}

TEST_F(IconTest, NoDriveServesTheMarkAndLooksAtNothing) {
  StderrCapture err;
  VolumeIcon icon = load(std::nullopt);
  EXPECT_EQ(icon.current(), built_in_mark());
  EXPECT_EQ(calls->looks() + calls->reads(), 0u);
  EXPECT_EQ(err.text(), "");
}

// Refused ids get a fixed icon with no path, so even the first look is never made. The files put
// down here would be served, or at least looked at, if an id slipped through.
TEST_F(IconTest, DriveIdThatIsNotOneFileNameReachesNoFile) {
  // A file waits wherever each id would have led.
  const std::string icons = platform::join(places.group(), "icons");
  put_file(platform::join(icons, ".icns"), "empty id");
  // "../x" with ".icns" added, joined to the icons folder, leads here.
  put_file(platform::join(places.group(), "x.icns"), "outside the icons folder");
  put_file(platform::join(icons, "a/b.icns"), "below the icons folder");
  put_file(platform::join(icons, "..icns"), "dot");
  put_file(platform::join(icons, "...icns"), "dot dot");
  // A C string ends at the NUL, so a path built from the last id would open "icons/c", with the
  // rest of the id and the ".icns" lost.
  put_file(platform::join(icons, "c"), "cut short at the NUL");

  // The explicit length keeps the NUL and the "d"; built from the bare literal, the string would
  // stop after "c".
  const std::string ids[] = {"", "../x", "a/b", ".", "..", std::string("c\0d", 3)};
  for (const std::string& id : ids) {
    // The trace shows an id up to its NUL; without one, find gives npos and substr takes the whole
    // id.
    SCOPED_TRACE("id of " + std::to_string(id.size()) + " bytes: " + id.substr(0, id.find('\0')));
    calls = std::make_shared<FileCalls>();
    StderrCapture err;
    VolumeIcon icon = load(id);
    EXPECT_EQ(icon.current(), built_in_mark());
    EXPECT_EQ(calls->looks() + calls->reads(), 0u);
    EXPECT_EQ(err.text(), "");
  }

  // Three dots are one ordinary file name, followed as any other.
  put_file(drive_file("..."), "three dots");
  StderrCapture err;
  EXPECT_EQ(text_of(load(std::string("...")).current()), "three dots");
  EXPECT_EQ(err.lines(), std::vector<std::string>{"volume icon: " + drive_file("...")});
}

}  // namespace
}  // namespace pelk::smb::adapter
