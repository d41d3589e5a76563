// Standing up a share: on the built daemon (the share served by the server core in this process
// and listed by smbclient; a save an earlier run left in the scratch folder lands), and on scripted
// daemons for what a real one does not do: a root that will not list, a short capability reply, a
// drive id that is not one path component or not one an intent can name.
#include "smb/adapter/service/stand_up.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <asio/thread_pool.hpp>

#include "daemon/service/serve/wire/put.h"
#include "daemon/service/write/stage_files/intent_text.h"
#include "smb/adapter/opens/opens.h"
#include "smb/adapter/service/testing/notify_server.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/child_program.h"
#include "testing/eventually.h"
#include "testing/frame_peer.h"
#include "testing/frame_peer_runner.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

using pelk::testing::FramePeer;
using pelk::testing::PeerFrame;
using pelk::testing::PeerRequest;

// This text and the two below repeat, word for word, what stand_up logs after the share's name. If
// the wording there changes alone, the counts of one fail but the counts of zero pass without
// proving anything, so change both together.
constexpr std::string_view kOnlyIfEmptyLine =
    ": this daemon does not report enforcing only_if_empty; folder deletes will be REFUSED rather than risked";
constexpr std::string_view kRetainsLine =
    ": this daemon does not report retaining what deletes and replaces remove; on this share a delete or a save-over "
    "DESTROYS the previous version";
constexpr std::string_view kJournalLine =
    ": this daemon has no change journal; an open Finder window will not show a file another Mac adds, renames or "
    "replaces until it is reopened";

std::string line(std::string_view share, std::string_view rest) {
  return "pelkos-smb: " + std::string(share) + std::string(rest);
}

// The board, clock and blocking pool stay unset. The executor only refers to the pool, so the pool
// must outlive every share stood up with this setup.
StandUpSetup setup_over(const platform::Places& places, asio::thread_pool& runtime) {
  StandUpSetup setup{places};
  setup.runtime = runtime.get_executor();
  // The built-in mark: no icon file of this machine's is looked at.
  setup.icon.fixed_file = std::nullopt;
  return setup;
}

// lstat does not follow links, so a dangling link counts as there; whatever makes lstat fail
// counts as absent.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The id of a process that has ended, as an earlier run of the service would have had.
pid_t ended_pid() {
  // The child is reaped before its id is returned, so not even a zombie holds the id. _exit keeps
  // the child from flushing output buffers and running exit handlers it inherited from the test.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The names smbclient's `ls` prints, less "." and ".." and the volume icon the backend adds.
std::set<std::string> listed_names(const std::string& out) {
  std::set<std::string> names;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);) {
    // "  name     A     size  date": the name ends where two spaces and the attribute column begin.
    if (l.size() < 3 || l.compare(0, 2, "  ") != 0) continue;
    // For "  notes.txt      A" the search from 2 stops at 11, and the 9 characters between are the
    // name. A name that itself holds two spaces in a row would be cut short, so the tests use
    // none.
    const size_t end = l.find("  ", 2);
    if (end == std::string::npos) continue;
    std::string name = l.substr(2, end - 2);
    if (name == "." || name == ".." || name == ".VolumeIcon.icns") continue;
    names.insert(std::move(name));
  }
  return names;
}

// Ends the shares' open-file reporters and waits until each task has let go of its reporter, so
// no task is left suspended (holding its share's parts) when the runtime goes.
void end_reporters(const std::vector<std::weak_ptr<Opens>>& reporters) {
  // The locked pointer lives only for the if statement; kept longer, it would itself stop the
  // reporter from expiring in the wait below.
  for (const auto& weak : reporters) {
    if (auto opens = weak.lock()) opens->stop();
  }
  EXPECT_TRUE(pelk::testing::eventually([&] {
    for (const auto& weak : reporters) {
      if (!weak.expired()) return false;
    }
    return true;
  }));
}

// --- On the built daemon ---------------------------------------------------------------------------

