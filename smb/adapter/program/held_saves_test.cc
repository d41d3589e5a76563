// Saves the server keeps because it cannot land them now, through the built pelkos-daemon and
// pelkos-smb and smbclient: a small save made while the drive's disk is below the room the daemon
// keeps for saves is shown on the landings board as waiting for room and lands by itself once
// room comes back; a save cut off by a kill of pelkos-smb is parked at the next start as a save
// cut off mid-write and listed for the person by its file's name, instead of being left where
// nobody shows it, and the empty file its CREATE made is taken back, also when the run ended
// before the drive's create answered; a save whose writes were
// refused for room is kept as unlanded and never lands, even once room comes back.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "smb/adapter/program/testing/agent_service.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/eventually.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"
#include "testing/varied_bytes.h"

namespace pelk::smb::adapter::testing {
namespace {

using namespace std::chrono_literals;
using pelk::testing::eventually;

// The share name in a list of one drive.
std::string only_share(const std::string& list, const std::string& drive_id) {
  const std::string head = drive_id + '\0';
  if (!list.starts_with(head) || list.back() != '\0') return "";
  return list.substr(head.size(), list.size() - head.size() - 1);
}

std::string read_or_empty(const std::string& path) {
  auto text = platform::read_file(path);
  return text ? *text : std::string();
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
    out.push_back(line.substr(from, tab - from));
  out.push_back(line.substr(from));
  return out;
}

// The board's row for the file named `name`, its seven fields; none when it lists none.
std::optional<std::vector<std::string>> board_row(const platform::Places& places, const std::string& name) {
  const std::string board = read_or_empty(places.support() + "/landings");
  size_t from = 0;
  while (from < board.size()) {
    size_t end = board.find('\n', from);
    if (end == std::string::npos) end = board.size();
    std::vector<std::string> fields = fields_of(board.substr(from, end - from));
    if (fields.size() == 7 && fields[5] == name) return fields;
    from = end + 1;
  }
  return std::nullopt;
}

// The scratch copies in the drives' scratch folders (outside their recovery folders), and their
// sizes. The server renames and removes them meanwhile: what vanishes is passed over.
std::vector<std::pair<std::string, uint64_t>> scratch_copies(const platform::Places& places) {
  std::vector<std::pair<std::string, uint64_t>> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator drive(places.support() + "/stage", ec), end; !ec && drive != end;
       drive.increment(ec)) {
    if (drive->path().filename() == "recovery") continue;
    std::error_code inner;
    for (std::filesystem::directory_iterator it(drive->path(), inner); !inner && it != end; it.increment(inner)) {
      const std::filesystem::path& path = it->path();
      if (path.extension() != ".part") continue;
      std::error_code size_ec;
      const auto size = std::filesystem::file_size(path, size_ec);
      if (!size_ec) out.emplace_back(path.string(), size);
    }
  }
  return out;
}

TEST(HeldSaves, ASmallSaveRefusedForRoomWaitsOnTheBoardAndLandsOnceRoomComesBack) {
  // Far below the room the daemon keeps for saves, so it refuses every commit as a full disk,
  // while the scratch copy beside it still has room.
  pelk::testing::TempDir parent("held-full");
  pelk::testing::MountedDisk disk =
      pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::tmpfs, parent.path(), "small", 1ull << 30);
  ServedDaemon::Options options;
  options.home_parent = disk.path();
  ServedDaemon daemon(PELKOS_DAEMON_PATH, options);
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  AgentService agent(daemon.home());
  RunningService& service = agent.service();
  ASSERT_TRUE(service.await_line(agent.ready_prefix())) << service.said();
  const std::string share = only_share(agent.share_list(), daemon.drive_id());
  ASSERT_FALSE(share.empty()) << agent.share_list();
  const platform::Places& places = agent.places();

