// Runs the real pelkos-daemon as a child process: exit statuses and what reaches daemon.log and
// standard error, with standard error on the null device (as the launch service starts it) and on
// anything else (a terminal).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/evict.h"
#include "daemon/core/durability/upload/upload_buffer.h"
#include "daemon/remote/s3/r2.h"
#include "platform/agent_exit.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "testing/child_program.h"
#include "testing/daemon_client.h"
#include "testing/moto.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::service {
namespace {

// The defaults stand for a child that gave no exit status: it could not be started, was killed by
// a signal or ran out of time. Tests check `exited` before they compare `status`.
struct Ended {
  bool exited = false;
  int status = -1;
};

// A newline at the end adds no empty last line, and an empty text gives no lines, so the counts
// compared below are of real lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Gives each test its own home folder, so the daemon's log and sockets from one test can't be met
// by another. Tests that need an exit status use run(); those that talk to a living daemon use
// start(), then kill and reap it themselves.
class DaemonProgramTest : public ::testing::Test {
 protected:
  // Runs the daemon with HOME in the temporary folder and standard error on err_path.
  pid_t start(const std::vector<std::string>& args, std::vector<std::string> env, const std::string& err_path) {
    std::vector<std::string> argv = {PELKOS_DAEMON_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // The temporary home is what makes the daemon's files appear under `places`, which is worked
    // out from the same path.
    env.push_back("HOME=" + home.path());
    env.push_back("PATH=/usr/bin:/bin");
    return testing::spawn_program(argv, env, home.path(), err_path);
  }
  // Polls instead of blocking, so a daemon that wrongly keeps running fails the test rather than
  // hanging it.
  Ended run(const std::vector<std::string>& args, std::vector<std::string> env, const std::string& err_path) {
    pid_t pid = start(args, std::move(env), err_path);
    if (pid < 0) return {};
    // A bound no start-up reaches; the wait ends as soon as the child does.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    // With WNOHANG the call gives 0 as long as the child runs, and its pid once it has ended and
    // been reaped.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return {};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // An exit status exists only after a normal exit; for a child ended by a signal the macro's
    // value would mean nothing.
    return {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }
  std::string read(const std::string& path) const {
    auto text = platform::read_file(path);
    // An unreadable file reads as empty, which lets a test poll a log or id file that the daemon
    // has not written yet.
    return text.ok() ? *text : "";
  }

  // Must stay the first member: the two below are initialised from its path, and members are built
  // in the order they are declared.
  testing::TempDir home;
  platform::Places places = platform::Places::for_home(home.path());
  // Nothing creates this folder, so the daemon finds no drive there and ends by itself, as run()
  // needs.
  std::string no_root = "PELKOS_ROOT=" + home.join("nowhere");
};

// Digits, one blank, then the plain line, as in "12 pelkos-daemon: text".
const std::regex kStamped(R"(^\d+ pelkos-daemon: .*)");

TEST_F(DaemonProgramTest, OnTheNullDeviceEveryLineLandsInTheLogOnceAndStamped) {
  Ended end = run({}, {no_root}, "/dev/null");
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.status, platform::kNoRestartExitStatus);
  std::vector<std::string> lines = lines_of(read(places.daemon_log()));
  ASSERT_FALSE(lines.empty());
  size_t no_drives = 0, not_retrying = 0;
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::regex_match(line, kStamped)) << line;
    // The comparison adds 1 for a line that holds the text, so the totals below catch a line
    // written twice as well as one left out.
    no_drives += line.find("pelkos-daemon: no drives: set PELKOS_ROOT") != std::string::npos;
    not_retrying += line.find("pelkos-daemon: NOT retrying: no restart can change this") != std::string::npos;
  }
  EXPECT_EQ(no_drives, 1u);
  EXPECT_EQ(not_retrying, 1u);
}

