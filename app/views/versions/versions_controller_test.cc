// The versions controller against the built pelkos-daemon serving a drive (a file saved three
// times, its restore and its copy, a vanished path, a stopped daemon), and against a scripted
// stand-in where the daemon cannot be made to answer so (a list with more, a byte too many, a
// restore that does not decode, loads answered out of order). The stand-in's requests run when the
// test hands them over, in the order it chooses.
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "app/models/testing/served_save.h"
#include "app/account/testing/qt_loop.h"
#include "app/spine/daemon/testing/held_requester.h"
#include "app/spine/daemon/testing/reply_text.h"
#include "app/models/versions/version_texts.h"
#include "app/views/versions/testing/version_replies.h"
#include "platform/desktop/host_name.h"
#include "app/views/versions/versions_controller.h"
#include "platform/files.h"
#include "smb/adapter/testing/served_daemon.h"

namespace pelk::app::views {
namespace {

using account::testing::guiApp;
using account::testing::spinUntil;
using app::testing::HeldRequester;
using app::testing::replyText;
using smb::adapter::testing::ServedDaemon;

// Forwards to a client for the socket and notes the operations asked, one fresh client a request.
// The workers note while the test reads.
struct Asked {
  struct Ops {
    std::mutex mu;
    std::vector<DaemonOp> ops;
  };
  std::shared_ptr<Ops> ops = std::make_shared<Ops>();
  void note(DaemonOp op) const {
    std::lock_guard hold(ops->mu);
    ops->ops.push_back(op);
  }
  size_t count(DaemonOp op) const {
    std::lock_guard hold(ops->mu);
    return static_cast<size_t>(std::count(ops->ops.begin(), ops->ops.end(), op));
  }
};
class Noting final : public DaemonRequesting {
 public:
  Noting(std::shared_ptr<const DaemonRequesting> to, Asked asked) : to_(std::move(to)), asked_(std::move(asked)) {}
  Result<Bytes, DaemonError> request(DaemonOp op, BodyView payload) const override {
    asked_.note(op);
    return to_->request(op, payload);
  }

 private:
  std::shared_ptr<const DaemonRequesting> to_;
  Asked asked_;
};

struct Lines {
  std::vector<std::string> lines;
  std::function<void(std::string_view)> previous;
  Lines() {
    previous = desktop::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~Lines() { desktop::setLogSink(std::move(previous)); }
  bool has(const std::string& text) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
};

class ServedVersions : public ::testing::Test {
 protected:
  void SetUp() override {
    guiApp();
    auto started = served.start();
    ASSERT_TRUE(started.ok()) << started.error();
    drive = std::make_shared<DaemonClient>(served.drive_socket(), 30);
  }
  uint64_t folder(const std::string& name) {
    auto made = models::testing::makeFolderThroughDaemon(*drive, 0, name);
    EXPECT_TRUE(made.ok()) << name << ": " << (made.ok() ? "" : made.error());
    return made.value_or(0);
  }
  // A save as applications make it: the new content under a name of its own, renamed over the
  // file, which the drive keeps as a version.
  void save(uint64_t parent, const std::string& name, const std::string& content) {
    const std::string staged = served.stage_dir() + "/staged-" + std::to_string(++saved);
    const std::string why = models::testing::saveOverThroughDaemon(*drive, parent, name,
                                                                   name + ".saving-" + std::to_string(saved), staged, content);
    ASSERT_TRUE(why.empty()) << why << served.log();
  }
  std::unique_ptr<VersionsController> controller(const std::string& path, bool mounted = true, bool isFolder = false) {
    VersionsController::Services services = VersionsController::live();
    services.clients = [asked = asked](const std::string& socket) -> VersionsController::Client {
      return std::make_shared<Noting>(std::make_shared<DaemonClient>(socket, VersionsController::kSeconds), asked);
    };
    return std::make_unique<VersionsController>(VersionsSubject{"Studio", "d1", path, isFolder}, served.drive_socket(),
                                                mounted, true, [this] { ++changes; }, services);
  }
  static bool settled(const VersionsController& c) { return c.model().phase.kind != VersionsPhase::loading; }