class StandUpServed : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = served_.start();
    ASSERT_TRUE(started.ok()) << started.error();
    // A second link to the same drive, apart from the share's own, so tests can prepare and check
    // files without going through the share they stand up.
    direct_ = Daemon::make({served_.drive_socket(), "direct", nullptr, nullptr});
  }

  void TearDown() override {
    // The server holds the share's backend: it goes first, so the share's parts can end.
    server_.reset();
    if (stood_) {
      // The file ids are copied in an inner scope, so the landings lock is released before any
      // settle runs and is not held while the runner waits.
      std::vector<uint64_t> files;
      {
        auto held = stood_->link->landings().lock();
        for (const auto& [file, landings] : *held) files.push_back(file);
      }
      for (uint64_t file : files) runner_.run(stood_->link->settle(file));
      // The weak pointer is taken while the share still leads to its reporter. The share must then
      // be dropped before the wait, since its parts hold the reporter and it could not expire
      // otherwise.
      const std::weak_ptr<Opens> reporter = stood_->backend->share().parts.opens;
      stood_.reset();
      end_reporters({reporter});
    }
    // Only now may the runtime stop: the reporters' tasks need its threads to run to their end.
    runtime_.stop();
    runtime_.join();
  }

  // The service's socket goes in, not the drive's: stand_up derives the drive's own socket from
  // its id and the group container.
  Result<StoodUp, std::string> stand(const std::string& name) {
    const platform::Places places = platform::Places::for_home(served_.home());
    return runner_.run(stand_up(name, DriveRecord{served_.drive_id(), "Work"}, served_.fleet_socket(),
                                served_.stage_dir(), setup_over(places, runtime_)));
  }

  // Makes the file in the root, which is id 0. A failure is recorded with EXPECT, as ASSERT cannot
  // be used in a function that returns a value; callers then stop on the 0 it returns.
  uint64_t make_file(const std::string& name) {
    auto made = runner_.run(direct_->create(0, false, name));
    EXPECT_TRUE(made.ok()) << name;
    return made.ok() ? *made : 0;
  }

  // Standard error is merged into the output, so a failed connection shows in the text the test
  // prints.
  std::string smbclient_ls(const std::string& share) {
    const std::string cmd = "smbclient //127.0.0.1/" + share + " -p " + std::to_string(server_->port()) +
                            " -m SMB3 -U " + testing::kNotifyUser + "%" + testing::kNotifyPassword +
                            " -c ls 2>&1";
    return pelk::testing::run_command(cmd).out;
  }

  // Members are destroyed from the last to the first, so the server, the share and the links go
  // before the runtime, and the daemon they talk to goes last. Keep this order when adding one.
  testing::ServedDaemon served_{PELKOS_DAEMON_PATH};
  pelk::testing::LinkRunner runner_;
  asio::thread_pool runtime_{2};
  std::shared_ptr<Daemon> direct_;
  // Empty until a stand-up succeeds, so TearDown skips the share's steps when a test stops
  // earlier.
  std::optional<StoodUp> stood_;
  std::unique_ptr<testing::NotifyServer> server_ = std::make_unique<testing::NotifyServer>();
};

TEST_F(StandUpServed, TheShareServesTheDrivesRootAsListed) {
  const std::set<std::string> made = {"letter.txt", "notes.txt", "sums.txt"};
  for (const auto& name : made) ASSERT_NE(make_file(name), 0u);

  // The capture starts before the stand-up, whose lines are written while it runs.
  pelk::testing::StderrCapture err;
  auto stood = stand("Work");
  ASSERT_TRUE(stood.ok()) << stood.error();
  stood_ = std::move(stood).value();

  EXPECT_EQ(stood_->root_entries, made.size());
  const std::string& id = served_.drive_id();
  // The share's own link on the drive's socket, carrying the share's name, not the drive's.
  EXPECT_EQ(stood_->link->socket_path(), served_.drive_socket());
  EXPECT_EQ(stood_->link->share_name(), "Work");
  ASSERT_NE(stood_->drive_cell->get(), nullptr);
  EXPECT_EQ(*stood_->drive_cell->get(), id);
  // The folder is named by the id's last eight characters, under the scratch root given to
  // stand_up.
  EXPECT_EQ(stood_->scratch, served_.stage_dir() + "/" + id.substr(id.size() - 8));
  struct stat st {};
  ASSERT_EQ(::stat(stood_->scratch.c_str(), &st), 0);
  // The mask 07777 keeps the set-id and sticky bits too, so a stray one of them fails the check as
  // well.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // The built daemon keeps a change journal and reports both guarantees: nothing to say.
  EXPECT_EQ(stood_->journal, stood_->link);
  // All three capability lines hold "this daemon", so one count of zero covers them.
  EXPECT_EQ(err.count("this daemon"), 0u) << err.text();
  EXPECT_EQ(stood_->share.name, "Work");
  EXPECT_EQ(stood_->share.access, ShareAccess::Restricted);
  EXPECT_EQ(stood_->share.users, std::set<std::string>{"bench"});
  EXPECT_EQ(stood_->share.backend, stood_->backend);

  ASSERT_TRUE(server_->failure().empty()) << server_->failure();
  // From here the listing takes the whole way: smbclient, the server core, the share's backend,
  // its link and the daemon.
  ASSERT_TRUE(server_->server()->config().add_share(stood_->share).ok());
  const std::string out = smbclient_ls("Work");
  EXPECT_EQ(listed_names(out), made) << out;
}