TEST_F(DaemonProgramTest, ElsewhereStandardErrorGetsPlainLinesAndTheLogStampedOnes) {
  std::string err = home.join("terminal");
  // The budget is not a number, yet the run still ends with the status of a missing root; the last
  // check shows that the bad value led to the floor.
  Ended end = run({"--budget-mb", "abc"}, {no_root, "PELKOS_NO_FEED=1"}, err);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.status, platform::kNoRestartExitStatus);
  std::vector<std::string> shown = lines_of(read(err));
  std::vector<std::string> logged = lines_of(read(places.daemon_log()));
  // Both files must have the same number of lines before they are compared pair by pair, or the
  // index could run past the shorter one.
  ASSERT_EQ(shown.size(), logged.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_TRUE(shown[i].starts_with("pelkos-daemon: ")) << shown[i];
    EXPECT_TRUE(std::regex_match(logged[i], kStamped)) << logged[i];
    // Cutting through the first blank removes the stamp: "12 pelkos-daemon: x" becomes
    // "pelkos-daemon: x", which must equal the line shown.
    EXPECT_EQ(logged[i].substr(logged[i].find(' ') + 1), shown[i]);
  }
  std::string all = read(err);
  EXPECT_NE(all.find("pelkos-daemon: PELKOS_NO_FEED is set and IGNORED"), std::string::npos);
  EXPECT_NE(all.find("pelkos-daemon: no cache budget configured; running on the 64 MB floor"), std::string::npos);
}

TEST_F(DaemonProgramTest, ALogOpenToOthersIsNarrowedWithOneLine) {
  // The second pass starts from a log that is already narrow and shows that the line is said only
  // when the mode was really changed.
  for (mode_t mode : {0644, 0600}) {
    ::unlink(places.daemon_log().c_str());
    ASSERT_TRUE(places.make_support().ok());
    ASSERT_TRUE(platform::replace_file(places.daemon_log(), "", mode).ok());
    // Sets the mode exactly, whatever the umask or the replacement made of it; otherwise the 0644
    // pass might start with a narrower log.
    ASSERT_EQ(::chmod(places.daemon_log().c_str(), mode), 0);
    Ended end = run({}, {no_root}, "/dev/null");
    ASSERT_TRUE(end.exited);
    struct stat st {};
    ASSERT_EQ(::stat(places.daemon_log().c_str(), &st), 0);
    // Holds for both passes: a wide log is narrowed and a narrow one stays as it was.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string text = read(places.daemon_log());
    size_t said = 0;
    for (const std::string& line : lines_of(text)) said += line.find("(this Mac's record of every committed path)") != std::string::npos;
    EXPECT_EQ(said, mode == 0644 ? 1u : 0u) << std::oct << mode;
  }
}

TEST_F(DaemonProgramTest, APendingDrivesSocketAnswersFleetOperationsAndItsPendingReason) {
  testing::TempDir drives;
  drives.write("work/key", "k");
  // Writing the id beforehand lets the test work out the drive's socket path without waiting for
  // the daemon to mint one.
  drives.write("work/id", "01hq3v5k8m9n0p1q2r3s4t5v6w");
  pid_t pid = start({}, {"PELKOS_DRIVES_DIR=" + drives.path()}, home.join("err"));
  // Stops the test if the start failed, because kill() with a pid of -1 would signal every process
  // this user may signal.
  ASSERT_GT(pid, 0);
  std::string drive_socket = places.drive_socket("01hq3v5k8m9n0p1q2r3s4t5v6w");
  std::string fleet_socket = places.daemon_socket();
  struct stat st {};
  // The fleet socket is bound last; once it answers, every socket is.
  EXPECT_TRUE(testing::eventually([&] { return testing::daemon_request(fleet_socket, 15).ok(); }));
  ASSERT_EQ(::stat(drive_socket.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The replies are gathered first and judged after the daemon is killed, so a failed assertion
  // can't leave it running.
  auto caps = testing::daemon_request(drive_socket, 15);
  auto metadata = testing::daemon_request(drive_socket, 2, std::vector<uint8_t>(8, 0));
  // No drive is named and the operation is 255, yet the reply is expected to carry the same
  // pending reason as the drive's own socket.
  auto unknown = testing::daemon_request(fleet_socket, 255);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);

  ASSERT_TRUE(caps.ok()) << caps.error();
  EXPECT_EQ(caps->reply.kind, 0x80);
  // Operation 15 succeeds although the drive is not open, with the same eight bytes that an open
  // drive gives in the next test.
  EXPECT_EQ(caps->reply.body, (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x3F, 0xFF, 0xFF, 0xFF, 0xEF}));
  // The one-byte key never opens, so the reason is the opening's own.
  const std::regex pending(R"(.*/work/key is 1 bytes, expected 32 \[op [0-9a-f]{12}, class unclassified\])");
  for (auto* r : {&metadata, &unknown}) {
    ASSERT_TRUE(r->ok()) << r->error();
    EXPECT_EQ((*r)->reply.kind, 0xFF);
    EXPECT_TRUE(std::regex_match((*r)->text(), pending)) << (*r)->text();
  }
  std::string log = read(places.daemon_log());
  // The log must name both the drive and the failed operation, not only the reason sent to the
  // client.
  EXPECT_NE(log.find("pelkos-daemon: work: op 2 FAILED [op="), std::string::npos) << log;
  EXPECT_NE(log.find("pelkos-daemon: not serving yet: work: " + drives.join("work/key") + " is 1 bytes, expected 32"),
            std::string::npos)
      << log;
}

