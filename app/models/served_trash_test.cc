// The Trash model, the names to fix and the diagnostics collector against the built pelkos-daemon
// over a temporary home: what a deleted file, the write probes, a restore in place and one onto a
// taken name show; the names the daemon lists; and the archive the real collector writes from that
// home, holding its logs and none of its config's secrets.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/spine/daemon/testing/reply_text.h"
#include "app/spine/names/names_to_fix.h"
#include "app/models/testing/manual_waits.h"
#include "app/models/testing/served_save.h"
#include "app/models/trash_model.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/desktop/process_run.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/temp_dir.h"

namespace pelk::app::models {
namespace {

namespace fs = std::filesystem;
using pelk::app::testing::replyText;
using account::testing::guiApp;
using account::testing::spinUntil;
using smb::adapter::testing::ServedDaemon;

// gtest builds a new fixture for each test, so each one starts its own daemon, and what one test
// deletes never shows in another's trash.
class ServedTrash : public ::testing::Test {
 protected:
  void SetUp() override {
    guiApp();
    auto started = served.start();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with the drive
    // client still null.
    ASSERT_TRUE(started.ok()) << started.error();
    drive = std::make_shared<DaemonClient>(served.drive_socket(), 30);
  }
  uint64_t save(const std::string& name, const std::string& content) {
    std::string why;
    // The counter gives each save its own staging file, staged-1, staged-2 and so on, even when a
    // test saves the same name twice or one like "a:b".
    const uint64_t id = testing::saveThroughDaemon(*drive, served.stage_dir() + "/staged-" + std::to_string(++saved),
                                                   name, content, why);
    // EXPECT, not ASSERT, because gtest's fatal checks need a function returning void; on failure
    // the caller goes on with id 0.
    EXPECT_NE(id, 0u) << name << ": " << why << served.log();
    return id;
  }
  void remove(uint64_t id) {
    Bytes body;
    wire::put_u64(body, id);
    auto r = drive->request(DaemonOp::del, body);
    ASSERT_TRUE(r.ok()) << replyText(r);
  }
  // A fatal failure here leaves only this helper, so after a timeout the test itself carries on to
  // its next check.
  static void await(QFuture<void> task) { ASSERT_TRUE(spinUntil([&] { return task.isFinished(); })); }
  // Gives the first row with that path, or null. The pointer is into the model's own list, so look
  // the row up again after a reload or restore.
  const Retained* row(const TrashModel& model, const std::string& path) {
    for (const Retained& r : model.rows()) {
      if (r.path == path) return &r;
    }
    return nullptr;
  }

