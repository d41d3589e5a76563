// The eject's checks: the activity report and its saving writes, the two waits on a scripted
// daemon and clock, op 62 through a stand-in daemon, lsof's fields and the real lsof, the
// summaries, the write probe with the real shell, and the still-saving words.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <thread>

#include "app/design/labels/relative_day.h"
#include "app/spine/mounting/eject/drive_activity.h"
#include "app/spine/mounting/eject/eject_quiet.h"
#include "app/spine/mounting/eject/open_file_holders.h"
#include "app/spine/mounting/eject/still_saving.h"
#include "app/spine/mounting/eject/write_probe.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "testing/frame_peer.h"
#include "testing/temp_dir.h"

namespace pelk::mounting {
namespace {

using W = DriveActivity::Write;

// The loop test lowers i before the body runs, so i goes from bytes - 1 down to 0 and the highest
// byte is written first: 75 in 8 bytes becomes seven zeros and then 75.
void putBig(app::Bytes& out, uint64_t v, size_t bytes) {
  for (size_t i = bytes; i-- > 0;) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An activity body as the daemon lays it out; `n` may differ from the writes given.
app::Bytes activityBody(bool known, uint32_t in_flight, uint64_t quiet_ms, const std::vector<W>& writes,
                        std::optional<uint32_t> n = std::nullopt) {
  app::Bytes b{static_cast<uint8_t>(known ? 1 : 0)};
  putBig(b, in_flight, 4);
  putBig(b, quiet_ms, 8);
  // The count lands at bytes 13 to 16, after 1 + 4 + 8 bytes. Passing n makes it disagree with the
  // writes that follow.
  putBig(b, n.value_or(static_cast<uint32_t>(writes.size())), 4);
  // Each write takes 8 + 1 + 8 = 17 bytes, the step the decoder walks by.
  for (const auto& w : writes) {
    putBig(b, w.fileID, 8);
    b.push_back(w.intents);
    putBig(b, w.since, 8);
  }
  return b;
}

TEST(DriveActivityReport, DecodesOnlyTheExactLength) {
  // With no writes the body is exactly 17 bytes, the shortest one that decodes.
  const app::Bytes none = activityBody(true, 2, 40, {});
  auto decoded = decodeDriveActivity(none);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, (DriveActivity{true, 2, 40, {}}));
  // Cutting one byte takes away the end of the count itself.
  EXPECT_FALSE(decodeDriveActivity(app::BodyView(none).first(16)));

  // The third id has its top bits set, so a decoder that lost the high bytes would be caught.
  const std::vector<W> three{{7, 0x2, 1000}, {9, 0x8, 2000}, {0xFFFFFFFFFFFFFFF0ull, 0x3, 3}};
  for (size_t n : {1u, 3u}) {
    const std::vector<W> writes(three.begin(), three.begin() + static_cast<long>(n));
    app::Bytes body = activityBody(false, 0, 0, writes);
    auto d = decodeDriveActivity(body);
    ASSERT_TRUE(d.has_value()) << n;
    EXPECT_EQ(d->writes, writes);
    EXPECT_FALSE(d->known);
    body.push_back(0);
    EXPECT_FALSE(decodeDriveActivity(body)) << "17 + 17n + 1";
    // Takes off the added byte and one more: for one write the body goes from 35 bytes to 33,
    // either side of the 34 that decode.
    body.resize(body.size() - 2);
    EXPECT_FALSE(decodeDriveActivity(body)) << "17 + 17n - 1";
  }
  // A count that promises more than the body holds.
  EXPECT_FALSE(decodeDriveActivity(activityBody(true, 0, 0, {}, 0xFFFFFFFFu)));
}

TEST(DriveActivityReport, SavingWritesAreUnsavedOnesOrFreshWriters) {
  const uint64_t now = 1'700'000'000'000;
  // An age of 1999 ms is fresh and 2000 is not. The unsaved bit counts at any age, so 0xA, which
  // is 0x8 with 0x2, still saves after 10 seconds, while 0x1 and 0x4 never count.
  const struct {
    W write;
    bool saving;
  } cases[] = {
      {{1, 0x2, now - 1999}, true},  {{2, 0x2, now - 2000}, false}, {{3, 0x8, now - 3'600'000}, true},
      {{4, 0x2, now + 5000}, false},  // a since in the future is never fresh
      {{5, 0x1 | 0x4, now}, false},   {{6, 0xA, now - 10'000}, true},
  };
  for (const auto& c : cases) {
    // Each write is passed alone, so the size of the result is a plain yes or no.
    EXPECT_EQ(savingWrites({c.write}, now).size(), c.saving ? 1u : 0u) << c.write.fileID;
  }
}

// A daemon that answers the given reports in turn (the last one from then on) and a clock that
// moves only by the waits' sleeps.
struct ScriptedPolling {
  // Must hold at least one report before the first fetch, which reads the front without checking.
  std::deque<std::optional<DriveActivity>> answers;
  // In seconds. Both clocks are worked out from it, so uptime and wall time move together.
  double now = 100;
  std::vector<double> sleeps;
  int asked = 0;
  // The functions hold a pointer to this object, so it has to outlive the polling it hands out.
  ActivityPolling polling() {
    ActivityPolling p;
    p.fetch = [this] {
      ++asked;
      auto a = answers.front();
      // The last report stays in place, so a wait that keeps asking never runs out of answers.
      if (answers.size() > 1) answers.pop_front();
      return a;
    };
    p.uptime = [this] { return now; };
    p.wallMs = [this] { return static_cast<uint64_t>(1'700'000'000'000 + now * 1000); };
    // Sleeping only adds to the clock, so a two-minute wait takes no real time.
    p.sleep = [this](double s) {
      sleeps.push_back(s);
      now += s;
    };
    return p;
  }
};

TEST(EjectQuietWait, PausesUntilQuietOrGivesUpBusyAfterTwoSeconds) {
  using Q = EjectQuiet::Quiet;
  {
    ScriptedPolling s;
    // The first report is 20 ms short of the 50 that pass as quiet; the second, at 60, ends the
    // wait.
    s.answers = {DriveActivity{true, 0, 30, {}}, DriveActivity{true, 0, 60, {}}};
    const Q q = waitForQuietMoment(s.polling());
    EXPECT_EQ(q.kind, Q::Kind::quiet);
    ASSERT_EQ(s.sleeps.size(), 1u);
    EXPECT_NEAR(s.sleeps[0], 0.02, 1e-9) << "30 ms quiet waits the 20 ms left";
    EXPECT_NEAR(q.seconds, 0.02, 1e-9);
  }
  {
    ScriptedPolling s;
    // Exactly 50 ms is already enough, so no sleep is expected.
    s.answers = {DriveActivity{true, 0, 50, {}}};
    const Q q = waitForQuietMoment(s.polling());
    EXPECT_EQ(q.kind, Q::Kind::quiet);
    EXPECT_TRUE(s.sleeps.empty());
  }
  {
    ScriptedPolling s;
    s.answers = {DriveActivity{true, 1, 0, {}}};
    const Q q = waitForQuietMoment(s.polling());
    EXPECT_EQ(q.kind, Q::Kind::busy);
    EXPECT_EQ(q.inFlight, 1u);
    EXPECT_GE(q.seconds, 2.0);
    // The wait may pass its 2 seconds by the last short sleep, but by less than 20 ms.
    EXPECT_LT(q.seconds, 2.02);
    EXPECT_NEAR(s.sleeps.front(), 0.01, 1e-9);
  }
  {
    // Saving writes alone keep it busy, with nothing in flight.
    ScriptedPolling s;
    // Five seconds of quiet would pass at once; the one unsaved write is what holds the wait.
    s.answers = {DriveActivity{true, 0, 5000, {{1, 0x8, 0}}}};
    const Q q = waitForQuietMoment(s.polling());
    EXPECT_EQ(q.kind, Q::Kind::busy);
    EXPECT_EQ(q.inFlight, 0u);
    EXPECT_GE(q.seconds, 2.0);
  }
  // No answer and a drive whose mounts report nothing both end the wait at the first question,
  // each with its own reason, instead of using up the 2 seconds.
  for (const auto& [answer, reason] :
       {std::pair{std::optional<DriveActivity>{}, "PELK DRIVE did not answer"},
        std::pair{std::optional<DriveActivity>{DriveActivity{false, 0, 0, {}}},
                  "no mount on this drive reports its requests"}}) {
    ScriptedPolling s;
    s.answers = {answer};
    const Q q = waitForQuietMoment(s.polling());
    EXPECT_EQ(q, (Q{Q::Kind::unknown, 0, 0, reason}));
    EXPECT_EQ(s.asked, 1);
  }
}

TEST(EjectQuietWait, UntilSavedWaitsForTheSavesAtMostTwoMinutes) {
  using Wt = EjectQuiet::Waited;
  ScriptedPolling s;
  // known does not matter here.
  s.answers = {DriveActivity{false, 0, 0, {{1, 0x8, 0}}}, DriveActivity{false, 0, 0, {}}};
  Wt w = waitUntilSaved(s.polling());
  EXPECT_EQ(w.kind, Wt::Kind::done);
  // One sleep of 0.1 s lies between the report with an unsaved write and the report with none.
  EXPECT_NEAR(w.seconds, 0.1, 1e-9);
  ScriptedPolling stuck;
  stuck.answers = {DriveActivity{true, 0, 0, {{1, 0x8, 0}}}};
  w = waitUntilSaved(stuck.polling());
  EXPECT_EQ(w.kind, Wt::Kind::stillSaving);
  EXPECT_GE(w.seconds, 120.0);
  // The limit may be passed by one more 0.1 s step, not by two.
  EXPECT_LT(w.seconds, 120.2);
  ScriptedPolling silent;
  silent.answers = {std::nullopt};
  // Silence is kept apart from an empty list of writes: it must not pass for saved.
  EXPECT_EQ(waitUntilSaved(silent.polling()), (Wt{Wt::Kind::unknown, 0, "PELK DRIVE did not answer"}));
}

TEST(DriveActivityReport, IsAskedAsOperation62WithAnEmptyBody) {
  pelk::testing::TempDir dir{"activity"};
  pelk::testing::FramePeer peer{dir.join("drive-pqrstuvw.sock")};
  const app::Bytes body = activityBody(true, 0, 75, {{3, 0x2, 9}});
  // Each fetch uses up one reply, in this order: a body that decodes, one of three bytes, and a
  // refusal. The fetches below depend on that order.
  std::deque<pelk::testing::PeerFrame> frames{{0x80, body}, {0x80, {1, 2, 3}}, {0x01, {}}};
  std::mutex lock;
  peer.answer_each([&](const pelk::testing::PeerRequest&) {
    std::lock_guard hold(lock);
    auto f = frames.front();
    frames.pop_front();
    return std::vector<pelk::testing::PeerFrame>{f};
  });
  auto got = fetchDriveActivity(peer.path(), kActivitySeconds);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->quietMs, 75u);
  ASSERT_TRUE(peer.await_answered(1));
  EXPECT_EQ(peer.requests()[0].op, 62);
  EXPECT_TRUE(peer.requests()[0].body.empty());
  EXPECT_FALSE(fetchDriveActivity(peer.path(), kActivitySeconds)) << "a body that does not decode";
  EXPECT_FALSE(fetchDriveActivity(peer.path(), kActivitySeconds)) << "a refusal";
  // No socket has this name, so the request fails before any frame is exchanged.
  EXPECT_FALSE(fetchDriveActivity(dir.join("drive-nobody00.sock"), kActivitySeconds)) << "nobody listening";
}

TEST(OpenFileHolders, LsofFieldsNameTheFilesUnderTheMount) {
  const std::string mount = "/Volumes/pelk/01hzx3q9k7abcdefghjkmnpqrs";
  // Each line is one lsof field named by its first letter: p the process, c its command, f the
  // descriptor, a the access and n the name. A process line holds for the files after it, so gedit
  // is reported twice. The end is junk that the parser has to get through.
  const std::string out = "p4242\nctail\nf3\nar\nn" + mount + "/notes.txt\n\np4300\ncgedit\nf12\nau\nn" + mount +
                          "/Plans/q3.md\nf13\naw\nn" + mount + "/Plans/q4.md\np-7\ncodd\nn" + mount + "/x\npjunk\nc?\n";
  // Access u, read and write, counts as writing just as w does; r does not. Files are given by
  // their last component, without the folder.
  const std::vector<OpenFileHolder> expected{{"tail", "notes.txt", 4242, false},
                                             {"gedit", "q3.md", 4300, true},
                                             {"gedit", "q4.md", 4300, true},
                                             {"odd", "x", -7, true},
                                             };
  auto holders = parseLsofFields(out, mount);
  // What the junk process at the end gives is left open, so only the first four holders are
  // compared.
  ASSERT_GE(holders.size(), 4u);
  EXPECT_EQ(std::vector<OpenFileHolder>(holders.begin(), holders.begin() + 4), expected);
  // Only the mount point itself: one holder, its command and no file.
  const auto onlyPoint = parseLsofFields("p99\ncbash\nfcwd\nn" + mount + "\np100\ncvim\n", mount);
  EXPECT_EQ(onlyPoint, (std::vector<OpenFileHolder>{{"bash", "", 99, false}}));
  EXPECT_EQ(holdersSummary(onlyPoint), "bash");
  EXPECT_TRUE(parseLsofFields("", mount).empty());
  // Inside the desktop's FUSE mount lsof is asked about its root: another share's files and users
  // are not this one's.
  const std::string share = "/run/user/0/gvfs/smb-share:port=14459,server=127.0.0.1,share=work,user=bench";
  // Process 5 has a file on share=design, which is not below share=work; process 6 is at the root
  // of the share asked about.
  const std::string fuse = "p5\ncless\nar\nn/run/user/0/gvfs/smb-share:port=14459,server=127.0.0.1,share=design,user=bench/a"
                           "\np6\ncbash\nn" + share + "\n";
  EXPECT_EQ(parseLsofFields(fuse, share), (std::vector<OpenFileHolder>{{"bash", "", 6, false}}));
  // The name starts with the share's path but goes on with "-old" and not a slash, so it belongs
  // to a sibling.
  EXPECT_EQ(parseLsofFields("p5\ncless\nn" + share + "-old/x\n", share), std::vector<OpenFileHolder>{});
  pelk::testing::TempDir links{"links"};
  const std::string point = links.join("point");
  // The link is made before its target exists, which symlink allows. The next one completes a
  // chain of two links from point to the share.
  ASSERT_EQ(::symlink(links.join("runtime-link").c_str(), point.c_str()), 0);
  ASSERT_EQ(::symlink(share.c_str(), links.join("runtime-link").c_str()), 0);
  // lsof is asked about the folder above the share, while root keeps the share itself for sorting
  // out the files that belong to it.
  EXPECT_EQ(lsofTarget(point, {share}).path, "/run/user/0/gvfs");
  EXPECT_EQ(lsofTarget(point, {share}).root, share);
  // A path that does not lead to one of the FUSE shares is asked about as it stands, so path and
  // root are the same.
  EXPECT_EQ(lsofTarget(mount, {share}).path, mount);
  EXPECT_EQ(lsofTarget(mount, {share}).root, mount);
}

TEST(OpenFileHolders, SummariesNameFourHoldersAndTheProbeThreeCommands) {
  std::vector<OpenFileHolder> six;
  for (const char* c : {"tail", "vim", "gedit", "less", "cat", "rsync"}) six.push_back({c, std::string(c) + ".txt", 1, false});
  six.push_back({"tail", "tail.txt", 2, false});  // said once
  // The repeated tail entry is dropped, which leaves six holders: four are named and 2 remain.
  EXPECT_EQ(holdersSummary(six), "tail (tail.txt), vim (vim.txt), gedit (gedit.txt), less (less.txt) and 2 more");
  // The count is of all 7 entries, repeat included, while the names are distinct commands: three
  // of six are given and 3 remain.
  EXPECT_EQ(ejectProbeOf(six), spine::EjectProbe::some(7, "tail, vim, gedit and 3 more"));
  EXPECT_EQ(holdersSummary(std::vector<OpenFileHolder>{}), std::nullopt);
  EXPECT_EQ(holdersSummary(std::nullopt), std::nullopt);
  // The summaries above treat an empty list and no list alike, but the probe must tell nobody from
  // not knowing.
  EXPECT_EQ(ejectProbeOf(std::vector<OpenFileHolder>{}), spine::EjectProbe::none());
  EXPECT_EQ(ejectProbeOf(std::nullopt), spine::EjectProbe::unknown("the check did not answer within 2 seconds"));
}

TEST(OpenFileHolders, TheRealLsofListsAReaderAndAWriter) {
  // lsof lists what is open on a mounted file system, so the files lie on a tmpfs of the test's.
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  pelk::testing::TempDir dir{"holders"};
  ASSERT_EQ(::mount("tmpfs", dir.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m"), 0);
  // Unmounts even when an ASSERT returns early. It is declared after dir and so is destroyed
  // first, before the temporary folder is cleaned up; MNT_DETACH lets it succeed while files are
  // still open.
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{dir.path()};
  const std::string reading = dir.write("watched.log", "one\n");
  dir.write("notes.txt", "");
  const pid_t tail = ::fork();
  // If the exec fails the child must leave through _exit, or it would go on as a second copy of
  // the test.
  if (tail == 0) {
    ::execl("/usr/bin/tail", "tail", "-f", reading.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The first exec opens descriptor 3 for appending; the second replaces the shell with sleep,
  // which keeps both the descriptor and the process id that is looked for below.
  const std::string writer_script = "exec 3>>'" + dir.join("notes.txt") + "'; exec sleep 60";
  const pid_t writer = ::fork();
  if (writer == 0) {
    ::execl("/bin/sh", "sh", "-c", writer_script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::optional<std::vector<OpenFileHolder>> holders;
  // The children open their files soon after they start; ask until both are seen.
  for (int i = 0; i < 200; ++i) {
    holders = openFileHolders(dir.path(), kLsof, 30.0);
    if (holders && holders->size() >= 2) break;
    // At most 200 rounds of 20 ms, so about 4 seconds of sleeping besides the time lsof takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(tail, SIGKILL);
  ::kill(writer, SIGKILL);
  ::waitpid(tail, nullptr, 0);
  ::waitpid(writer, nullptr, 0);
  // Comes after both children are killed and reaped, because a failing ASSERT returns from the
  // test at once.
  ASSERT_TRUE(holders.has_value());
  bool saw_reader = false, saw_writer = false;
  for (const auto& h : *holders) {
    // Matched by process and file together, so another holder or another file of the same process
    // does not disturb the result.
    if (h.pid == tail && h.file == "watched.log") saw_reader = h.command == "tail" && !h.writing;
    if (h.pid == writer && h.file == "notes.txt") saw_writer = h.writing;
  }
  EXPECT_TRUE(saw_reader);
  EXPECT_TRUE(saw_writer);
}

TEST(OpenFileHolders, AMissingOrSlowLsofIsUnknown) {
  desktop::testing::LogCapture log;
  pelk::testing::TempDir dir{"slow-lsof"};
  EXPECT_FALSE(openFileHolders("/mnt/x", dir.join("no-lsof")));
  EXPECT_EQ(log.matching("lsof could not run on /mnt/x: No such file or directory; the eject gate is told it does not "
                         "know").size(),
            1u);
  // A stand-in that waits for the test before it ends is past any limit.
  const std::string gate = dir.join("gate");
  // Opening a fifo for reading blocks until someone opens it for writing, so the script hangs for
  // as long as the test wants, without a sleep to tune.
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  const std::string slow = dir.write("lsof", "#!/bin/sh\nread line < '" + gate + "'\n");
  ::chmod(slow.c_str(), 0755);
  EXPECT_FALSE(openFileHolders("/mnt/x", slow, 0.05));
  EXPECT_EQ(log.matching("lsof did not answer within 2s for /mnt/x; the eject gate is told it does not know").size(), 1u);
  // This open blocks in turn until a reader is there, so it relies on the script still waiting
  // after the call has given up on it.
  std::FILE* release = std::fopen(gate.c_str(), "w");
  ASSERT_NE(release, nullptr);
  std::fputs("go\n", release);
  std::fclose(release);
}

TEST(WriteProbe, WritesSyncsAndRemovesItsBlock) {
  pelk::testing::TempDir dir{"probe"};
  EXPECT_EQ(ejectWriteProbe(dir.path()), (WriteProbe{WriteProbe::Kind::ok, {}}));
  // Has to run before the gate and the script below are put in the same folder.
  EXPECT_TRUE(desktop::folderNames(dir.path()).empty()) << "the probe's file is gone";
  // The shell does start here, so a missing folder is a failed probe; only a shell that cannot be
  // started, as in the next case, gives cannotRun.
  EXPECT_EQ(ejectWriteProbe(dir.join("missing")), (WriteProbe{WriteProbe::Kind::failed, "the write probe exited 1"}));
  const WriteProbe cannot = ejectWriteProbe(dir.path(), 3.0, dir.join("no-shell"));
  EXPECT_EQ(cannot, (WriteProbe{WriteProbe::Kind::cannotRun, "No such file or directory"}));

  const std::string gate = dir.join("gate");
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  const std::string shell = dir.write("sh", "#!/bin/sh\nread line < '" + gate + "'\n");
  ::chmod(shell.c_str(), 0755);
  // The script is still waiting on its gate when the 0.05 s are up, which is reported as stalled
  // and not as failed.
  EXPECT_EQ(ejectWriteProbe(dir.path(), 0.05, shell).kind, WriteProbe::Kind::stalled);
  std::FILE* release = std::fopen(gate.c_str(), "w");
  ASSERT_NE(release, nullptr);
  std::fputs("go\n", release);
  std::fclose(release);

  // The reason is the last line that is not blank, with the spaces around it removed.
  EXPECT_EQ(writeProbeOutcome(1, "dd: error writing\n  No space left on device  \n\n"),
            (WriteProbe{WriteProbe::Kind::failed, "No space left on device"}));
  // With no output to quote, the exit status becomes the reason.
  EXPECT_EQ(writeProbeOutcome(2, ""), (WriteProbe{WriteProbe::Kind::failed, "the write probe exited 2"}));
}

TEST(StillSaving, NamesTheWriterItsFileAndTheOtherSaves) {
  const uint64_t oldest = 1'700'000'100'000;
  // The oldest save is the second one, so the start time has to come from the smallest since and
  // not from the first entry.
  const std::vector<W> three{{1, 0x8, oldest + 5000}, {2, 0x2, oldest}, {3, 0x8, oldest + 900}};
  // tail only reads and cp writes with no file name, so gedit is the one holder that can fill both
  // places in the sentence.
  const std::vector<OpenFileHolder> holders{{"tail", "log.txt", 10, false}, {"cp", "", 11, true},
                                            {"gedit", "Plan.md", 12, true}};
  auto named = [](int32_t pid, const std::string& command) { return pid == 12 ? "Text Editor" : command; };
  // Made with the design library's own formatter, so the test does not spell out how a time of day
  // looks.
  const std::string at = design::timeOfDayText(static_cast<int64_t>(oldest));
  const std::string tail = " Wait ejects Work as soon as it's done. Eject anyway may take a few seconds longer, and "
                           "every finished save stays safe.";
  // Three saves less the one named leave 2 more files.
  EXPECT_EQ(stillSavingText(three, holders, named, "Work"),
            (SavingNotice{"Text Editor is still saving Plan.md.",
                          "Started at " + at + ". 2 more files are saving too." + tail}));
  // No holder both writes and has a file name, so the general words are used; a single save adds
  // no sentence about others.
  EXPECT_EQ(stillSavingText({three[1]}, {holders[0], holders[1]}, named, "Work"),
            (SavingNotice{"An app is still saving a file.", "Started at " + at + "." + tail}));
  // Two saves leave one other, which puts the sentence in the singular.
  EXPECT_EQ(stillSavingText({three[0], three[1]}, {}, named, "Work")->detail,
            "Started at " + at + ". 1 more file is saving too." + tail);
  // Open files alone are no reason for a notice: without a save there is none.
  EXPECT_EQ(stillSavingText({}, holders, named, "Work"), std::nullopt);
}

TEST(StillSaving, AProgramIsNamedByItsDesktopEntry) {
  pelk::testing::TempDir dir{"entries"};
  dir.write("apps/other.desktop", "[Desktop Entry]\nName=Other\nExec=/usr/bin/other %U\n");
  // The Name in the action group comes first and has to be passed over for the one under [Desktop
  // Entry].
  dir.write("apps/follow.desktop", "[Desktop Action New]\nName=Not this\n[Desktop Entry]\nType=Application\n"
                                   "Name=Log Follower\nExec=/usr/bin/tail -f %F\n");
  // The first folder does not exist and is skipped, and the arguments after the program in Exec do
  // not stop the match.
  EXPECT_EQ(desktopEntryName("/usr/bin/tail", {dir.join("none"), dir.join("apps")}), "Log Follower");
  EXPECT_EQ(desktopEntryName("/usr/bin/head", {dir.join("apps")}), std::nullopt);
  // With no desktop entry for the test's own program, the command passed in comes back unchanged.
  EXPECT_EQ(applicationName(::getpid(), "mounting_tests"), "mounting_tests");
}

}  // namespace
}  // namespace pelk::mounting