TEST_F(DaemonProgramTest, ADriveWithAKeyIsOpenedServedOnItsOwnSocketAndScrubbed) {
  testing::TempDir drives;
  // Exactly the 32 bytes that the pending test's error asks for. No id is written, so the daemon
  // has to mint one.
  drives.write("work/key", std::string(32, 'k'));
  pid_t pid = start({}, {"PELKOS_DRIVES_DIR=" + drives.path()}, home.join("err"));
  ASSERT_GT(pid, 0);
  std::string fleet_socket = places.daemon_socket();
  EXPECT_TRUE(testing::eventually([&] { return testing::daemon_request(fleet_socket, 15).ok(); }));
  // The id was minted before the sockets were bound.
  std::string id = read(drives.join("work/id"));
  std::string drive_socket = places.drive_socket(id);
  auto caps = testing::daemon_request(drive_socket, 15);
  auto metadata = testing::daemon_request(drive_socket, 2, std::vector<uint8_t>(8, 0));
  // Waited for before the kill, because the sockets may answer while the scrub is still running.
  bool scrubbed = testing::eventually([&] { return read(places.daemon_log()).find("boot scrub done") != std::string::npos; });
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);

  EXPECT_EQ(id.size(), 26u);
  ASSERT_TRUE(caps.ok()) << caps.error();
  EXPECT_EQ(caps->reply.body, (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x3F, 0xFF, 0xFF, 0xFF, 0xEF}));
  // A drive operation reaches the open drive: it is answered with anything but the pending reason.
  ASSERT_TRUE(metadata.ok()) << metadata.error();
  // Operation 2 may still fail for reasons of its own on an empty drive; what is ruled out is the
  // answer of a drive that was never opened.
  if (metadata->reply.kind == 0xFF) {
    EXPECT_EQ(metadata->text().find("has not been opened yet"), std::string::npos);
  }
  std::string log = read(places.daemon_log());
  EXPECT_TRUE(scrubbed) << log;
  EXPECT_NE(log.find("pelkos-daemon: " + drives.path() + "/work: no drive id yet; minted " + id), std::string::npos)
      << log;
  EXPECT_NE(log.find("pelkos-daemon: work: mounted"), std::string::npos) << log;
  EXPECT_NE(log.find("pelkos-daemon: work: a save will stay local and nothing will ship it"), std::string::npos);
  // All the counts are 0 because this drive has never held a block.
  EXPECT_NE(log.find("pelkos-daemon: work: boot scrub done: removed 0 partial and 0 unclaimed block file(s), 0 MB"),
            std::string::npos);
  EXPECT_EQ(log.find("not serving yet"), std::string::npos) << log;
}