  ServedDaemon served{PELKOS_DAEMON_PATH};
  std::shared_ptr<DaemonClient> drive;
  Asked asked;
  int saved = 0;
  int changes = 0;
};

TEST_F(ServedVersions, AFileSavedThreeTimesRestoredAndCopied) {
  const uint64_t film = folder("Film");
  for (const char* take : {"take one", "take two!", "take three!!"}) save(film, "clip.mov", take);

  auto c = controller("/Film/clip.mov");
  c->load();
  ASSERT_TRUE(spinUntil([&] { return settled(*c); }));
  ASSERT_EQ(c->model().phase.kind, VersionsPhase::loaded) << c->model().phase.sentence << served.log();
  ASSERT_EQ(asked.count(DaemonOp::versions), 1u);
  ASSERT_TRUE(c->model().current());
  EXPECT_EQ(c->model().current()->size, 12u);
  ASSERT_EQ(c->model().earlier().size(), 2u);
  EXPECT_EQ(c->earlierRows()->count(), 2);
  EXPECT_GT(c->model().window, 0u);
  EXPECT_EQ(c->summaryLine().toStdString(),
            "Studio \u00b7 3 versions, kept " + daysText(retentionDays(c->model().window)));

  // The oldest take back: the label names this host, the list reloads once and the window hears once.
  const FileVersion first = c->model().earlier().back();
  ASSERT_EQ(first.size, 8u);
  const std::string host = desktop::deviceName().value_or("this device");
  {
    Lines log;
    c->restore(first);
    EXPECT_EQ(c->model().act.kind, VersionsAct::restoring);
    ASSERT_TRUE(spinUntil([&] { return changes == 1 && asked.count(DaemonOp::versions) == 2 && !c->busy() &&
                                       c->model().current() && c->model().current()->size == 8; }));
    EXPECT_TRUE(log.has("made version " + std::to_string(first.id) + " current at /Film/clip.mov")) << log.lines.size();
  }
  EXPECT_EQ(c->model().act.sentence, "clip.mov is back to the " + versionStampText(static_cast<int64_t>(first.written)) +
                                         " version. The one it replaced is first under the earlier versions.");
  ASSERT_FALSE(c->model().earlier().empty());
  const FileVersion displaced = c->model().earlier().front();
  EXPECT_EQ(displaced.size, 12u);
  EXPECT_EQ(versionDetailText(displaced), "12 bytes \u00b7 replaced by " + host);
  EXPECT_EQ(changes, 1);

  // A copy of the second take beside the file.
  const std::vector<FileVersion> earlier = c->model().earlier();
  auto nine = std::find_if(earlier.begin(), earlier.end(), [](const FileVersion& v) { return v.size == 9; });
  ASSERT_NE(nine, earlier.end());
  const FileVersion second = *nine;
  c->saveCopy(second);
  ASSERT_TRUE(spinUntil([&] { return changes == 2 && !c->busy() && asked.count(DaemonOp::versions) == 3; }));
  EXPECT_EQ(c->model().act.sentence, "Saved as " + versionCopyName("clip.mov", static_cast<int64_t>(second.written)) +
                                         " in /Film. It\u2019s a file of its own now, so it leaves this list.")
      << served.log();
}

TEST_F(ServedVersions, ACopyAtTheTopOfTheDrive) {
  save(0, "notes.txt", "one");
  save(0, "notes.txt", "two!");
  auto c = controller("/notes.txt");
  c->load();
  ASSERT_TRUE(spinUntil([&] { return settled(*c); }));
  ASSERT_EQ(c->model().earlier().size(), 1u) << c->model().phase.sentence;
  const FileVersion old = c->model().earlier().front();
  c->saveCopy(old);
  ASSERT_TRUE(spinUntil([&] { return changes == 1 && !c->busy(); }));
  EXPECT_EQ(c->model().act.sentence, "Saved as " + versionCopyName("notes.txt", static_cast<int64_t>(old.written)) +
                                         " in the top of the drive. It\u2019s a file of its own now, so it leaves this "
                                         "list.");
}

TEST_F(ServedVersions, APathThatIsNotThere) {
  for (bool mounted : {true, false}) {
    Lines log;
    auto c = controller("/Film/gone.mov", mounted);
    c->load();
    ASSERT_TRUE(spinUntil([&] { return settled(*c); }));
    EXPECT_EQ(c->model().phase,
              (VersionsPhase{VersionsPhase::failed,
                             "gone.mov isn\u2019t at this place on the drive any more. It may have moved or been renamed."}))
        << mounted;
    EXPECT_TRUE(log.has("pelkDrive[versions] error: versions of /Film/gone.mov failed: daemonError(\""));
  }
}

TEST_F(ServedVersions, AStoppedDaemon) {
  save(0, "a.txt", "1");
  save(0, "a.txt", "22");
  served.kill();

  auto mounted = controller("/a.txt", true);
  mounted->load();
  ASSERT_TRUE(spinUntil([&] { return settled(*mounted); }));
  EXPECT_EQ(mounted->model().phase.sentence,
            "PELK DRIVE didn\u2019t answer for this drive, so the versions couldn\u2019t be read. (notConnected)");

  auto unmounted = controller("/a.txt", false);
  unmounted->load();
  ASSERT_TRUE(spinUntil([&] { return settled(*unmounted); }));
  EXPECT_EQ(unmounted->model().phase.kind, VersionsPhase::unmounted);
  const size_t before = asked.count(DaemonOp::versions);

  // Going offline or staying unmounted asks nothing; mounting asks once, and the list reads.
  auto started = served.start();
  ASSERT_TRUE(started.ok()) << started.error();
  unmounted->update(false, false);
  EXPECT_TRUE(unmounted->model().offline);
  EXPECT_EQ(asked.count(DaemonOp::versions), before);
  unmounted->update(true, true);
  unmounted->update(true, true);
  EXPECT_EQ(unmounted->model().phase.kind, VersionsPhase::loading);
  ASSERT_TRUE(spinUntil([&] { return settled(*unmounted); }));
  EXPECT_EQ(asked.count(DaemonOp::versions), before + 1);
  EXPECT_EQ(unmounted->model().phase.kind, VersionsPhase::loaded) << unmounted->model().phase.sentence;
  EXPECT_EQ(unmounted->model().earlier().size(), 1u);
}

// The stand-in: replies the test sets, requests run when the test hands them on.
class ScriptedVersions : public ::testing::Test {
 protected:
  void SetUp() override {
    guiApp();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);  // the grouped counts of an English locale
  }
  std::unique_ptr<VersionsController> controller(bool isFolder = false, bool mounted = true) {
    VersionsController::Services services = VersionsController::live();
    services.clients = [d = daemon](const std::string&) -> VersionsController::Client { return d; };
    services.worker = [this](std::function<void()> work) { jobs.push_back(std::move(work)); };
    services.stamp = [] { return std::string("Studio computer, 2024-03-03 16.05.00"); };
    services.clock = [] { return int64_t{1709500000000}; };
    return std::make_unique<VersionsController>(VersionsSubject{"Studio", "d1", "/Film/clip.mov", isFolder}, "/s",
                                                mounted, true, [this] { ++changes; }, services);
  }
  // Runs the job at `at` (0 the oldest waiting) and lets its outcome land.
  void run(size_t at = 0) {
    ASSERT_LT(at, jobs.size());
    auto job = std::move(jobs[at]);
    jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(at));
    const int before = landed;
    job();
    ASSERT_TRUE(spinUntil([&] { return landed > before; }));
  }
  void watch(VersionsController& c) {
    QObject::connect(&c, &VersionsController::modelChanged, [this] { ++landed; });
  }
  static FileVersion version(uint64_t id, uint8_t flags, uint64_t written = 1709400000000) {
    return FileVersion{id, 100 * id, written, 0, 0, flags, ""};
  }