TEST_F(StandUpServed, ASaveAnEarlierRunHadNotLandedLandsAtStandUp) {
  const uint64_t file = make_file("letter.txt");
  ASSERT_NE(file, 0u);
  auto item = runner_.run(direct_->metadata(file));
  ASSERT_TRUE(item.ok());
  const std::string& id = served_.drive_id();
  const std::string folder = served_.stage_dir() + "/" + id.substr(id.size() - 8);
  // mkdir makes one level only, so the scratch root must exist already. The folder is in place
  // before the stand-up, as an earlier run would have left it.
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string earlier = std::to_string(ended_pid());
  // The pair shares one stem: the .land file is the intent, naming the drive, the file and the
  // version just read, and the .part file holds the bytes to land.
  write_file(folder + "/" + earlier + "-0.land",
             pelk::service::stage_files::intent_head(id, file, item->version, 0, "letter.txt"));
  write_file(folder + "/" + earlier + "-0.part", "dear drive");

  pelk::testing::StderrCapture err;
  auto stood = stand("Work");
  ASSERT_TRUE(stood.ok()) << stood.error();
  stood_ = std::move(stood).value();
  EXPECT_EQ(stood_->resumed, 1u);
  EXPECT_EQ(err.count("pelkos-smb: Work: resumed 1 save(s) an earlier run had not landed"), 1u) << err.text();

  // The count above says only that the save was handed over; the landing itself goes on after
  // stand_up returns, so its end is waited for.
  EXPECT_TRUE(pelk::testing::eventually([&] { return stood_->link->landings().lock()->empty(); })) << err.text();
  // Landing the save changes the item, so its size and version are read afresh before the bytes
  // are asked for.
  auto now = runner_.run(direct_->metadata(file));
  ASSERT_TRUE(now.ok());
  auto bytes = runner_.run(direct_->read_at(file, 0, now->size, now->version));
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "dear drive");
  // Polled on its own, because the intent file may go a little later than the entry in the
  // landings table.
  EXPECT_TRUE(pelk::testing::eventually([&] { return !exists(folder + "/" + earlier + "-0.land"); })) << err.text();
}

// --- On scripted daemons ---------------------------------------------------------------------------

Bytes empty_listing() {
  // A listing opens with a four-byte count, so a count of zero is a whole, valid reply with no
  // entries.
  Bytes b;
  wire::put_u32(b, 0);
  return b;
}

// Eight bytes, highest first, as capability_word folds them back: 0x20021 travels as 00 00 00 00
// 00 02 00 21.
Bytes word(uint64_t w) {
  Bytes b;
  wire::put_u64(b, w);
  return b;
}

class StandUpScripted : public ::testing::Test {
 protected:
  // create_directories answers true only when it made something, so this also proves the home was
  // fresh. The container must exist before a peer can bind its socket there.
  void SetUp() override { ASSERT_EQ(std::filesystem::create_directories(places_.group()), true); }
  void TearDown() override {
    // The tests' own StoodUp values are gone by now, so stopping the reporters is enough for them
    // to expire.
    end_reporters(reporters_);
    runtime_.stop();
    runtime_.join();
  }

  // A scripted daemon on the drive's socket in the group container.
  std::unique_ptr<FramePeer> peer_for(const std::string& drive_id, FramePeer::Script script) {
    auto peer = std::make_unique<FramePeer>(places_.drive_socket(drive_id));
    peer->answer_each(std::move(script));
    return peer;
  }

  Result<StoodUp, std::string> stand(const std::string& name, std::optional<DriveRecord> drive) {
    auto stood = runner_.run(stand_up(name, std::move(drive), places_.daemon_socket(), scratch_root(),
                                      setup_over(places_, runtime_)));
    // Only weak pointers are kept, so the list does not hold a share's parts alive. A failed
    // stand-up returns before it makes a reporter and leaves nothing to end.
    if (stood.ok()) reporters_.push_back(stood->backend->share().parts.opens);
    return stood;
  }
  Result<StoodUp, std::string> stand(const std::string& name, const std::string& drive_id) {
    return stand(name, DriveRecord{drive_id, name});
  }