TEST_F(DaemonProgramTest, ADrivesSocketCreatesListsAndDeletesItemsInItsIndex) {
  testing::TempDir drives;
  drives.write("work/key", std::string(32, 'k'));
  pid_t pid = start({}, {"PELKOS_DRIVES_DIR=" + drives.path()}, home.join("err"));
  ASSERT_GT(pid, 0);
  std::string fleet_socket = places.daemon_socket();
  EXPECT_TRUE(testing::eventually([&] { return testing::daemon_request(fleet_socket, 15).ok(); }));
  std::string drive_socket = places.drive_socket(read(drives.join("work/id")));
  // Lays out a create request: the parent in 8 bytes, the kind in 1, the name's length in 2, then
  // the name, high bytes first. For parent 0, kind 1 and "Docs" that is eight zero bytes, 01, 00
  // 04 and four letters, 15 bytes in all.
  auto body = [](uint64_t parent, uint8_t kind, const std::string& name) {
    std::vector<uint8_t> b;
    for (int i = 7; i >= 0; --i) b.push_back(static_cast<uint8_t>(parent >> (8 * i)));
    b.push_back(kind);
    b.push_back(static_cast<uint8_t>(name.size() >> 8));
    b.push_back(static_cast<uint8_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    return b;
  };
  auto folder = testing::daemon_request(drive_socket, 11, body(0, 1, "Docs"));
  // Sent between the creation and the listing, so the count of one below also shows that the
  // refused name left no item behind.
  auto bad = testing::daemon_request(drive_socket, 11, body(0, 0, "a/b"));
  auto listed = testing::daemon_request(drive_socket, 3, std::vector<uint8_t>(8, 0));
  // The delete takes the id that the create returned. The zero id only keeps the request well
  // formed if the create failed, which the first assertion then reports.
  std::vector<uint8_t> id = folder.ok() ? folder->reply.body : std::vector<uint8_t>(8, 0);
  auto deleted = testing::daemon_request(drive_socket, 12, id);
  // The same request as before the delete, so the two replies differ only by what the delete did.
  auto after = testing::daemon_request(drive_socket, 3, std::vector<uint8_t>(8, 0));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);

  ASSERT_TRUE(folder.ok()) << folder.error();
  ASSERT_EQ(folder->reply.kind, 0x80) << folder->text();
  ASSERT_EQ(folder->reply.body.size(), 8u);
  ASSERT_TRUE(bad.ok()) << bad.error();
  EXPECT_EQ(bad->reply.kind, 0xFF);
  EXPECT_EQ(bad->text().substr(0, 14), "bad name \"a/b\"");
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed->reply.kind, 0x80) << listed->text();
  // One ITEM: count, then id, size, generation, time, flags 0x01, the name.
  const std::vector<uint8_t>& l = listed->reply.body;
  // The count takes 4 bytes; id, size, generation and time take 8 each and the flags 1, which
  // makes 33; then come a 2-byte name length and 4 letters, 43 in all.
  ASSERT_EQ(l.size(), 4u + 33u + 2u + 4u);
  EXPECT_EQ(std::vector<uint8_t>(l.begin(), l.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 1}));
  // The id in the listing must be the one the create reply gave.
  EXPECT_EQ(std::vector<uint8_t>(l.begin() + 4, l.begin() + 12), folder->reply.body);
  // The flags follow the count and four 8-byte numbers: 4 + 32 = 36.
  EXPECT_EQ(l[36], 0x01);
  EXPECT_EQ(std::string(l.end() - 4, l.end()), "Docs");
  ASSERT_TRUE(deleted.ok() && after.ok());
  EXPECT_EQ(deleted->reply.kind, 0x80) << deleted->text();
  // An empty folder is answered with a count of 0 and nothing after it.
  EXPECT_EQ(after->reply.body, std::vector<uint8_t>(4, 0));
}