  std::shared_ptr<HeldRequester> daemon = std::make_shared<HeldRequester>();
  std::deque<std::function<void()>> jobs;
  int changes = 0;
  int landed = 0;
};

TEST_F(ScriptedVersions, AFolderNeverAsks) {
  auto c = controller(true);
  EXPECT_EQ(c->model().phase.kind, VersionsPhase::folder);
  c->load();
  c->update(false, true);
  c->update(true, false);
  EXPECT_EQ(c->model().phase.kind, VersionsPhase::folder);
  EXPECT_TRUE(jobs.empty());
}

TEST_F(ScriptedVersions, ListsTheDaemonCannotBeMadeToGive) {
  auto c = controller();
  watch(*c);
  const Bytes good = testing::versionListReply(86400, false, {version(2, 1), version(1, 0)});
  Bytes extra = good;
  extra.push_back(0);
  std::vector<FileVersion> many;
  for (uint64_t id = 5000; id >= 1; --id) many.push_back(version(id, id == 5000 ? 1 : 0));
  const struct {
    const char* what;
    Bytes reply;
    VersionsPhase phase;
    std::string line;
  } cases[] = {
      {"one byte too many", extra,
       {VersionsPhase::failed, "PELK DRIVE answered, but the list of versions didn\u2019t read. Nothing changed. Try again."},
       "error: versions reply for /Film/clip.mov did not decode (" + std::to_string(extra.size()) + " bytes)"},
      {"more held back", testing::versionListReply(86400, true, many),
       {VersionsPhase::loaded, {}},
       "default: versions of /Film/clip.mov: the reply holds the newest 5000 and says there are more"},
      {"everything", good, {VersionsPhase::loaded, {}}, ""},
  };
  for (const auto& k : cases) {
    Lines log;
    daemon->set(DaemonOp::versions, k.reply);
    c->load();
    run();
    EXPECT_EQ(c->model().phase, k.phase) << k.what;
    if (!k.line.empty()) {
      EXPECT_TRUE(log.has("pelkDrive[versions] " + k.line)) << k.what;
    } else {
      EXPECT_TRUE(log.lines.empty()) << k.what << ": " << log.lines.front();
    }
    if (std::string(k.what) == "more held back") {
      EXPECT_EQ(c->moreNote().toStdString(), "Showing the newest 5,000. Older ones are still kept on the drive.");
      EXPECT_EQ(c->summaryLine().toStdString(), "Studio \u00b7 5,000+ versions, kept 1 day");
    }
  }
  EXPECT_EQ(c->moreNote(), "");
  // A failed list keeps the last good one in the model; the sheet shows the failure alone.
  daemon->set(DaemonOp::versions, Err(DaemonError{DaemonError::shortRead}));
  c->load();
  EXPECT_EQ(c->model().phase.kind, VersionsPhase::loaded);  // the shown list stays until the answer
  run();
  EXPECT_EQ(c->model().phase.sentence,
            "PELK DRIVE didn\u2019t answer for this drive, so the versions couldn\u2019t be read. (shortRead)");
  EXPECT_EQ(c->model().versions.size(), 2u);
}

TEST_F(ScriptedVersions, OutcomesOfRestoresAndCopies) {
  auto c = controller();
  watch(*c);
  daemon->set(DaemonOp::versions, testing::versionListReply(86400, false, {version(2, 1), version(1, 0)}));
  c->load();
  run();
  const FileVersion one = c->model().earlier().front();
  const std::string date = versionStampText(static_cast<int64_t>(one.written));
  const struct {
    bool copy;
    HeldRequester::Reply reply;
    std::string sentence;
    bool reloads;
  } cases[] = {
      {false, Bytes{1, 2, 3}, "PELK DRIVE couldn\u2019t confirm the restore. Check the list before you try again.", true},
      {false, Err(DaemonError{DaemonError::daemonError, "busy"}),
       "clip.mov wasn\u2019t restored, so nothing changed. Try again. (daemonError(\"busy\"))", false},
      {false, testing::restoredReply(7, "/Film/clip.mov"),
       "clip.mov is back to the " + date + " version. The one it replaced is first under the earlier versions.", true},
      {true, Bytes{}, "PELK DRIVE couldn\u2019t confirm the copy. Check the folder before you try again.", true},
      {true, Err(DaemonError{DaemonError::notConnected}),
       "The copy wasn\u2019t made, so nothing changed. Try again. (notConnected)", false},
      {true, testing::restoredReply(8, "/Film/clip (Mar 2, 12.20 PM) 2.mov"),
       "Saved as clip (Mar 2, 12.20 PM) 2.mov in /Film. It\u2019s a file of its own now, so it leaves this list.", true},
  };
  for (const auto& k : cases) {
    const int before = changes;
    const DaemonOp op = k.copy ? DaemonOp::trashRestoreTo : DaemonOp::restoreVersion;
    daemon->set(op, k.reply);
    k.copy ? c->saveCopy(one) : c->restore(one);
    ASSERT_TRUE(c->busy());
    // One at a time: neither is asked while one is out.
    c->restore(one);
    c->saveCopy(one);
    ASSERT_EQ(jobs.size(), 1u);
    run();
    EXPECT_EQ(c->model().act.sentence, k.sentence);
    EXPECT_EQ(c->model().act.kind, k.sentence.starts_with("clip.mov is back") ? VersionsAct::restored
                                   : k.sentence.starts_with("Saved as")       ? VersionsAct::copied
                                                                              : VersionsAct::failed);
    EXPECT_EQ(changes - before, k.reloads ? 1 : 0) << k.sentence;
    EXPECT_EQ(jobs.size(), k.reloads ? 1u : 0u) << k.sentence;
    if (!jobs.empty()) run();
  }
  // The restore's payload: the version's id and this host's label; the copy's: the id, 0, the
  // place beside the file and the label.
  EXPECT_EQ(daemon->bodies(DaemonOp::restoreVersion).back(), idAndLabelRequest(1, "Studio computer, 2024-03-03 16.05.00"));
  EXPECT_EQ(daemon->bodies(DaemonOp::trashRestoreTo).back(),
            restoreToRequest(1, "/Film/" + versionCopyName("clip.mov", static_cast<int64_t>(one.written)),
                             "Studio computer, 2024-03-03 16.05.00"));
  EXPECT_EQ(daemon->bodies(DaemonOp::versions).back(), versionsRequest("/Film/clip.mov", 5000));
}

// Saves landing while the sheet is up: each change of the drive reads the list again over the one
// shown (no reading state in between), so the count and the current version follow; a list that
// failed waits for Try again, an unmounted drive for its mount, a folder has none.
TEST_F(ScriptedVersions, AChangeOnTheDriveReadsTheListAgainOverTheOneShown) {
  auto c = controller();
  watch(*c);
  daemon->set(DaemonOp::versions, testing::versionListReply(86400, false, {version(3, 1), version(2, 0), version(1, 0)}));
  c->load();
  run();
  ASSERT_EQ(c->model().versions.size(), 3u);
  daemon->set(DaemonOp::versions, testing::versionListReply(86400, false, {version(7, 1), version(6, 0), version(5, 0),
                                                                          version(4, 0), version(3, 0), version(2, 0),
                                                                          version(1, 0)}));
  c->driveChanged();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(c->model().phase.kind, VersionsPhase::loaded);  // the shown list stays until the answer
  EXPECT_EQ(c->model().versions.size(), 3u);
  run();
  EXPECT_EQ(c->model().versions.size(), 7u);
  EXPECT_EQ(c->model().current()->id, 7u);
  EXPECT_EQ(c->earlierRows()->count(), 6);
  // A change while a list is on its way asks again: the one out may have left before the change.
  c->load();
  c->driveChanged();
  ASSERT_EQ(jobs.size(), 2u);
  run(1);
  jobs.front()();  // the earlier list, answering last, is not shown
  jobs.pop_front();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(c->model().versions.size(), 7u);

  daemon->set(DaemonOp::versions, Err(DaemonError{DaemonError::shortRead}));
  c->load();
  run();
  ASSERT_EQ(c->model().phase.kind, VersionsPhase::failed);
  c->driveChanged();
  EXPECT_TRUE(jobs.empty()) << "a failed list waits for Try again";

  auto unmounted = controller(false, false);
  watch(*unmounted);
  daemon->set(DaemonOp::versions, Err(DaemonError{DaemonError::notConnected}));
  unmounted->load();
  run();
  ASSERT_EQ(unmounted->model().phase.kind, VersionsPhase::unmounted);
  unmounted->driveChanged();
  EXPECT_TRUE(jobs.empty()) << "an unmounted drive waits for its mount";

  auto folder = controller(true);
  folder->driveChanged();
  EXPECT_TRUE(jobs.empty());
  EXPECT_EQ(folder->model().phase.kind, VersionsPhase::folder);
}

// A list asked before a restore that answers after the restore's own reload must not put the
// old list back.
TEST_F(ScriptedVersions, OnlyTheLatestLoadIsApplied) {
  auto c = controller();
  watch(*c);
  const Bytes before = testing::versionListReply(86400, false, {version(2, 1), version(1, 0)});
  const Bytes after = testing::versionListReply(86400, false, {version(3, 1), version(2, 0)});
  daemon->set(DaemonOp::versions, before);
  c->load();
  run();
  c->load();  // "Try again", say: answers late
  daemon->set(DaemonOp::restoreVersion, testing::restoredReply(3, "/Film/clip.mov"));
  c->restore(c->model().earlier().front());
  ASSERT_EQ(jobs.size(), 2u);
  run(1);  // the restore, which asks for the list once more
  ASSERT_EQ(jobs.size(), 2u);
  daemon->set(DaemonOp::versions, after);
  run(1);  // the restore's reload
  EXPECT_EQ(c->model().current()->id, 3u);
  daemon->set(DaemonOp::versions, before);
  jobs.front()();  // the early list, answering last
  jobs.pop_front();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(c->model().current()->id, 3u);
  ASSERT_EQ(c->model().earlier().size(), 1u);
  EXPECT_EQ(c->model().earlier().front().id, 2u);
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace pelk::app::views