  pelk::testing::TempDir local("held-full-local");
  const std::string bytes = pelk::testing::varied(3'000'000, 1);
  local.write("when-full.bin", bytes);
  const SmbclientSaid put = smbclient(agent.port(), share, agent.password(), "put when-full.bin", local.path());
  EXPECT_EQ(put.status, 0) << put.out;

  ASSERT_TRUE(eventually([&] {
    auto row = board_row(places, "when-full.bin");
    return row && (*row)[4] == "full";
  })) << read_or_empty(places.support() + "/landings")
      << service.said();
  const std::vector<std::string> row = *board_row(places, "when-full.bin");
  EXPECT_EQ(row[0], share);
  EXPECT_EQ(row[2], "3000000");
  EXPECT_EQ(row[6], "this Mac's disk is full");
  EXPECT_EQ(service.count("SAVE LOST"), 0u) << service.said();
  EXPECT_EQ(service.count("pelkos-smb: committing when-full.bin on CLOSE failed ("), 1u) << service.said();
  // While it waits, the drive lists the file at the length of the save, not empty.
  const SmbclientSaid listed = smbclient(agent.port(), share, agent.password(), "ls when-full.bin");
  EXPECT_NE(listed.out.find(" 3000000 "), std::string::npos) << listed.out;

  ASSERT_EQ(::mount("tmpfs", disk.path().c_str(), "tmpfs", MS_REMOUNT, "size=600g"), 0) << std::strerror(errno);
  // The landing tries again within its longest wait, a minute.
  ASSERT_TRUE(eventually([&] { return !board_row(places, "when-full.bin"); }, 180s))
      << read_or_empty(places.support() + "/landings") << service.said();
  const SmbclientSaid got =
      smbclient(agent.port(), share, agent.password(), "get when-full.bin back.bin", local.path());
  ASSERT_EQ(got.status, 0) << got.out;
  EXPECT_TRUE(read_or_empty(local.join("back.bin")) == bytes) << "the drive holds the save whole";
  EXPECT_TRUE(scratch_copies(places).empty());
}

// Whether the share lists a file named `name`.
bool share_lists(AgentService& agent, const std::string& share, const std::string& name) {
  const SmbclientSaid listed = smbclient(agent.port(), share, agent.password(), "ls");
  return listed.out.find("  " + name + " ") != std::string::npos;
}