TEST_F(DaemonProgramTest, TheFleetSocketAnswersStatusAndSignInWithoutWritingTheToken) {
  // Left empty on purpose: the fleet socket has to come up and answer with no drive to serve.
  testing::TempDir drives;
  pid_t pid = start({}, {"PELKOS_DRIVES_DIR=" + drives.path()}, home.join("err"));
  ASSERT_GT(pid, 0);
  std::string fleet_socket = places.daemon_socket();
  EXPECT_TRUE(testing::eventually([&] { return testing::daemon_request(fleet_socket, 15).ok(); }));
  // Writes a text as a 2-byte length, high byte first, followed by its bytes: "org-7" becomes 00
  // 05 and five letters.
  auto text = [](std::string_view t) {
    std::vector<uint8_t> out = {static_cast<uint8_t>(t.size() >> 8), static_cast<uint8_t>(t.size())};
    out.insert(out.end(), t.begin(), t.end());
    return out;
  };
  std::vector<uint8_t> signing_in = text("org-7");
  std::vector<uint8_t> token = text("tok-SECRET-77");
  // The request is the organisation followed by the token, 7 + 15 = 22 bytes.
  signing_in.insert(signing_in.end(), token.begin(), token.end());
  std::vector<uint8_t> key_entry = text("01hq3v5k8m9n0p1q2r3s4t5v6w");
  std::vector<uint8_t> recipient = text("mac-a");
  key_entry.insert(key_entry.end(), recipient.begin(), recipient.end());
  // The entry ends with 64 bytes of value 5 that carry no length of their own, so it is 28 + 7 +
  // 64 = 99 bytes long.
  key_entry.insert(key_entry.end(), 64, 5);

  auto drives_list = testing::daemon_request(fleet_socket, 8);
  auto clears = testing::daemon_request(fleet_socket, 58);
  // Operation 35 is used in two ways: an empty body asks for the count, a filled one signs in.
  // Asking on both sides of the sign-in shows the count go from 0 to 1.
  auto count_before = testing::daemon_request(fleet_socket, 35);
  auto signed_in = testing::daemon_request(fleet_socket, 35, signing_in);
  auto count_after = testing::daemon_request(fleet_socket, 35);
  auto keys = testing::daemon_request(fleet_socket, 39, key_entry);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);

  for (auto* r : {&drives_list, &clears, &count_before, &signed_in, &count_after, &keys}) {
    ASSERT_TRUE(r->ok()) << r->error();
    EXPECT_EQ((*r)->reply.kind, 0x80) << (*r)->text();
  }
  EXPECT_EQ(drives_list->reply.body, std::vector<uint8_t>(4, 0));
  EXPECT_EQ(clears->reply.body, std::vector<uint8_t>(9, 0));
  EXPECT_EQ(count_before->reply.body, std::vector<uint8_t>(8, 0));
  EXPECT_EQ(signed_in->reply.body, std::vector<uint8_t>{});
  EXPECT_EQ(count_after->reply.body, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(keys->reply.body, std::vector<uint8_t>(8, 0));
  // The log and standard error are searched as one text, so the token is missed in neither.
  std::string log = read(places.daemon_log()) + read(home.join("err"));
  EXPECT_NE(log.find("pelkos-daemon: this Mac signed in to organisation org-7, but PELK_GATEWAY_URL is unset"),
            std::string::npos) << log;
  EXPECT_NE(log.find("pelkos-daemon: the handover opened NO drive; 0 still waiting."), std::string::npos);
  // Looks for the middle of the token alone, so a shortened or partly masked copy would be caught
  // too.
  EXPECT_EQ(log.find("SECRET"), std::string::npos);
}