  // Not created by the fixture: its absence is how tests show that a refused share made nothing.
  std::string scratch_root() const { return home_.join("scratch"); }

  pelk::testing::TempDir home_{"standup"};
  // Built from home_, so it must be declared after it.
  platform::Places places_ = platform::Places::for_home(home_.path());
  pelk::testing::LinkRunner runner_;
  asio::thread_pool runtime_{2};
  std::vector<std::weak_ptr<Opens>> reporters_;
};

// 26 characters without i, l, o or u, so an intent can name it and stand_up logs nothing about the
// id. Its scratch folder would be "jkmnpqrs".
constexpr std::string_view kDrive = "0123456789abcdefghjkmnpqrs";

// Answers the listing and the capability question as given, and accepts the open-file reports.
FramePeer::Script daemon_answering(PeerFrame listing, PeerFrame capabilities) {
  // The frames are captured by copy, since the script runs long after this function's arguments
  // are gone.
  return [=](const PeerRequest& r) -> std::vector<PeerFrame> {
    if (r.op == 3) return {listing};
    if (r.op == 15) return {capabilities};
    return {PeerFrame{kReportAccepted, {}}};
  };
}

TEST_F(StandUpScripted, ACapabilityWordMissingBitsSaysWhatTheShareLacks) {
  struct Case {
    const char* what;
    PeerFrame reply;
    bool only_if_empty_line;
    bool retains_line;
    bool journal;
  };
  // 0x20021 is 0x20000 (journal) + 0x20 (retention) + 0x1 (only_if_empty); the later rows leave
  // one bit out. Seven bytes of 0xff count as word 0, not as bits partly read, so they bring all
  // three lines, just as a refusal does.
  const Case cases[] = {
      {"seven bytes", PeerFrame{0x80, Bytes(7, 0xff)}, true, true, false},
      {"refused", PeerFrame{0x01, Bytes{'n', 'o'}}, true, true, false},
      {"every bit", PeerFrame{0x80, word(0x20021)}, false, false, true},
      {"no retention", PeerFrame{0x80, word(0x20001)}, false, true, true},
      {"no journal", PeerFrame{0x80, word(0x21)}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The peer is declared before the share, so each pass ends the link first and then frees the
    // socket path for the next pass.
    auto peer = peer_for(std::string(kDrive), daemon_answering(PeerFrame{0x80, empty_listing()}, c.reply));
    pelk::testing::StderrCapture err;
    auto stood = stand("Docs", std::string(kDrive));
    ASSERT_TRUE(stood.ok()) << stood.error();
    // The capture is new in each pass, so a count of one means this stand-up said the line exactly
    // once.
    EXPECT_EQ(err.count(line("Docs", kOnlyIfEmptyLine)), c.only_if_empty_line ? 1u : 0u) << err.text();
    EXPECT_EQ(err.count(line("Docs", kRetainsLine)), c.retains_line ? 1u : 0u) << err.text();
    EXPECT_EQ(err.count(line("Docs", kJournalLine)), c.journal ? 0u : 1u) << err.text();
    EXPECT_EQ(stood->journal, c.journal ? stood->link : nullptr);
    EXPECT_EQ(stood->root_entries, 0u);
    // The backend reads the same word.
    EXPECT_EQ(stood->backend->share().capabilities, stood->capabilities);
  }
}

TEST_F(StandUpScripted, ARootThatDoesNotListIsNotServed) {
  struct Case {
    const char* what;
    std::optional<PeerFrame> listing;  // none: nobody listens on the drive's socket
  };
  // Two bytes cannot hold the four-byte count, so that listing is malformed although its status
  // says success.
  const Case cases[] = {
      {"refused", PeerFrame{0x01, Bytes{'l', 'o', 'c', 'k', 'e', 'd'}}},
      {"malformed", PeerFrame{0x80, Bytes{0, 0}}},
      {"no daemon", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<FramePeer> peer;
    if (c.listing) peer = peer_for(std::string(kDrive), daemon_answering(*c.listing, PeerFrame{0x80, word(0x20021)}));
    pelk::testing::StderrCapture err;
    auto stood = stand("Docs", std::string(kDrive));
    ASSERT_FALSE(stood.ok());
    // Only the fixed frame of the message is checked; what stands between the brackets differs
    // with the way the listing failed.
    EXPECT_EQ(stood.error().rfind("its root did not list (", 0), 0u) << stood.error();
    EXPECT_EQ(stood.error().back(), ')') << stood.error();
    // Nothing was made for it: no scratch folder, and the capability question was never asked.
    EXPECT_FALSE(exists(scratch_root())) << c.what;
    if (peer) {
      // The peer keeps the requests it received, so asking for the capability word before the root
      // has listed would show here as op 15.
      for (const auto& r : peer->requests()) EXPECT_NE(r.op, 15);
    }
    EXPECT_EQ(err.count("this daemon"), 0u) << err.text();
  }
}

TEST_F(StandUpScripted, ADriveIdThatIsNotOnePathComponentIsRefused) {
  struct Case {
    std::string id;
    std::string reason;
  };
  // The NUL case gives its length, 7, because a string built from the literal alone would end at
  // the NUL and be the valid id "abc". The last id fails through its tail too: its last eight
  // characters are "fghjk/..".
  const Case cases[] = {
      {"", R"(its drive id "" is not one safe path component)"},
      {".", R"(its drive id "." is not one safe path component)"},
      {"..", R"(its drive id ".." is not one safe path component)"},
      {"../../../../etc", R"(its drive id "../../../../etc" is not one safe path component)"},
      {"abc/def", R"(its drive id "abc/def" is not one safe path component)"},
      {std::string("abc\0def", 7), R"(its drive id "abc\0def" is not one safe path component)"},
      {"0123456789abcdefghjk/..", R"(its drive id "0123456789abcdefghjk/.." is not one safe path component)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // No peer listens here. A stand-up that got past the id check would fail with the root's
    // message instead, so the exact reason proves the id was refused first.
    auto stood = stand("Docs", c.id);
    ASSERT_FALSE(stood.ok());
    EXPECT_EQ(stood.error(), c.reason);
    EXPECT_FALSE(exists(scratch_root()));
  }
  // Nor was anything else made beside the group container.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(places_.group()), {}), 0);
}

TEST_F(StandUpScripted, AnIdNoIntentCanNameIsSaidOnceAndStillServed) {
  // One path component but too short for an intent. With fewer than eight characters, the whole id
  // names the scratch folder.
  const std::string odd = "abc";
  auto peer = peer_for(odd, daemon_answering(PeerFrame{0x80, empty_listing()}, PeerFrame{0x80, word(0x20021)}));
  const std::string said =
      "pelkos-smb: Docs: drive id \"abc\" is not 26 lower-case Crockford characters; no save intent can name it, so a "
      "save an earlier run had not landed is never resumed on it";
  pelk::testing::StderrCapture err;
  // Both passes run in one process under one capture, so the second must add no line. The memory
  // is per process: another test here that stood up "abc" first would use the line up and make the
  // count 0.
  for (int i = 0; i < 2; ++i) {
    auto stood = stand("Docs", odd);
    ASSERT_TRUE(stood.ok()) << stood.error();
    EXPECT_EQ(stood->scratch, scratch_root() + "/abc");
    ASSERT_NE(stood->drive_cell->get(), nullptr);
    EXPECT_EQ(*stood->drive_cell->get(), odd);
  }
  EXPECT_EQ(err.count(said), 1u) << err.text();

  // An id an intent can hold is not said at all.
  auto good =
      peer_for(std::string(kDrive), daemon_answering(PeerFrame{0x80, empty_listing()}, PeerFrame{0x80, word(0x20021)}));
  ASSERT_TRUE(stand("Docs", std::string(kDrive)).ok());
  // The capture still holds the line about "abc", so a count that stays at 1 means the good id
  // added none.
  EXPECT_EQ(err.count("Crockford"), 1u) << err.text();
}

TEST_F(StandUpScripted, TheShareWithoutADriveServesTheServiceSocketFromTheScratchRoot) {
  FramePeer peer(places_.daemon_socket());
  peer.answer_each(daemon_answering(PeerFrame{0x80, empty_listing()}, PeerFrame{0x80, word(0x20021)}));
  auto stood = stand("pelkbench", std::nullopt);
  ASSERT_TRUE(stood.ok()) << stood.error();
  EXPECT_EQ(stood->link->socket_path(), places_.daemon_socket());
  EXPECT_EQ(stood->scratch, scratch_root());
  // The cell is made for this share as well, but with no drive id to put in it, it stays unset.
  EXPECT_FALSE(stood->drive_cell->is_set());
}

}  // namespace
}  // namespace pelk::smb::adapter