  // Declared before the client so that it is destroyed after it: members go in reverse order.
  ServedDaemon served{PELKOS_DAEMON_PATH};
  std::shared_ptr<DaemonClient> drive;
  testing::ManualWaits waits;
  int saved = 0;
};

TEST_F(ServedTrash, DeletedFilesAndTheirRestores) {
  const uint64_t gone = save("gone.txt", "bye");
  const uint64_t nested = save("later.txt", "later!");
  remove(gone);
  remove(nested);
  // Five files are deleted but three rows are expected: the two dotted probe names are left out,
  // while "install-check" without its dot is an ordinary file and stays.
  remove(save(".install-check", "probe"));
  remove(save(".eject-probe-x", "probe"));
  remove(save("install-check", "not ours"));

  TrashModel model(drive, waits.factory());
  std::vector<std::string> lines;
  // The sink holds a reference to the local lines, so the previous one is put back as soon as the
  // reload ends.
  auto previous = desktop::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  await(model.reload());
  desktop::setLogSink(std::move(previous));
  EXPECT_EQ(model.note(), "") << served.log();
  ASSERT_EQ(model.rows().size(), 3u);
  EXPECT_EQ(model.rows()[0].path, "/install-check");  // newest first
  // The first file deleted comes last, and its size is the 3 bytes of "bye".
  EXPECT_EQ(model.rows()[2].path, "/gone.txt");
  EXPECT_EQ(model.rows()[2].size, 3u);
  EXPECT_GT(model.window(), 0u);
  auto stats = drive->request(DaemonOp::trashStats);
  ASSERT_TRUE(stats.ok()) << replyText(stats);
  ASSERT_EQ(stats->size(), 40u);
  // The model's figure must equal the eight bytes at offset 16 of the daemon's 40-byte reply.
  EXPECT_EQ(model.inTrash(), readWireU64(*stats, 16));
  // "bye", "later!" and "not ours" are 3, 6 and 8 bytes, so 17 is the floor; the total may hold
  // more than the listed rows.
  EXPECT_GE(*model.inTrash(), 3u + 6 + 8);
  EXPECT_TRUE(model.refused().empty());
  // This daemon leaves the write probes out of its list itself; the model's own filter is for one
  // that does not.
  EXPECT_TRUE(lines.empty());

  // Back where it was.
  await(model.restore(*row(model, "/gone.txt")));
  EXPECT_EQ(model.landed(), "gone.txt is back in the top of the drive.");
  // Three rows less the restored one. The test waits for the count, so the list may refresh after
  // the restore's task has finished.
  ASSERT_TRUE(spinUntil([&] { return model.rows().size() == 2; }));
  EXPECT_FALSE(row(model, "/gone.txt"));

  // Onto a name another file took meanwhile.
  save("later.txt", "a new one");
  // The deleted file's row still carries this path although a new live file now holds the name.
  const Retained* old = row(model, "/later.txt");
  ASSERT_TRUE(old);
  await(model.restore(*old));
  const std::string prefix = "/later.txt was taken, so later.txt came back as /";
  // rfind from position 0 matches only at the start, so this checks the prefix; the next check
  // wants any name but the taken one.
  EXPECT_EQ(model.landed().rfind(prefix, 0), 0u) << model.landed();
  EXPECT_NE(model.landed(), prefix + "later.txt.");
}

TEST_F(ServedTrash, TheNamesWindowsCannotOpen) {
  save("a:b", "colon");
  save("con", "reserved");
  save("fine.txt", "fine");
  auto reply = drive->request(DaemonOp::namesToFix);
  ASSERT_TRUE(reply.ok()) << replyText(reply);
  auto names = NamesToFix::decode(*reply);
  ASSERT_TRUE(names);
  EXPECT_EQ(names->total, 2u);
  ASSERT_EQ(names->items.size(), 2u);
  // A set, so the order in which the daemon lists the names does not matter.
  std::set<std::string> found;
  for (const NameToFix& n : names->items) {
    found.insert(n.name);
    EXPECT_EQ(n.path, "/" + n.name);
    EXPECT_FALSE(n.isFolder);
  }
  EXPECT_EQ(found, (std::set<std::string>{"a:b", "con"}));
}

// A file that cannot be opened reads as an empty string.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(ServedTrash, TheCollectorGathersWithoutSecrets) {
  const std::string home = served.home();
  const platform::Places places = platform::Places::for_home(home);
  // One secret sits behind "export", so that form of line is covered too; the budget line is no
  // secret and must come through unchanged.
  ASSERT_TRUE(platform::replace_file(places.config(),
                                     "PELK_GATEWAY_TOKEN=tok-secret-1\nPELKOS_R2_ACCESS_KEY_ID=ak-secret-2\n"
                                     "PELKOS_R2_SECRET_ACCESS_KEY=sk-secret-3\nexport PELKOS_R2_SESSION_TOKEN=st-secret-4\n"
                                     "PELKOS_BUDGET_MB=100\n")
                  .ok());
  // Appending keeps what the daemon has already logged, and the temporary stream closes at the end
  // of the statement, so the line is written before the script runs.
  std::ofstream(places.daemon_log(), std::ios::app) << "pelkos-daemon: a line of the daemon's log\n";
  std::ofstream(places.adapter_log(), std::ios::app) << "pelkos-smb: a line of the adapter's log\n";