TEST_F(DaemonProgramTest, AFileWhoseBlocksAreOnlyInTheStoreIsReadOverTheDrivesSocket) {
  std::string why;
  auto moto = testing::MotoServer::start(&why);
  // Without the local store nothing below can work, so a failed start ends the test with the
  // reason it gave.
  ASSERT_TRUE(moto) << why;
  ASSERT_TRUE(moto->create_bucket("pelk", &why)) << why;
  const std::string endpoint = "127.0.0.1:" + std::to_string(moto->port());
  testing::TempDir drives, scratch;
  drives.write("work/key", std::string(32, 'k'));
  const std::string root = drives.join("work");
  std::string content(700000, '\0');
  // Bytes that vary with their position, so a read at a wrong offset doesn't match by chance as it
  // would in a file of equal bytes.
  for (size_t i = 0; i < content.size(); i++) content[i] = static_cast<char>((i * 2654435761u) >> 13);
  scratch.write("report", content);
  int64_t id = 0;
  {
    // Committed, shipped and dropped from the cache before the daemon starts.
    cipher::Key key{};
    // The same 32 bytes as the key file above; with another key the daemon could not read what is
    // stored here.
    key.fill('k');
    // The budget is 64 × 1,048,576 = 67,108,864 bytes, far above the 700,000 of the file. This
    // cache lives only to the end of the block, so it has let go of the drive's folder before the
    // daemon opens it.
    auto opened = cache::Cache::open(root, 64ull << 20, key);
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    std::shared_ptr<cache::Cache> cache(std::move(opened).value());
    s3::R2 client(endpoint, "pelk", "AK", "SK");
    // Held over both the commit and the flush, which work on the cache's index and stores.
    std::unique_lock<std::mutex> hold(cache->mu);
    auto committed = cache->commit_file_to(index::Install{index::Install::Child{0, "report"}}, scratch.join("report"));
    ASSERT_TRUE(committed.ok()) << committed.error().text();
    id = committed->id;
    upload::UploadBuffer buffer(cache->stores, key, upload::StreamCount{});
    // Sends each payload to the store and hands back the first part of the store's answer; a
    // client error is passed on as text and makes the flush fail.
    auto shipped = buffer.flush(cache->index, [&](const upload::Payload& p) -> Result<std::string, std::string> {
      auto put = client.put_payload(p.bytes, nullptr);
      if (!put.ok()) return Err(put.error().text());
      return put->first;
    });
    ASSERT_TRUE(shipped.ok()) << shipped.error().text();
    // The clear that follows is called with the lock free and gets an index handle of its own.
    hold.unlock();
    auto own = index::Index::open(cache->index_path());
    ASSERT_TRUE(own.ok());
    auto cleared = cache::clear_unlocked_counting(*cache, *own, std::make_shared<std::atomic<uint64_t>>(0));
    // Were the blocks still in the cache, the daemon could answer from disk and the test would
    // prove nothing about the store.
    ASSERT_TRUE(cleared.ok()) << cleared.error().text();
  }

  // The daemon gets the endpoint, bucket and keys that the upload used, so it looks for the blocks
  // where they were put.
  pid_t pid = start({}, {"PELKOS_DRIVES_DIR=" + drives.path(), "PELKOS_R2_ENDPOINT=" + endpoint,
                         "PELKOS_R2_BUCKET=pelk", "PELKOS_R2_ACCESS_KEY_ID=AK", "PELKOS_R2_SECRET_ACCESS_KEY=SK"},
                    home.join("err"));
  ASSERT_GT(pid, 0);
  std::string drive_socket;
  EXPECT_TRUE(testing::eventually([&] {
    // The path is worked out anew on each try: until the id file is written it reads as empty and
    // names a socket that doesn't answer.
    drive_socket = places.drive_socket(read(drives.join("work/id")));
    auto caps = testing::daemon_request(drive_socket, 15);
    return caps.ok() && caps->reply.kind == 0x80;
  }));
  std::vector<uint8_t> range;
  // The read request is id, offset and length, 8 bytes each with the high byte first, 24 in all.
  // The offset 300,000 ends in 04 93 E0.
  for (uint64_t v : {static_cast<uint64_t>(id), uint64_t{300000}, uint64_t{1000}}) {
    for (int shift = 56; shift >= 0; shift -= 8) range.push_back(static_cast<uint8_t>(v >> shift));
  }
  auto got = testing::daemon_request(drive_socket, 4, range);
  // Operation 30 is sent the id alone, which is the first 8 bytes of the range.
  auto open = testing::daemon_request(drive_socket, 30, std::vector<uint8_t>(range.begin(), range.begin() + 8));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);

  ASSERT_TRUE(got.ok()) << got.error();
  ASSERT_EQ(got->reply.kind, 0x80) << got->text() << read(home.join("err"));
  // Must equal bytes 300,000 to 300,999 of the original, which shows that the range was fetched,
  // decrypted and cut at the right place.
  EXPECT_EQ(got->text(), content.substr(300000, 1000));
  ASSERT_TRUE(open.ok()) << open.error();
  EXPECT_EQ(open->reply.kind, 0x80) << open->text();
}

}  // namespace
}  // namespace pelk::service