TEST(HeldSaves, ASaveWhoseWritesWereRefusedForRoomIsKeptAsUnlandedAndNeverLandsOnceRoomComesBack) {
  // Room for the daemon's drive and the service, then the disk made 1 MiB larger than what it holds:
  // the saves' scratch copies run out of room part-way and their writes are refused as a full disk.
  pelk::testing::TempDir parent("refused-full");
  pelk::testing::MountedDisk disk =
      pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::tmpfs, parent.path(), "small", 1ull << 30);
  ServedDaemon::Options options;
  options.home_parent = disk.path();
  ServedDaemon daemon(PELKOS_DAEMON_PATH, options);
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  AgentService agent(daemon.home());
  RunningService& service = agent.service();
  ASSERT_TRUE(service.await_line(agent.ready_prefix())) << service.said();
  const std::string share = only_share(agent.share_list(), daemon.drive_id());
  ASSERT_FALSE(share.empty()) << agent.share_list();
  const platform::Places& places = agent.places();

  // Room enough that the daemon takes saves, for the file the second save is to replace.
  ASSERT_EQ(::mount("tmpfs", disk.path().c_str(), "tmpfs", MS_REMOUNT, "size=600g"), 0) << std::strerror(errno);
  pelk::testing::TempDir local("refused-full-local");
  const std::string old = pelk::testing::varied(100'000, 3);
  local.write("over-full.bin", old);
  ASSERT_EQ(smbclient(agent.port(), share, agent.password(), "put over-full.bin", local.path()).status, 0);
  ASSERT_TRUE(eventually([&] { return scratch_copies(places).empty() && !board_row(places, "over-full.bin"); }));

  struct statvfs room {};
  ASSERT_EQ(::statvfs(disk.path().c_str(), &room), 0);
  const uint64_t used = (room.f_blocks - room.f_bfree) * room.f_frsize;
  // The disk is made 1 MiB larger than what it holds: every copy below runs out of room part-way.
  ASSERT_EQ(::mount("tmpfs", disk.path().c_str(), "tmpfs", MS_REMOUNT,
                    ("size=" + std::to_string(used + (1u << 20))).c_str()),
            0)
      << std::strerror(errno);

  struct Case {
    std::string name;
    size_t size;
  };
  const Case cases[] = {{"small-full.bin", 3'000'000}, {"over-full.bin", 3'000'000}};
  uint64_t seed = 10;
  for (const Case& c : cases) {
    local.write(c.name, pelk::testing::varied(c.size, ++seed));
    const SmbclientSaid put = smbclient(agent.port(), share, agent.password(), "put " + c.name, local.path());
    EXPECT_NE(put.out.find("NT_STATUS_DISK_FULL"), std::string::npos) << c.name << ": " << put.out;
  }
  ASSERT_EQ(::mount("tmpfs", disk.path().c_str(), "tmpfs", MS_REMOUNT, "size=600g"), 0) << std::strerror(errno);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(eventually([&] { return board_row(places, c.name).has_value(); }))
        << read_or_empty(places.support() + "/landings") << service.said();
    const std::vector<std::string> row = *board_row(places, c.name);
    EXPECT_EQ(row[4], "unlanded") << "a save whose writer was told it failed is not said to be safe";
    EXPECT_EQ(service.count("pelkos-smb: " + c.name + " was NOT saved: a write to it was refused ("), 1u)
        << service.said();
    struct stat st {};
    ASSERT_EQ(::stat(row[6].c_str(), &st), 0) << row[6];
    EXPECT_EQ(std::to_string(st.st_size), row[2]) << "the row says what the kept copy holds";
  }
  // The empty file is taken back by a task of its own once the copy is parked, so it goes after the row shows.
  EXPECT_TRUE(eventually([&] { return !share_lists(agent, share, "small-full.bin"); }))
      << "the empty file its CREATE made is gone";
  const SmbclientSaid got = smbclient(agent.port(), share, agent.password(), "get over-full.bin back.bin",
                                      local.path());
  ASSERT_EQ(got.status, 0) << got.out;
  EXPECT_TRUE(read_or_empty(local.join("back.bin")) == old) << "the file keeps the bytes it had";
  EXPECT_EQ(service.count("pelkos-smb: committing small-full.bin"), 0u) << service.said();
  EXPECT_EQ(service.count("pelkos-smb: committing over-full.bin"), 0u) << service.said();
}