  pelk::testing::TempDir copy{"copy"};
  fs::create_directories(copy.join("Resources"));
  fs::create_directories(copy.join("bin"));
  fs::copy_file(PELK_COLLECTOR_SCRIPT, copy.join("Resources/collect-diagnostics.sh"));
  fs::create_symlink(PELKOS_DEV_PATH, copy.join("bin/pelkos-dev"));
  pelk::testing::TempDir scratch{"scratch"};
  const std::string snapshot = scratch.write("snapshot.txt", "# app\nstatus:  running\n");

  // Secrets must be gone in both passes; the home path only in the second, with --redact-paths.
  for (bool redact : {false, true}) {
    // Unsetting the XDG variables keeps the test machine's own settings from leading the script
    // away from the temporary home.
    std::vector<std::string> args = {"-u", "XDG_DATA_HOME", "-u", "XDG_CONFIG_HOME", "TMPDIR=" + scratch.path(),
                                     "HOME=" + home, "/bin/sh", copy.join("Resources/collect-diagnostics.sh"),
                                     "--snapshot", snapshot};
    if (redact) args.push_back("--redact-paths");
    const desktop::ProcessOutput ran = desktop::runProcessReadingBoth("/usr/bin/env", args);
    ASSERT_EQ(ran.status, 0) << ran.err;
    // Standard output is taken whole as the archive's path, so anything else printed there fails
    // the stat below; errors are read apart.
    const std::string archive = ran.out;
    EXPECT_EQ(archive.rfind(home + "/Downloads/pelkDrive-diagnostics-", 0), 0u) << archive;
    struct stat st {};
    ASSERT_EQ(::stat(archive.c_str(), &st), 0);
    // The mask drops the file type bits, leaving read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    pelk::testing::TempDir unpacked{"unpacked"};
    const desktop::ProcessOutcome untar = desktop::runProcess("/usr/bin/tar", {"-xzf", archive, "-C", unpacked.path()});
    ASSERT_EQ(untar.status, 0) << untar.text;
    fs::remove(archive);
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(unpacked.path())) {
      // Keyed by bare file name, so the checks do not depend on the folder the archive unpacks
      // into.
      if (e.is_regular_file()) files[e.path().filename().string()] = readAll(e.path());
    }
    for (const char* name : {"daemon.log", "adapter.log", "app.log", "snapshot.txt", "drives.txt", "config",
                             "versions.txt"}) {
      // Checked before the lookups below, because operator[] would add an absent name with empty
      // text.
      EXPECT_TRUE(files.contains(name)) << name;
    }
    EXPECT_NE(files["daemon.log"].find("a line of the daemon's log"), std::string::npos);
    EXPECT_NE(files["adapter.log"].find("a line of the adapter's log"), std::string::npos);
    EXPECT_EQ(files["snapshot.txt"], "# app\nstatus:  running\n");
    EXPECT_NE(files["drives.txt"].find(served.drive_id()), std::string::npos) << files["drives.txt"];
    EXPECT_NE(files["config"].find("PELKOS_BUDGET_MB=100"), std::string::npos) << files["config"];
    // The key stays and only its value is replaced, so a reader can still see that the setting was
    // there.
    EXPECT_NE(files["config"].find("PELK_GATEWAY_TOKEN=<removed>"), std::string::npos) << files["config"];
    for (const auto& [name, text] : files) {
      for (const char* secret : {"tok-secret-1", "ak-secret-2", "sk-secret-3", "st-secret-4"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << name << " holds " << secret;
      }
      if (redact) {
        EXPECT_EQ(text.find(home), std::string::npos) << name << " names the home";
      }
    }
  }
  EXPECT_TRUE(fs::is_empty(scratch.path()) || fs::exists(snapshot));
}

}  // namespace
}  // namespace pelk::app::models