TEST(HeldSaves, ASaveCutOffByAKillIsParkedAndListedByNameAtTheNextStart) {
  ServedDaemon daemon(PELKOS_DAEMON_PATH);
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  const platform::Places places = platform::Places::for_home(daemon.home());
  pelk::testing::TempDir local("held-cut-local");
  local.write("cut.bin", pelk::testing::varied(512u << 20, 2));

  auto agent = std::make_unique<AgentService>(daemon.home());
  ASSERT_TRUE(agent->service().await_line(agent->ready_prefix())) << agent->service().said();
  const std::string share = only_share(agent->share_list(), daemon.drive_id());
  ASSERT_FALSE(share.empty()) << agent->share_list();
  std::thread copy([&, port = agent->port(), password = agent->password()] {
    (void)smbclient(port, share, password, "put cut.bin", local.path());
  });
  const bool midway = eventually([&] {
    const auto copies = scratch_copies(places);
    return !copies.empty() && copies[0].second >= (8u << 20);
  });
  // The service is killed while the copy is still being written.
  agent.reset();
  copy.join();
  ASSERT_TRUE(midway);

  agent = std::make_unique<AgentService>(daemon.home());
  RunningService& service = agent->service();
  ASSERT_TRUE(service.await_line(agent->ready_prefix())) << service.said();
  EXPECT_TRUE(scratch_copies(places).empty()) << "no copy is left where nobody shows it";
  ASSERT_TRUE(eventually([&] { return board_row(places, "cut.bin").has_value(); })) << service.said();
  const std::vector<std::string> row = *board_row(places, "cut.bin");
  EXPECT_EQ(row[0], share);
  EXPECT_NE(row[1], "0") << "the row names the drive's file";
  EXPECT_EQ(row[4], "unlanded") << "the drive still has the file, without this save";
  const std::string kept = row[6];
  EXPECT_EQ(std::filesystem::path(kept).parent_path().filename(), "recovery");
  struct stat st {};
  ASSERT_EQ(::stat(kept.c_str(), &st), 0) << kept;
  EXPECT_EQ(std::to_string(st.st_size), row[2]);
  EXPECT_GE(static_cast<uint64_t>(st.st_size), 8u << 20);
  const std::string note = read_or_empty(kept.substr(0, kept.size() - 4) + "txt");
  EXPECT_NE(note.find("\nsave for cut.bin (parent id "), std::string::npos) << note;
  EXPECT_NE(note.find("It may be partial. Nothing will replay it; decide by hand."), std::string::npos) << note;
  EXPECT_EQ(service.count("pelkos-smb: KEPT a save for cut.bin at " + kept + " -- a run ended while it was still being "
                          "written"),
            1u)
      << service.said();
  // The empty file its CREATE made stood for a save that never finished: it is taken back.
  EXPECT_TRUE(eventually([&] { return !share_lists(*agent, share, "cut.bin"); })) << service.said();

  // Listed again at every start while the person keeps it; gone from the board once removed.
  agent = std::make_unique<AgentService>(daemon.home());
  ASSERT_TRUE(agent->service().await_line(agent->ready_prefix())) << agent->service().said();
  ASSERT_TRUE(eventually([&] { return board_row(places, "cut.bin").has_value(); })) << agent->service().said();
  ASSERT_EQ(::unlink(kept.c_str()), 0);
  EXPECT_TRUE(eventually([&] { return !board_row(places, "cut.bin"); }));
}

TEST(HeldSaves, ARunEndedBeforeTheDrivesCreateAnsweredLeavesNoEmptyFileAfterTheNextStart) {
  ServedDaemon daemon(PELKOS_DAEMON_PATH);
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  const platform::Places places = platform::Places::for_home(daemon.home());
  pelk::testing::TempDir local("held-create-local");
  local.write("made.bin", pelk::testing::varied(64u << 10, 3));

  // The service dies right after the drive made the file and before it knew the file's id.
  auto agent = std::make_unique<AgentService>(daemon.home(),
                                              std::vector<std::string>{"PELK_CRASH_AT=open_for_writing.created:1:kill"});
  ASSERT_TRUE(agent->service().await_line(agent->ready_prefix())) << agent->service().said();
  const std::string share = only_share(agent->share_list(), daemon.drive_id());
  ASSERT_FALSE(share.empty()) << agent->share_list();
  const SmbclientSaid put = smbclient(agent->port(), share, agent->password(), "put made.bin", local.path());
  EXPECT_NE(put.status, 0) << put.out;
  ASSERT_TRUE(agent->service().await_exit().has_value()) << "the crash point was not reached";
  agent.reset();

  agent = std::make_unique<AgentService>(daemon.home());
  RunningService& service = agent->service();
  ASSERT_TRUE(service.await_line(agent->ready_prefix())) << service.said();
  EXPECT_TRUE(eventually([&] { return service.count("pelkos-smb: took made.bin off the drive into its Trash") == 1; }))
      << service.said();
  EXPECT_FALSE(share_lists(*agent, share, "made.bin")) << "the empty file its CREATE made is gone";
  EXPECT_TRUE(scratch_copies(places).empty()) << "no copy is left where nobody shows it";
}

}  // namespace
}  // namespace pelk::smb::adapter::testing
